#include "render/WorkerPool.h"

#include "render/FrameWriter.h"
#include "render/HeadlessScene.h"
#include "render/OffscreenContext.h"
#include "render/Progress.h"
#include "render/RenderOptions.h"
#include "render/Signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Renders the frames in this process, in a context of its own; calls done() after each.
template <typename Done>
Outcome renderFrames(HeadlessScene& scene, const RenderOptions& options,
                     const std::vector<int>& frames, Done done) {
    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(options.width, options.height);
    if (!gl) return Outcome::Failed;
    if (!scene.startContext(gl->width(), gl->height())) return Outcome::Failed;
    for (const int frame : frames) {
        if (stopSignal()) return Outcome::Stopped;
        if (!writeFrame(scene, options, frame)) return Outcome::Failed;
        done();
    }
    return Outcome::Written;
}

// Worker `w` of `workers` in its child process: renders every `workers`-th frame from the
// w-th on, telling of each frame done ('+') and of its failure ('!') through `channel`,
// with its stderr going to `errors`. Exits 0 when all are written, 1 on a failure and 3
// when stopped by a signal.
[[noreturn]] void runWorker(HeadlessScene& scene, const RenderOptions& options,
                            const std::vector<int>& frames, int w, int workers, int channel,
                            int errors) {
    dup2(errors, STDERR_FILENO);
    close(errors);
    std::vector<int> mine;
    for (size_t i = w; i < frames.size(); i += workers)
        mine.push_back(frames[i]);
    const Outcome outcome = renderFrames(scene, options, mine, [&] {
        const char done = '+';
        (void)!write(channel, &done, 1);
    });
    if (outcome == Outcome::Failed) {
        const char failed = '!';
        (void)!write(channel, &failed, 1);
    }
    std::fflush(nullptr);
    _exit(outcome == Outcome::Written ? 0 : outcome == Outcome::Failed ? 1 : 3);
}

// Waits for every worker to end; false if one failed or was ended by a signal (which is
// reported on a line of its own).
bool reapWorkers(const std::vector<pid_t>& children, Progress& progress) {
    bool succeeded = true;
    for (const pid_t child : children) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 1) succeeded = false;
        if (WIFSIGNALED(status)) {
            progress.endLine();
            std::fprintf(stderr, "Error: a worker process ended by signal %d\n", WTERMSIG(status));
            succeeded = false;
        }
    }
    return succeeded;
}
} // namespace

// Through one pipe a worker tells of every frame done ('+') and of its failure ('!'); its
// stderr goes through another.
Outcome renderInWorkers(HeadlessScene& scene, const RenderOptions& options,
                        const std::vector<int>& frames, int workers, Progress& progress) {
    int channel[2], errors[2];
    if (pipe(channel) != 0 || pipe(errors) != 0) {
        std::perror("Error: couldn't start the worker processes");
        return Outcome::Failed;
    }
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int w = 0; w < workers; ++w) {
        const pid_t child = fork();
        if (child < 0) {
            std::perror("Error: couldn't start a worker process");
            break;
        }
        if (child == 0) {
            close(channel[0]);
            close(errors[0]);
            runWorker(scene, options, frames, w, workers, channel[1], errors[1]);
        }
        children.push_back(child);
    }
    close(channel[1]);
    close(errors[1]);

    bool failed = int(children.size()) < workers;
    bool stopping = false;
    auto stopAll = [&] {
        if (stopping) return;
        stopping = true;
        for (const pid_t child : children)
            kill(child, SIGTERM);
    };
    if (failed) stopAll();
    // What the workers print, line by line. Their own problems begin with "Error: ": the
    // first is shown and stops the others. Any other line is a library's (Mesa's, asked for
    // with EGL_LOG_LEVEL, or warning of a driver it could not open and did without): passed
    // on as it is, it neither fails the run nor hides the problem that may follow it.
    std::string said;
    bool reported = false;
    auto report = [&](bool whole) {
        std::string::size_type start = 0;
        while (start < said.size()) {
            std::string::size_type end = said.find('\n', start);
            if (end == std::string::npos) {
                if (!whole) break;
                end = said.size();
            }
            const std::string line = said.substr(start, end - start);
            start = end + 1;
            if (line.rfind("Error: ", 0) == 0) {
                if (reported) continue;
                progress.endLine();
                reported = true;
                failed = true;
                stopAll();
            } else {
                progress.makeRoom();
            }
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        said.erase(0, std::min(start, said.size()));
    };
    pollfd watched[2] = {{channel[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
    for (int open = 2; open > 0;) {
        // A signal sent to this process alone: it may come while this is not waiting in
        // poll, but the workers' messages wake it soon after.
        if (stopSignal()) stopAll();
        if (poll(watched, 2, -1) < 0) {
            if (errno != EINTR) break;
            continue;
        }
        for (pollfd& source : watched) {
            if (source.fd < 0 || source.revents == 0) continue;
            char bytes[512];
            const ssize_t n = read(source.fd, bytes, sizeof bytes);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(source.fd);
                source.fd = -1;
                --open;
                continue;
            }
            if (source.fd == errors[0]) {
                said.append(bytes, size_t(n));
                report(false);
                continue;
            }
            for (ssize_t i = 0; i < n; ++i) {
                if (bytes[i] == '+') progress.frameDone();
                if (bytes[i] == '!') {
                    failed = true;
                    stopAll();
                }
            }
        }
    }
    report(true);

    if (!reapWorkers(children, progress)) failed = true;
    if (failed) return Outcome::Failed;
    return stopSignal() || progress.done() < int(frames.size()) ? Outcome::Stopped
                                                                : Outcome::Written;
}
