#include "render/run/WorkerPool.h"

#include "render/options/OutputFormat.h"
#include "render/options/RenderOptions.h"
#include "render/run/FrameWriter.h"
#include "render/run/HeapWarmup.h"
#include "render/run/MemoryBudget.h"
#include "render/run/OutputChecks.h"
#include "render/run/Progress.h"
#include "render/run/Signals.h"
#include "render/run/StandardOutput.h"
#include "render/run/Supervisor.h"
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
    int data;  // the standard output's file of each frame, after its length; -1 without
    int reply; // the parent's answer to each: '+' written, anything else not; -1 without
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

// Renders the frames in this process, in the current context; calls done() after each.
template <typename Done>
Outcome renderFrames(HeadlessScene& scene, const RenderOptions& options,
                     const std::vector<int>& frames, const WorkerPipes& pipes, Done done) {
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

// A worker in its child process: renders its frames, telling of each frame done ('+') on
// its results. Its status: done when all are written, failed, or stopped by a signal. It
// tells its end before its context goes: the driver's teardown can block, and the parent
// then ends the process and keeps the frames.
int runWorker(HeadlessScene& scene, const RenderOptions& options, const std::vector<int>& frames,
              const WorkerPipes& pipes, ChildSide& side) {
    std::set_terminate(endOnTerminate);
    std::signal(SIGABRT, endOnAbort);
    Outcome outcome = Outcome::Failed;
    try {
        // The ray pass and the mesh depend on the picture's size only through the
        // projection, which the frame sets from the size it is given: without a picture the
        // surface is a pixel, not a picture's worth of memory.
        const bool picture = asksFor(options, OutputSource::Picture);
        // The first picture's heap is faulted in while the driver starts, which is otherwise
        // half the cost of that picture beyond any later one's.
        HeapWarmup warmup(firstPictureHeap(options));
        std::unique_ptr<OffscreenContext> gl =
            OffscreenContext::create(picture ? options.width : 1, picture ? options.height : 1);
        warmup.finish();
        if (gl && scene.startContext(gl->width(), gl->height()))
            outcome = renderFrames(scene, options, frames, pipes, [&] {
                const char done = '+';
                (void)!write(side.results(), &done, 1);
            });
        side.finish(outcome == Outcome::Written  ? kChildDone
                    : outcome == Outcome::Failed ? kChildFailed
                                                 : kChildStopped);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Error: out of memory drawing %d x %d pixels\n", options.width,
                     options.height);
    }
    return outcome == Outcome::Written  ? kChildDone
           : outcome == Outcome::Failed ? kChildFailed
                                        : kChildStopped;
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
    int data = -1;           // its frames' standard output; -1 without, or once closed
    int reply = -1;          // the answers to them
    std::vector<int> frames; // every workers-th of the run's, from its own index on
    size_t done = 0;         // frames[0..done) are written
    int signal = 0;          // that ended it, if one did before its work was done
};

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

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
          standardOutput_(standardOutput), relaying_(standardOutput >= 0), children_(events()) {}

    Outcome run() {
        if (!start()) {
            failed_ = true;
            children_.stopAll();
        }
        children_.run();
        endRelay();
        tellProblem();
        if (workerDied_) reportUnwritten();
        removeTemporaries(options_, cutShort_);
        if (failed_) return Outcome::Failed;
        return stopSignal() || progress_.done() < int(frames_.size()) ? Outcome::Stopped
                                                                      : Outcome::Written;
    }

private:
    Supervisor::Events events() {
        Supervisor::Events events;
        events.results = [this](size_t w, const char* bytes, size_t size) {
            for (size_t k = 0; k < size; ++k)
                if (bytes[k] == '+') {
                    ++pool_[w].done;
                    progress_.frameDone();
                }
        };
        // The first problem is shown, and no other; it stops the run. Any other line is a
        // library's (Mesa's, asked for with EGL_LOG_LEVEL, or warning of a driver it could
        // not open and did without): passed on as it is, it neither fails the run nor hides
        // the problem that may follow it.
        events.error = [this](const std::string& line) { problem(line); };
        events.notice = [this](const std::string& line) {
            progress_.makeRoom();
            std::fprintf(stderr, "%s\n", line.c_str());
        };
        events.ended = [this](size_t w, const ChildEnd& end) { ended(pool_[w], end); };
        events.extra = [this] {
            Worker* owner =
                relaying_ && next_ < frames_.size() ? &pool_[next_ % pool_.size()] : nullptr;
            return owner ? owner->data : -1;
        };
        events.extraReady = [this] { relay(pool_[next_ % pool_.size()]); };
        return events;
    }

    // Forks the workers, each with its pipes; false (after its line) when one could not
    // start, with the pool cut to those that did.
    bool start() {
        pool_.resize(workers_);
        std::vector<int> parentEnds; // of the pipes of the workers started so far
        for (int w = 0; w < workers_; ++w) {
            Worker& worker = pool_[w];
            for (size_t i = w; i < frames_.size(); i += workers_)
                worker.frames.push_back(frames_[i]);
            int data[2] = {-1, -1}, reply[2] = {-1, -1};
            if (relaying_ && (!makePipe(data) || !makePipe(reply))) {
                std::perror("Error: couldn't start a worker process");
                for (int fd : {data[0], data[1], reply[0], reply[1]})
                    closeFd(fd);
                pool_.resize(w);
                return false;
            }
            std::vector<int> closeInChild = parentEnds;
            for (int fd : {data[0], reply[1]})
                if (fd >= 0) closeInChild.push_back(fd);
            const WorkerPipes pipes = {data[1], reply[0]};
            const bool started = children_.start(
                [&](ChildSide& side) {
                    return runWorker(scene_, options_, worker.frames, pipes, side);
                },
                closeInChild, "a worker process");
            closeFd(data[1]);
            closeFd(reply[0]);
            if (!started) {
                closeFd(data[0]);
                closeFd(reply[1]);
                pool_.resize(w);
                return false;
            }
            worker.data = data[0];
            worker.reply = reply[1];
            parentEnds.insert(parentEnds.end(), {data[0], reply[1]});
        }
        return true;
    }

    void stopAll() {
        children_.stopAll();
        // A frame being passed on is finished first: the stream keeps whole files.
        if (!inFile()) endRelay();
    }

    // The first problem is told once the workers have ended, when it is known which of a
    // sequence's frames are in place: they stay, and the line names them.
    void problem(const std::string& line) {
        failed_ = true;
        if (!reported_) firstProblem_ = line;
        reported_ = true;
        stopAll();
    }
    void tellProblem() {
        if (firstProblem_.empty()) return;
        std::vector<int> written;
        for (const Worker& worker : pool_)
            written.insert(written.end(), worker.frames.begin(),
                           worker.frames.begin() + worker.done);
        std::sort(written.begin(), written.end());
        std::string line = firstProblem_;
        if (frames_.size() > 1 && !written.empty())
            line += std::string(written.size() == 1 ? " (frame " : " (frames ") +
                    framesText(written, options_.shardCount) +
                    (written.size() == 1 ? " was written)" : " were written)");
        progress_.endLine();
        std::fprintf(stderr, "%s\n", line.c_str());
    }

    // One killed by someone else stops the others now rather than when they are done; one
    // the supervisor killed after a stop may have left a frame's temporaries.
    void ended(Worker& worker, const ChildEnd& end) {
        if (end.finished || !end.signal) {
            if (end.status == kChildFailed) {
                failed_ = true;
                stopAll();
            }
            return;
        }
        if (end.killed) {
            cutShort_.insert(cutShort_.end(), worker.frames.begin() + worker.done,
                             worker.frames.end());
            return;
        }
        worker.signal = end.signal;
        workerDied_ = failed_ = true;
        reported_ = true; // its line, naming the frames not written, comes at the end
        stopAll();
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
        if (n <= 0) { // it ended, part-way or not; its end tells how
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
                if (stopSignal()) { // stopped while the reader did not read
                    headerRead_ = 0;
                    endRelay();
                    stopAll();
                    return;
                }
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
        if (children_.stopping()) endRelay();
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

    std::vector<Worker> pool_;
    Supervisor children_;
    std::vector<int> cutShort_; // frames of workers killed after a stop
    bool failed_ = false;
    bool reported_ = false;    // a problem has been seen
    std::string firstProblem_; // its line, told when the workers have ended
    bool workerDied_ = false;  // ended by a signal
    size_t next_ = 0;          // the frame whose file the standard output takes next
    std::uint64_t header_ = 0; // the length of the file being passed on
    size_t headerRead_ = 0;    // of its bytes
    std::uint64_t left_ = 0;   // the file's bytes still to come
};
} // namespace

Outcome renderInWorkers(HeadlessScene& scene, const RenderOptions& options,
                        const std::vector<int>& frames, int workers, Progress& progress,
                        int standardOutput) {
    return Pool(scene, options, frames, workers, progress, standardOutput).run();
}
