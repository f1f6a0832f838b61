#include "render/run/Supervisor.h"

#include "render/run/Signals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const int kResults = 0, kMessages = 1, kEnd = 2; // a child's pipes
const int kExited = 3;                           // and its process

// How often the parent looks at the stop signal and the deadlines while nothing comes: a
// signal may arrive while it is not waiting in poll.
const int kTickMilliseconds = 100;

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// A pipe whose ends are closed in any program a child might start, with the parent's end
// (0: it reads) not blocking, so that reading what is left never waits.
bool makePipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    return true;
}
} // namespace

void ChildSide::finish(int status) {
    if (end_ < 0) return;
    std::fflush(nullptr);
    const unsigned char byte = static_cast<unsigned char>(status);
    ssize_t n;
    while ((n = write(end_, &byte, 1)) < 0 && errno == EINTR) {
    }
    close(end_);
    end_ = -1;
    if (results_ >= 0) close(results_);
    results_ = -1;
    // What is left is the teardown, which no one waits for: with the messages' pipe closed
    // too, the parent hears the whole child now, not once the kernel has taken its memory
    // back (some 15 ms for a worker's), and may end before it. The teardown still runs to its
    // end (the driver writes the shaders it compiled to its cache there), but not for ever:
    // one that blocks is killed by a parent still waiting, after kExitGrace, or by the alarm
    // a second later.
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
        close(nowhere);
    }
    prctl(PR_SET_PDEATHSIG, 0);
    alarm(static_cast<unsigned>(std::ceil(kExitGrace)) + 1);
}

Supervisor::Supervisor(Events events) : events_(std::move(events)) {}

Supervisor::~Supervisor() {
    for (Child& child : children_) {
        // One whose end was reported is only tearing down, and ends within the grace by
        // itself: it is reaped if it has, and otherwise left to whoever outlives the parent.
        // After a stop or a failure, when no one waits for the run's end, none outlives it.
        if (!child.reaped && child.pid > 0 && child.reported && !stopping_ && !stopSignal()) {
            while (waitpid(child.pid, nullptr, WNOHANG) < 0 && errno == EINTR) {
            }
        } else if (!child.reaped && child.pid > 0) {
            kill(child.pid, SIGKILL);
            while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        for (int* fd : {&child.results, &child.messages, &child.end, &child.exited})
            closeFd(*fd);
    }
}

bool Supervisor::start(const std::function<int(ChildSide&)>& work,
                       const std::vector<int>& closeInChild, const char* what) {
    int results[2] = {-1, -1}, messages[2] = {-1, -1}, end[2] = {-1, -1};
    const bool piped = makePipe(results) && makePipe(messages) && makePipe(end);
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = piped ? fork() : -1;
    if (pid < 0) {
        std::fprintf(stderr, "Error: couldn't start %s: %s\n", what, std::strerror(errno));
        for (int fd : {results[0], results[1], messages[0], messages[1], end[0], end[1]})
            closeFd(fd);
        return false;
    }
    if (pid == 0) {
        // Killed with the parent, even when the parent is killed outright; a parent gone
        // before the request was made is seen at once.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(kChildStopped);
        for (Child& other : children_)
            for (int* fd : {&other.results, &other.messages, &other.end, &other.exited})
                closeFd(*fd);
        for (int fd : closeInChild)
            close(fd);
        close(results[0]);
        close(messages[0]);
        close(end[0]);
        dup2(messages[1], STDERR_FILENO);
        dup2(messages[1], STDOUT_FILENO);
        close(messages[1]);
        ChildSide side(results[1], end[1]);
        int status = kChildFailed;
        try {
            status = work(side);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "Error: %s ran out of memory\n", what);
        } catch (const std::exception& thrown) {
            std::fprintf(stderr, "Error: %s failed: %s\n", what, thrown.what());
        }
        side.finish(status);
        std::fflush(nullptr);
        _exit(status);
    }
    close(results[1]);
    close(messages[1]);
    close(end[1]);
    Child child;
    child.pid = pid;
    // A child closes its pipes on its way out a moment before it can be reaped: the end of
    // its process is waited on too, or the wait after its pipes would last a whole tick.
    child.exited = int(syscall(SYS_pidfd_open, pid, 0));
    child.results = results[0];
    child.messages = messages[0];
    child.end = end[0];
    children_.push_back(child);
    return true;
}

void Supervisor::stopAll() {
    const double deadline = secondsNow() + kStopGrace;
    stopping_ = true;
    for (Child& child : children_)
        if (!child.reaped && child.deadline == 1e300) {
            kill(child.pid, SIGTERM);
            child.deadline = deadline;
        }
}

void Supervisor::messageLine(size_t index, const std::string& line) {
    if (line.rfind("Error: ", 0) != 0) {
        if (events_.notice) events_.notice(line);
        return;
    }
    if (!firstError_.empty()) return;
    firstError_ = line;
    // The child that said it ends on its own, with its status: it is not asked to stop,
    // only given the same time as the others (whoever hears the error may stop them too).
    Child& teller = children_[index];
    if (!teller.reaped) teller.deadline = std::min(teller.deadline, secondsNow() + kStopGrace);
    if (events_.error) events_.error(line);
    stopAll();
}

// Reads what is there on one of the child's pipes; at its end (or, once the child is reaped,
// when nothing more is there) closes it. False when there was nothing to read.
bool Supervisor::readPipe(size_t index, int pipe, bool reaped) {
    Child& child = children_[index];
    int& fd = pipe == kResults ? child.results : pipe == kMessages ? child.messages : child.end;
    char bytes[1 << 16];
    const ssize_t n = read(fd, bytes, pipe == kEnd ? 1 : sizeof bytes);
    if (n < 0 && errno == EINTR) return true;
    if (n < 0 && errno == EAGAIN && !reaped) return false;
    if (n <= 0) {
        closeFd(fd);
        if (pipe == kMessages)
            takeLines(child.said, true, [&](const std::string& line) { messageLine(index, line); });
        return false;
    }
    if (pipe == kResults && events_.results) events_.results(index, bytes, size_t(n));
    if (pipe == kMessages) {
        child.said.append(bytes, size_t(n));
        takeLines(child.said, false, [&](const std::string& line) { messageLine(index, line); });
    }
    if (pipe == kEnd) {
        child.outcome.finished = true;
        child.outcome.status = static_cast<unsigned char>(bytes[0]);
        child.deadline = std::min(child.deadline, secondsNow() + kExitGrace);
        closeFd(fd);
    }
    return true;
}

// A child that has told its end and whose results and messages have ended has nothing more
// to say: its end is reported, whether or not it has exited yet.
void Supervisor::reportIfHeard(size_t index) {
    Child& child = children_[index];
    if (child.reported || !child.outcome.finished || child.results >= 0 || child.messages >= 0)
        return;
    child.reported = true;
    if (events_.ended) events_.ended(index, child.outcome);
}

// Reaps the child if it has ended, killing it first when its time is up; once it is reaped,
// what it left in its pipes (its writers are gone) is read and its end reported.
void Supervisor::reap(size_t index, double now) {
    Child& child = children_[index];
    int status = 0;
    pid_t got;
    while ((got = waitpid(child.pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got == 0 && now >= child.deadline) {
        kill(child.pid, SIGKILL);
        child.outcome.killed = true;
        while ((got = waitpid(child.pid, &status, 0)) < 0 && errno == EINTR) {
        }
    }
    if (got == 0) return;
    child.reaped = true;
    closeFd(child.exited);
    for (int pipe : {kResults, kMessages, kEnd})
        while (readPipe(index, pipe, true)) {
        }
    Child& done = children_[index];
    if (done.reported) return;
    if (!done.outcome.finished && got > 0) {
        if (WIFSIGNALED(status)) done.outcome.signal = WTERMSIG(status);
        if (WIFEXITED(status)) done.outcome.status = WEXITSTATUS(status);
    }
    done.reported = true;
    if (events_.ended) events_.ended(index, done.outcome);
}

void Supervisor::turn() {
    std::vector<pollfd> watched;
    std::vector<std::pair<size_t, int>> whose; // child and pipe
    bool unwatched = false; // a child still there with nothing of it left to wait on
    for (size_t i = 0; i < children_.size(); ++i) {
        const Child& child = children_[i];
        const int fds[4] = {child.results, child.messages, child.end, child.exited};
        bool any = false;
        for (int pipe = 0; pipe < 4; ++pipe)
            if (fds[pipe] >= 0) {
                watched.push_back({fds[pipe], POLLIN, 0});
                whose.emplace_back(i, pipe);
                any = true;
            }
        unwatched |= !child.reaped && !any;
    }
    const int extra = events_.extra ? events_.extra() : -1;
    if (extra >= 0) watched.push_back({extra, POLLIN, 0});

    double now = secondsNow();
    // Without a pidfd (an older kernel), a child whose pipes have all ended is looked at often.
    double next = now + (unwatched ? 0.001 : kTickMilliseconds / 1000.0);
    for (const Child& child : children_)
        if (!child.reaped) next = std::min(next, child.deadline);
    const int wait = std::max(0, int(std::ceil((next - now) * 1000)));
    std::vector<size_t> exited;
    if (poll(watched.data(), watched.size(), wait) > 0) {
        for (size_t i = 0; i < watched.size(); ++i) {
            if (watched[i].revents == 0) continue;
            if (i == whose.size()) {
                events_.extraReady();
                continue;
            }
            const auto [index, pipe] = whose[i];
            if (pipe == kExited)
                exited.push_back(index); // reaped below
            else
                readPipe(index, pipe, false);
        }
    }
    if (stopSignal() && !stopping_) stopAll();
    now = secondsNow();
    for (size_t i = 0; i < children_.size(); ++i)
        if (!children_[i].reaped) {
            reportIfHeard(i);
            reap(i, now);
        }
    // Ended but not yet reapable (a tracer hears of it first): the pidfd would be ready at
    // every turn, so the ticks take over.
    for (const size_t index : exited)
        if (!children_[index].reaped) closeFd(children_[index].exited);
}

void Supervisor::run() {
    const auto allReported = [&] {
        return std::all_of(children_.begin(), children_.end(),
                           [](const Child& child) { return child.reported; });
    };
    while (!allReported())
        turn();
}

void takeLines(std::string& text, bool whole, const std::function<void(const std::string&)>& each) {
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) {
            if (!whole) break;
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        each(line);
    }
    text.erase(0, std::min(start, text.size()));
}
