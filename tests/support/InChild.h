#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>

// What a call run in a child process came to.
struct ChildOutcome {
    bool finished = false; // false: it was still running when its time ran out (or crashed)
    int result = 0;        // what it returned, 0..255
    std::string messages;  // what it printed on stderr
};

// Runs call() in a child process that the system ends after `seconds`, so that a call that
// blocks for ever fails the test instead of hanging it. The child shares nothing back but
// its result and its stderr; it leaves by _exit, running no exit handlers of the test.
template <typename Call> ChildOutcome runInChild(Call call, unsigned seconds = 5) {
    ChildOutcome outcome;
    int fds[2];
    if (pipe(fds) != 0) return outcome;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        alarm(seconds); // SIGALRM ends the process
        _exit(call() & 0xFF);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return outcome;
    }
    char buffer[512];
    ssize_t count;
    while ((count = read(fds[0], buffer, sizeof buffer)) > 0)
        outcome.messages.append(buffer, size_t(count));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.finished = WIFEXITED(status);
    outcome.result = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    return outcome;
}
