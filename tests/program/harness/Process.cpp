/*
 * Starts child processes and collects how they end, in two ways: a Process runs beside the test
 * and is polled or stopped, while runCommand blocks until a short command is over and returns its
 * output. Both build the argument and environment arrays, fork, and leave the rest of the setup to
 * the child before exec. The kernel hands out a child's status once, so Process keeps it in
 * status_ and consults that before touching the pid.
 */
#include "program/harness/Process.h"

#include "program/harness/Failure.h"
#include "program/harness/Wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// The test's environment with the given "NAME=value" entries added or replacing.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    // Inherited entries whose name also appears in extra are dropped: with PATH=/a inherited and
    // PATH=/b in extra, the result holds just PATH=/b.
    std::vector<std::string> result;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry; ++entry) {
        std::string current(*entry);
        bool replaced = false;
        for (const std::string& e : extra)
            replaced = replaced || nameOf(e) == nameOf(current);
        if (!replaced) result.push_back(current);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// The pointers aim into the given strings, which must outlive the result unchanged. The closing
// null marks the array's end for exec.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Decodes waitpid's status word: a child that calls exit(3) gives exited and code 3; one ended by
// SIGKILL gives signal 9, and exited stays false.
ExitStatus statusFrom(int waitStatus) {
    ExitStatus status;
    if (WIFEXITED(waitStatus)) {
        status.exited = true;
        status.code = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        status.signal = WTERMSIG(waitStatus);
    }
    return status;
}

// Everything between fork and exec uses only async-signal-safe calls; the strings were
// prepared before the fork. Failures end the child with 127, like a shell's "not found".
[[noreturn]] void execChild(char** argv, char** envp, const char* workDir, const char* outPath,
                            const char* errPath, int fd3, int outFd) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setpgid(0, 0); // its own group: a terminal's Ctrl-C goes to the test, which then cleans up
    // As from a shell's foreground: a test started in the background of a script (where the
    // shell ignores SIGINT and SIGQUIT) would otherwise hand the ignoring on.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigaction(SIGINT, &standard, nullptr);
    sigaction(SIGQUIT, &standard, nullptr);
    if (workDir[0] && chdir(workDir) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0) _exit(127);
    if (outFd >= 0) {
        if (dup2(outFd, 1) < 0 || dup2(outFd, 2) < 0) _exit(127);
    } else {
        // Relative output paths are opened after the chdir above, so they land in workDir.
        int out = open(outPath[0] ? outPath : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath[0] ? errPath : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    }
    if (fd3 >= 0) {
        if (fd3 == 3) {
            fcntl(3, F_SETFD, 0); // dup2 onto itself would keep close-on-exec
        } else if (dup2(fd3, 3) < 0) {
            _exit(127);
        }
    }
    // The program is looked up in the test's own PATH, not the one in envp. The call returns only
    // on failure.
    execvpe(argv[0], argv, envp);
    _exit(127);
}

// Does the allocating work ahead of the fork. Members are initialised in declaration order, so the
// strings must stay declared before the pointer arrays built from them; a copy would still point
// into the original's strings.
struct PreparedLaunch {
    std::vector<std::string> args, env;
    std::vector<char*> argp, envp;
    PreparedLaunch(const std::vector<std::string>& argv, const std::vector<std::string>& extra)
        : args(argv), env(mergedEnvironment(extra)), argp(pointersTo(args)), envp(pointersTo(env)) {
    }
};

} // namespace

std::string ExitStatus::describe() const {
    if (exited) return "exit status " + std::to_string(code);
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

// A program that cannot be started is no error here: the child exits with 127, which a later wait
// reports.
Process::Process(const std::vector<std::string>& argv, const LaunchOptions& options) {
    PreparedLaunch launch(argv, options.env);
    pid_ = fork();
    if (pid_ < 0) harnessFail("fork failed for " + argv[0] + ": " + std::strerror(errno));
    if (pid_ == 0)
        execChild(launch.argp.data(), launch.envp.data(), options.workDir.c_str(),
                  options.stdoutPath.c_str(), options.stderrPath.c_str(), options.fd3, -1);
}

Process::~Process() {
    if (pid_ > 0 && !status_) stop(0.5);
}

// The one place that sets status_. Once waitpid has collected the child, its pid may be given to
// another process, so a known status is returned without asking again. Without block, waitpid
// answers 0 for a child still running, and the result is false.
bool Process::reap(bool block) {
    if (status_) return true;
    int waitStatus = 0;
    pid_t got;
    do {
        got = waitpid(pid_, &waitStatus, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got != pid_) return false;
    status_ = statusFrom(waitStatus);
    return true;
}

bool Process::running() {
    return !reap(false);
}

std::optional<ExitStatus> Process::waitForExit(double timeoutSeconds) {
    waitUntil([this] { return reap(false); }, timeoutSeconds, 0.01);
    return status_;
}

ExitStatus Process::stop(double graceSeconds) {
    if (!reap(false)) {
        kill(pid_, SIGTERM);
        if (!waitForExit(graceSeconds)) {
            kill(pid_, SIGKILL);
            reap(true);
        }
    }
    return *status_;
}

CommandResult runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         double timeoutSeconds) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) harnessFail("pipe failed: " + std::string(strerror(errno)));
    PreparedLaunch launch(argv, env);
    pid_t pid = fork();
    if (pid < 0) harnessFail("fork failed for " + argv[0] + ": " + std::strerror(errno));
    if (pid == 0) execChild(launch.argp.data(), launch.envp.data(), "", "", "", -1, pipeFds[1]);
    // The parent's copy of the write end must go, or read would never report the end of the
    // output.
    close(pipeFds[1]);

    CommandResult result;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeoutSeconds));
    char buffer[4096];
    for (;;) {
        // Recomputed on each pass, so a command that keeps printing gains no extra time. Whole
        // milliseconds count: 0.4 ms left becomes 0, a timeout.
        int left = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd readable{pipeFds[0], POLLIN, 0};
        int ready = poll(&readable, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue; // the deadline check above ends the loop
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // end of output: the command (and whatever it left behind) is done
        result.output.append(buffer, size_t(n));
    }
    close(pipeFds[0]);
    if (result.timedOut) kill(pid, SIGKILL);
    int waitStatus = 0;
    // Runs after a kill too, so that the child does not stay behind as a zombie.
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    result.status = statusFrom(waitStatus);
    return result;
}
