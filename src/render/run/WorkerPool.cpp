#include "render/run/WorkerPool.h"

#include "render/options/OutputFormat.h"
#include "render/options/RenderOptions.h"
#include "render/run/FrameWriter.h"
#include "render/run/OutputChecks.h"
#include "render/run/Progress.h"
#include "render/run/Signals.h"
#include "render/run/StandardOutput.h"
#include "render/scene/HeadlessScene.h"
#include "render/scene/OffscreenContext.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The worker's ends of its pipes to the parent.
struct WorkerPipes {
    int channel; // '+' for every frame done, '!' for a failure
    int data;    // the standard output's file of each frame, after its length; -1 without
    int reply;   // the parent's answer to each: '+' written, anything else not; -1 without
};

// Hands the frame's file to the parent and waits until it is on the standard output, so
// that no other file of the frame goes in place before. The parent reports a failure.
bool sendToParent(const WorkerPipes& pipes, const char* bytes, std::size_t size) {
    const std::uint64_t length = size;
    if (!writeToDescriptor(pipes.data, &length, sizeof length) ||
        !writeToDescriptor(pipes.data, bytes, size))
        return false;
    char answer = 0;
    ssize_t n;
    while ((n = read(pipes.reply, &answer, 1)) < 0 && errno == EINTR) {
    }
    return n == 1 && answer == '+';
}

// Renders the frames in this process, in a context of its own; calls done() after each.
template <typename Done>
Outcome renderFrames(HeadlessScene& scene, const RenderOptions& options,
                     const std::vector<int>& frames, const WorkerPipes& pipes, Done done) {
    // The ray pass and the mesh depend on the picture's size only through the projection,
    // which the frame sets from the size it is given: without a picture the surface is a
    // pixel, not a picture's worth of memory.
    const bool picture = asksFor(options, OutputSource::Picture);
    std::unique_ptr<OffscreenContext> gl =
        OffscreenContext::create(picture ? options.width : 1, picture ? options.height : 1);
    if (!gl) return Outcome::Failed;
    if (!scene.startContext(gl->width(), gl->height())) return Outcome::Failed;
    const StandardOutputSink toParent = [&](const char* bytes, std::size_t size) {
        return sendToParent(pipes, bytes, size);
    };
    FrameWriter writer(scene, options, frames);
    for (const int frame : frames) {
        if (stopSignal()) return Outcome::Stopped;
        if (!writer.write(frame, toParent))
            return stopSignal() ? Outcome::Stopped : Outcome::Failed;
        done();
    }
    return Outcome::Written;
}

// An allocation that fails where no frame of this program can catch it (a library's
// exception ending in std::terminate, or its abort) still ends the worker with one line.
[[noreturn]] void endOnTerminate() {
    const char* line = "Error: a worker process failed: an exception that nothing caught\n";
    try {
        if (const std::exception_ptr thrown = std::current_exception())
            std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        line = "Error: out of memory while drawing\n";
    } catch (...) {
    }
    (void)!write(STDERR_FILENO, line, std::strlen(line));
    _exit(1);
}

void endOnAbort(int) {
    static const char line[] =
        "Error: the drawing library gave up (it aborted), most often for lack of memory\n";
    (void)!write(STDERR_FILENO, line, sizeof line - 1);
    _exit(1);
}

// A worker in its child process: renders its frames, telling of each frame done and of its
// failure through its pipes, with its stderr (and stdout, which only the parent's files may
// use) going to `errors`. Exits 0 when all are written, 1 on a failure and 3 when stopped
// by a signal.
[[noreturn]] void runWorker(HeadlessScene& scene, const RenderOptions& options,
                            const std::vector<int>& frames, const WorkerPipes& pipes, int errors) {
    dup2(errors, STDERR_FILENO);
    dup2(errors, STDOUT_FILENO);
    close(errors);
    std::set_terminate(endOnTerminate);
    std::signal(SIGABRT, endOnAbort);
    Outcome outcome = Outcome::Failed;
    try {
        outcome = renderFrames(scene, options, frames, pipes, [&] {
            const char done = '+';
            (void)!write(pipes.channel, &done, 1);
        });
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Error: out of memory drawing %d x %d pixels\n", options.width,
                     options.height);
    }
    if (outcome == Outcome::Failed) {
        const char failed = '!';
        (void)!write(pipes.channel, &failed, 1);
    }
    std::fflush(nullptr);
    _exit(outcome == Outcome::Written ? 0 : outcome == Outcome::Failed ? 1 : 3);
}

// "4, 8-11 and 20" for the frames given in order: runs of neighbours in the run's frames
// (every N-th frame for a shard of N) as ranges.
std::string framesText(const std::vector<int>& frames, int step) {
    std::vector<std::string> parts;
    for (size_t i = 0; i < frames.size();) {
        size_t end = i + 1;
        while (end < frames.size() && frames[end] == frames[end - 1] + step)
            ++end;
        parts.push_back(std::to_string(frames[i]) +
                        (end - i > 1 ? "-" + std::to_string(frames[end - 1]) : ""));
        i = end;
    }
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

// The parent's view of one worker.
struct Worker {
    pid_t pid = -1;
    int channel = -1;        // its '+' and '!'; -1 once it has ended
    int data = -1;           // its frames' standard output; -1 without, or once closed
    int reply = -1;          // the answers to them
    std::vector<int> frames; // every workers-th of the run's, from its own index on
    size_t done = 0;         // frames[0..done) are written
    int signal = 0;          // that ended it, if one did
};

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Makes a pipe whose ends are closed in the programs the workers might start.
bool makePipe(int fds[2]) {
    return pipe2(fds, O_CLOEXEC) == 0;
}

// The parent's side of a run in workers: starts them, then passes on what they say (their
// lines, their frames done, the standard output's files in order) until all have ended.
class Pool {
public:
    Pool(HeadlessScene& scene, const RenderOptions& options, const std::vector<int>& frames,
         int workers, Progress& progress, int standardOutput)
        : scene_(scene), options_(options), frames_(frames), workers_(workers), progress_(progress),
          standardOutput_(standardOutput), relaying_(standardOutput >= 0) {}

    Outcome run() {
        if (!makePipe(errors_)) {
            std::perror("Error: couldn't start the worker processes");
            return Outcome::Failed;
        }
        // A pipe whose reader has gone (the standard output's, or a worker's) fails the
        // write (EPIPE), which is reported, instead of the signal ending the writer.
        std::signal(SIGPIPE, SIG_IGN);
        std::fflush(nullptr);
        if (!start()) {
            failed_ = true;
            stopAll();
        }
        watch();
        finish();
        if (workerDied_) reportUnwritten();
        if (failed_) return Outcome::Failed;
        return stopSignal() || progress_.done() < int(frames_.size()) ? Outcome::Stopped
                                                                      : Outcome::Written;
    }

private:
    // Forks the workers, each with its pipes; false (after its line) when one could not
    // start, with the pool cut to those that did.
    bool start() {
        pool_.resize(workers_);
        for (int w = 0; w < workers_; ++w) {
            Worker& worker = pool_[w];
            for (size_t i = w; i < frames_.size(); i += workers_)
                worker.frames.push_back(frames_[i]);
            int channel[2] = {-1, -1}, data[2] = {-1, -1}, reply[2] = {-1, -1};
            const bool piped =
                makePipe(channel) && (!relaying_ || (makePipe(data) && makePipe(reply)));
            const pid_t child = piped ? fork() : -1;
            if (child < 0) {
                std::perror("Error: couldn't start a worker process");
                for (int fd : {channel[0], channel[1], data[0], data[1], reply[0], reply[1]})
                    closeFd(fd);
                pool_.resize(w);
                closeFd(errors_[1]);
                return false;
            }
            if (child == 0) {
                close(errors_[0]);
                for (int other = 0; other < w; ++other)
                    for (int* fd : {&pool_[other].channel, &pool_[other].data, &pool_[other].reply})
                        closeFd(*fd);
                closeFd(channel[0]);
                closeFd(data[0]);
                closeFd(reply[1]);
                runWorker(scene_, options_, worker.frames, {channel[1], data[1], reply[0]},
                          errors_[1]);
            }
            close(channel[1]);
            if (relaying_) {
                close(data[1]);
                close(reply[0]);
            }
            worker.pid = child;
            worker.channel = channel[0];
            worker.data = data[0];
            worker.reply = reply[1];
        }
        closeFd(errors_[1]);
        return true;
    }

    // Waits on the workers' pipes, and passes on what comes, until every worker has ended.
    void watch() {
        for (;;) {
            // A signal sent to this process alone: it may come while this is not waiting in
            // poll, but the workers' messages wake it soon after.
            if (stopSignal()) stopAll();
            std::vector<pollfd> watched;
            std::vector<Worker*> whose;
            if (errors_[0] >= 0) {
                watched.push_back({errors_[0], POLLIN, 0});
                whose.push_back(nullptr);
            }
            for (Worker& worker : pool_)
                if (worker.channel >= 0) {
                    watched.push_back({worker.channel, POLLIN, 0});
                    whose.push_back(&worker);
                }
            const size_t channels = watched.size();
            Worker* owner =
                relaying_ && next_ < frames_.size() ? &pool_[next_ % pool_.size()] : nullptr;
            if (owner && owner->data >= 0) {
                watched.push_back({owner->data, POLLIN, 0});
                whose.push_back(owner);
            }
            if (channels == 0) return;
            if (poll(watched.data(), watched.size(), -1) < 0) {
                if (errno != EINTR) return;
                continue;
            }
            for (size_t i = 0; i < watched.size(); ++i) {
                if (watched[i].revents == 0) continue;
                if (i >= channels)
                    relay(*whose[i]);
                else if (!whose[i])
                    readErrors();
                else
                    readChannel(*whose[i]);
            }
        }
    }

    // What the workers print.
    void readErrors() {
        char bytes[512];
        const ssize_t n = read(errors_[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) return;
        if (n <= 0) {
            closeFd(errors_[0]);
            return;
        }
        said_.append(bytes, size_t(n));
        report(false);
    }

    // A worker's '+' for each frame done and '!' for its failure; its end when it ends.
    void readChannel(Worker& worker) {
        char bytes[512];
        const ssize_t n = read(worker.channel, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) return;
        if (n <= 0) {
            ended(worker);
            return;
        }
        for (ssize_t k = 0; k < n; ++k) {
            if (bytes[k] == '+') {
                ++worker.done;
                progress_.frameDone();
            }
            if (bytes[k] == '!') {
                failed_ = true;
                stopAll();
            }
        }
    }

    // What is left once the pipes are quiet: the workers' last words, and any worker still
    // there because poll itself failed.
    void finish() {
        if (errors_[0] >= 0) {
            char bytes[512];
            for (ssize_t n; (n = read(errors_[0], bytes, sizeof bytes)) > 0;)
                said_.append(bytes, size_t(n));
            closeFd(errors_[0]);
        }
        report(true);
        endRelay();
        for (Worker& worker : pool_)
            if (worker.pid > 0) {
                closeFd(worker.channel);
                kill(worker.pid, SIGTERM);
                ended(worker);
            }
    }

    void stopAll() {
        if (stopping_) return;
        stopping_ = true;
        for (const Worker& worker : pool_)
            if (worker.channel >= 0 && worker.pid > 0) kill(worker.pid, SIGTERM);
        // A frame being passed on is finished first: the stream keeps whole files.
        if (!inFile()) endRelay();
    }

    // The first problem is shown, and no other; it stops the run.
    void problem(const std::string& line) {
        failed_ = true;
        if (!reported_) {
            progress_.endLine();
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        reported_ = true;
        stopAll();
    }

    // What the workers print, line by line. Their own problems begin with "Error: ": the
    // first is shown and stops the others. Any other line is a library's (Mesa's, asked for
    // with EGL_LOG_LEVEL, or warning of a driver it could not open and did without): passed
    // on as it is, it neither fails the run nor hides the problem that may follow it.
    void report(bool whole) {
        takeLines(said_, whole, [&](const std::string& line) {
            if (line.rfind("Error: ", 0) == 0) {
                problem(line);
            } else {
                progress_.makeRoom();
                std::fprintf(stderr, "%s\n", line.c_str());
            }
        });
    }

    // A worker's channel ends when it does: it is reaped at once, and one killed stops the
    // others now rather than when they are done.
    void ended(Worker& worker) {
        closeFd(worker.channel);
        int status = 0;
        while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
        worker.pid = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 1) failed_ = true;
        if (WIFSIGNALED(status)) {
            worker.signal = WTERMSIG(status);
            workerDied_ = failed_ = true;
            reported_ = true; // its line, naming the frames not written, comes at the end
            stopAll();
        }
    }

    // The standard output takes the frames in order: the file of frames[next], from the
    // worker that has it, byte by byte as it comes, after its length.
    bool inFile() const { return headerRead_ > 0; }
    void endRelay() {
        for (Worker& worker : pool_) {
            closeFd(worker.data);
            closeFd(worker.reply);
        }
    }
    void relay(Worker& worker) {
        char bytes[1 << 16];
        const bool inHeader = headerRead_ < sizeof header_;
        const size_t wanted = inHeader ? sizeof header_ - headerRead_
                                       : size_t(std::min<std::uint64_t>(left_, sizeof bytes));
        const ssize_t n =
            read(worker.data, inHeader ? reinterpret_cast<char*>(&header_) + headerRead_ : bytes,
                 wanted);
        if (n < 0 && errno == EINTR) return;
        if (n <= 0) { // it ended, part-way or not; its channel tells how
            closeFd(worker.data);
            headerRead_ = 0;
            endRelay();
            return;
        }
        if (inHeader) {
            headerRead_ += size_t(n);
            if (headerRead_ < sizeof header_) return;
            left_ = header_;
        } else {
            errno = 0;
            if (!writeToDescriptor(standardOutput_, bytes, size_t(n))) {
                const int error = errno ? errno : EIO;
                problem(std::string("Error: couldn't write the standard output: ") +
                        std::strerror(error));
                headerRead_ = 0;
                endRelay();
                return;
            }
            left_ -= std::uint64_t(n);
        }
        if (left_ > 0) return;
        const char written = '+';
        (void)!write(worker.reply, &written, 1);
        headerRead_ = 0;
        ++next_;
        if (stopping_) endRelay();
    }

    // The one line of a worker's death: its signal and the frames that no worker wrote; its
    // hidden temporaries are removed.
    void reportUnwritten() {
        std::vector<int> unwritten, ofTheDead;
        int signal = 0;
        for (const Worker& worker : pool_) {
            const std::vector<int> notDone(worker.frames.begin() + worker.done,
                                           worker.frames.end());
            unwritten.insert(unwritten.end(), notDone.begin(), notDone.end());
            if (worker.signal) {
                signal = signal ? signal : worker.signal;
                ofTheDead.insert(ofTheDead.end(), notDone.begin(), notDone.end());
            }
        }
        std::sort(unwritten.begin(), unwritten.end());
        removeTemporaries(options_, ofTheDead);
        progress_.endLine();
        std::string shard;
        if (options_.shardCount > 1)
            shard = " of shard " + std::to_string(options_.shard) + "/" +
                    std::to_string(options_.shardCount);
        std::fprintf(stderr, "Error: a worker process ended by signal %d (%s); %s %s%s %s\n",
                     signal, strsignal(signal), unwritten.size() == 1 ? "frame" : "frames",
                     framesText(unwritten, options_.shardCount).c_str(), shard.c_str(),
                     unwritten.size() == 1 ? "was not written" : "were not written");
    }

    HeadlessScene& scene_;
    const RenderOptions& options_;
    const std::vector<int>& frames_;
    const int workers_;
    Progress& progress_;
    const int standardOutput_;
    const bool relaying_;

    int errors_[2] = {-1, -1}; // every worker's stderr, to be passed on
    std::vector<Worker> pool_;
    std::string said_; // what they printed that is not yet passed on
    bool failed_ = false;
    bool stopping_ = false;
    bool reported_ = false;    // a problem has been shown
    bool workerDied_ = false;  // ended by a signal
    size_t next_ = 0;          // the frame whose file the standard output takes next
    std::uint64_t header_ = 0; // the length of the file being passed on
    size_t headerRead_ = 0;    // of its bytes
    std::uint64_t left_ = 0;   // the file's bytes still to come
};
} // namespace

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

Outcome renderInWorkers(HeadlessScene& scene, const RenderOptions& options,
                        const std::vector<int>& frames, int workers, Progress& progress,
                        int standardOutput) {
    return Pool(scene, options, frames, workers, progress, standardOutput).run();
}
