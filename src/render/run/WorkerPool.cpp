#include "render/run/WorkerPool.h"

#include "creature/CreatureView.h"
#include "render/options/OutputFormat.h"
#include "render/options/RenderOptions.h"
#include "render/run/FrameWriter.h"
#include "render/run/Framing.h"
#include "render/run/HeapWarmup.h"
#include "render/run/MemoryBudget.h"
#include "render/run/OutputChecks.h"
#include "render/run/Progress.h"
#include "render/run/Signals.h"
#include "render/run/StandardOutput.h"
#include "render/run/Supervisor.h"
#include "render/scene/HeadlessScene.h"
#include "render/scene/OffscreenContext.h"
#include "viewing/ModelerView.h"
#include "viewing/OrbitCamera.h"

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
#include <type_traits>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The worker's ends of its pipes to the parent.
struct WorkerPipes {
    int data;   // the standard output's file of each frame, after its length; -1 without
    int reply;  // the parent's answer to each: '+' written, anything else not; -1 without
    int camera; // the fitted camera, with --fit measured in the workers; -1 without
};

// The camera a fitting run draws through, as the parent's scene holds it: every field, bit
// for bit.
static_assert(std::is_trivially_copyable<OrbitCamera>::value, "the camera is sent as bytes");

// Waits for the parent's fitted camera; false when it sends none (the fit failed, or the
// run is stopping).
bool receiveCamera(int fd, OrbitCamera& camera) {
    unsigned char bytes[sizeof(OrbitCamera)];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = read(fd, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR && !stopSignal()) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    std::memcpy(static_cast<void*>(&camera), bytes, sizeof bytes);
    return true;
}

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
//
// With --fit measured in the workers (`fit` given), it first measures its share (`index`),
// if it has one, in the new context, and then waits for the camera: the recording leaves
// the context's state as it found it, and the context is readied for the pictures after.
int runWorker(HeadlessScene& scene, const RenderOptions& options, const std::vector<int>& frames,
              const WorkerPipes& pipes, const FitPoses* fit, size_t index, ChildSide& side) {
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
        bool ready = gl != nullptr;
        if (ready && fit) {
            const int measured = index < size_t(fit->shares)
                                     ? measureShare(scene, options, *fit, index, side.results())
                                     : kChildDone;
            ready = measured == kChildDone;
            if (measured == kChildStopped ||
                (ready && !receiveCamera(pipes.camera, *scene.view().camera))) {
                ready = false;
                outcome = Outcome::Stopped;
            }
        }
        if (ready && scene.startContext(gl->width(), gl->height()))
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
    int camera = -1;         // the fitted camera's way to it; -1 without, or once sent
    std::string fitLine;     // its share's line of the fit, as it comes
    bool measured = false;   // the line is whole (its results then tell of frames)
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
         int workers, Progress& progress, int standardOutput, CameraGate* gate)
        : scene_(scene), options_(options), frames_(frames), workers_(workers), progress_(progress),
          standardOutput_(standardOutput), relaying_(standardOutput >= 0), gate_(gate),
          children_(events()) {}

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
            size_t k = 0;
            Worker& worker = pool_[w];
            if (gate_ && w < size_t(gate_->plan->shares) && !worker.measured) {
                const void* end = std::memchr(bytes, '\n', size);
                k = end ? size_t(static_cast<const char*>(end) - bytes) + 1 : size;
                worker.fitLine.append(bytes, k);
                worker.measured = end != nullptr;
                if (worker.measured && ++measured_ == gate_->plan->shares) openGate();
            }
            for (; k < size; ++k)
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
            // A stop the supervisor saw (a signal) sends away those waiting for the camera,
            // even one that the signal reached before it began to wait.
            if (gate_ && !gateOpen_ && children_.stopping())
                for (Worker& worker : pool_)
                    closeFd(worker.camera);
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
        for (int w = 0; w < workers_; ++w) {
            Worker& worker = pool_[w];
            for (size_t i = w; i < frames_.size(); i += workers_)
                worker.frames.push_back(frames_[i]);
            int data[2] = {-1, -1}, reply[2] = {-1, -1}, camera[2] = {-1, -1};
            if ((relaying_ && (!makePipe(data) || !makePipe(reply))) ||
                (gate_ && !makePipe(camera))) {
                std::perror("Error: couldn't start a worker process");
                for (int fd : {data[0], data[1], reply[0], reply[1], camera[0], camera[1]})
                    closeFd(fd);
                pool_.resize(w);
                return false;
            }
            std::vector<int> closeInChild = parentEnds();
            for (int fd : {data[0], reply[1], camera[1]})
                if (fd >= 0) closeInChild.push_back(fd);
            const WorkerPipes pipes = {data[1], reply[0], camera[0]};
            const bool started = children_.start(
                [&](ChildSide& side) {
                    return runWorker(scene_, options_, worker.frames, pipes,
                                     gate_ ? gate_->plan : nullptr, size_t(w), side);
                },
                closeInChild, "a worker process");
            closeFd(data[1]);
            closeFd(reply[0]);
            closeFd(camera[0]);
            if (!started) {
                closeFd(data[0]);
                closeFd(reply[1]);
                closeFd(camera[1]);
                pool_.resize(w);
                return false;
            }
            worker.data = data[0];
            worker.reply = reply[1];
            worker.camera = camera[1];
        }
        return true;
    }

    // The parent's ends of the pipes of the workers started so far, which no other child
    // may hold.
    std::vector<int> parentEnds() const {
        std::vector<int> fds;
        for (const Worker& worker : pool_)
            for (int fd : {worker.data, worker.reply, worker.camera})
                if (fd >= 0) fds.push_back(fd);
        return fds;
    }

    // Every share's line is in: the parent sets the camera and sends it to every worker, or
    // sends them away.
    void openGate() {
        if (failed_ || children_.stopping()) return;
        std::vector<std::string> lines;
        for (int w = 0; w < gate_->plan->shares; ++w)
            lines.push_back(pool_[size_t(w)].fitLine);
        const Outcome outcome = gate_->open(lines, parentEnds());
        if (outcome == Outcome::Written) {
            gateOpen_ = true;
            const OrbitCamera& camera = *scene_.view().camera;
            for (Worker& worker : pool_) {
                // One that cannot take it has ended, which its end tells.
                (void)writeToDescriptor(worker.camera, &camera, sizeof camera);
                closeFd(worker.camera);
            }
            return;
        }
        if (outcome == Outcome::Failed) failed_ = reported_ = true; // its line is told
        stopAll();
    }

    void stopAll() {
        // Those waiting for the camera learn at once that none comes.
        for (Worker& worker : pool_)
            closeFd(worker.camera);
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
        // Before the camera is set, a worker is one of the fit's measuring processes, and
        // one that ends (other than when asked to stop) fails the fit.
        if (gate_ && !gateOpen_) {
            if (end.killed || (end.finished && end.status == kChildStopped)) return;
            if (!reported_ && !stopSignal()) {
                firstProblem_ = kFitWithoutResult;
                if (end.signal && !end.finished)
                    firstProblem_ = "Error: a process fitting the camera ended by signal " +
                                    std::to_string(end.signal);
            }
            failed_ = reported_ = true;
            stopAll();
            return;
        }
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
    CameraGate* const gate_; // with --fit measured in the workers; null without

    std::vector<Worker> pool_;
    int measured_ = 0;      // shares whose lines are in
    bool gateOpen_ = false; // the camera is sent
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
                        int standardOutput, CameraGate* gate) {
    return Pool(scene, options, frames, workers, progress, standardOutput, gate).run();
}
