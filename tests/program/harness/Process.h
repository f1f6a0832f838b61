#pragma once

// Child processes for program tests: the X server, the window manager, the modeler and the
// short command-line helpers (xdotool, xclip) that drive it.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// How a process ended.
struct ExitStatus {
    bool exited = false; // false: ended by a signal
    int code = 0;        // the exit code (0..255) when exited
    int signal = 0;      // the signal number otherwise
    std::string describe() const;
};

struct LaunchOptions {
    std::vector<std::string> env; // "NAME=value": added to the test's environment, or replacing
    std::string workDir;          // empty: the test's own
    std::string stdoutPath;       // empty: /dev/null
    std::string stderrPath;       // empty: /dev/null
    int fd3 = -1;                 // when set, this descriptor becomes the child's descriptor 3
};

// A started child. The child dies with the test process (PR_SET_PDEATHSIG), so a test killed
// by its timeout leaves no X server or modeler behind.
class Process {
public:
    Process(const std::vector<std::string>& argv, const LaunchOptions& options);
    ~Process(); // kills the child if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit status, or nothing if the child still runs after timeoutSeconds.
    std::optional<ExitStatus> waitForExit(double timeoutSeconds);
    // SIGTERM, then SIGKILL after graceSeconds; returns how it ended.
    ExitStatus stop(double graceSeconds = 2.0);

private:
    bool reap(bool block);

    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
};

struct CommandResult {
    ExitStatus status;
    bool timedOut = false;
    std::string output; // stdout and stderr together
    bool succeeded() const { return !timedOut && status.exited && status.code == 0; }
};

// Runs a helper command to its end (killing it after timeoutSeconds), capturing its output.
CommandResult runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         double timeoutSeconds = 10.0);
