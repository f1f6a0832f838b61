#include "render/run/Batch.h"

#include "drawing/DrawSettings.h"
#include "files/MessageText.h"
#include "render/options/OutputFormat.h"
#include "render/options/RenderOptions.h"
#include "render/run/FrameNames.h"
#include "render/run/Framing.h"
#include "render/run/MemoryBudget.h"
#include "render/run/OutputChecks.h"
#include "render/run/Progress.h"
#include "render/run/RunKeys.h"
#include "render/run/SceneFile.h"
#include "render/run/Signals.h"
#include "render/run/StandardOutput.h"
#include "render/run/Supervisor.h"
#include "render/run/WorkerPool.h"
#include "render/scene/HeadlessScene.h"
#include "render/scene/OffscreenContext.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {
// The whole-run files (--gltf-scene, --html), made in a process of their own before the
// frames and put in place after them: the driver's threads never start in this one, which
// forks the workers and must end cleanly (a leak check at its exit tripped over them), and a
// scene or page that cannot be made or written fails the run before any frame has replaced
// a file. The process hands its finished temporaries to this one, which renames them after
// the frames, or removes them when the run fails (destroyed uncommitted).
class WholeRunFiles {
public:
    explicit WholeRunFiles(const RenderOptions& options) : options_(options) {}
    WholeRunFiles(const WholeRunFiles&) = delete;
    WholeRunFiles& operator=(const WholeRunFiles&) = delete;
    ~WholeRunFiles() { abandon(); }

    // Makes the files and waits until all are ready to put in place; Written at once when
    // there are none. Failed after a line on stderr. The process that makes them closes
    // `closeInChild`.
    Outcome prepare(HeadlessScene& scene, int standardOutput, bool standardOutputLast,
                    const std::vector<int>& closeInChild = {}) {
        if (!asksFor(options_, OutputSource::Scene)) return Outcome::Written;
        ChildEnd ended;
        bool reported = false;
        std::string received;
        Supervisor::Events events;
        events.results = [&](size_t, const char* bytes, size_t size) {
            received.append(bytes, size);
        };
        events.error = [&](const std::string& line) {
            reported = true;
            std::fprintf(stderr, "%s\n", line.c_str());
        };
        events.notice = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        events.ended = [&](size_t, const ChildEnd& end) { ended = end; };
        Supervisor child(events);
        const bool started = child.start(
            [&](ChildSide& side) {
                return makeFiles(scene, standardOutput, standardOutputLast, side);
            },
            closeInChild, "the process that writes the scene");
        if (!started) return Outcome::Failed;
        child.run();
        const bool whole = decode(received);
        // Killed part-way after a stop: its temporaries go.
        if (ended.killed && !ended.finished) removeTemporaries(options_, {0});
        if (ended.finished && ended.status == kChildDone && whole) return Outcome::Written;
        abandon();
        if (reported) return Outcome::Failed;
        if (stopSignal()) return Outcome::Stopped;
        if (ended.signal)
            std::fprintf(stderr,
                         "Error: the process that writes the scene ended by signal %d (%s)\n",
                         ended.signal, strsignal(ended.signal));
        else
            std::fprintf(stderr, "Error: the process that writes the scene failed\n");
        return Outcome::Failed;
    }

    // Puts the files in place; false after a line on stderr.
    bool commit(int standardOutput) {
        bool all = true;
        for (ReadyFile& file : ready_) {
            if (!all) break;
            if (file.temporary.empty()) {
                all = putOnStandardOutput(standardOutput, file.bytes);
            } else if (std::rename(file.temporary.c_str(), file.target.c_str()) == 0) {
                file.temporary.clear();
            } else {
                all = false;
                std::fprintf(stderr, "Error: couldn't write %s: %s\n",
                             nameInMessage(file.path).c_str(), std::strerror(errno));
            }
        }
        abandon(); // what a failure left
        return all;
    }

private:
    // The child's work: the files made, each one's care sent on its results as four fields
    // ("SIZE:BYTES" each). It tells its end before its context's teardown, which may block.
    int makeFiles(HeadlessScene& scene, int standardOutput, bool standardOutputLast,
                  ChildSide& side) {
        bool written = false, sent = true;
        // Nothing of the scene depends on the picture's size, and nothing is drawn into it:
        // a small surface does (a run of large pictures would otherwise hold one more of
        // them).
        std::unique_ptr<OffscreenContext> gl;
        try {
            gl = OffscreenContext::create(16, 16);
            written = gl && writeSceneFiles(scene, options_, *gl, standardOutput,
                                            standardOutputLast, [&](ReadyFile file) {
                                                if (sent && send(side.results(), file)) return;
                                                sent = false; // no one to hand it to
                                                if (!file.temporary.empty())
                                                    unlink(file.temporary.c_str());
                                            });
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "Error: out of memory making %s\n", sceneText().c_str());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Error: couldn't make %s: %s\n", sceneText().c_str(),
                         error.what());
        }
        const int status = written && sent ? kChildDone
                           : stopSignal()  ? kChildStopped
                                           : kChildFailed;
        side.finish(status);
        return status;
    }
    static bool send(int fd, const ReadyFile& file) {
        std::string record;
        for (const std::string* field : {&file.path, &file.temporary, &file.target, &file.bytes})
            record += std::to_string(field->size()) + ":" + *field;
        return writeToDescriptor(fd, record.data(), record.size());
    }
    // The files the child handed over; false when the last of them came cut short.
    bool decode(const std::string& received) {
        size_t at = 0;
        auto field = [&](std::string& value) {
            const size_t colon = received.find(':', at);
            if (colon == std::string::npos) return false;
            const size_t size = std::strtoull(received.c_str() + at, nullptr, 10);
            if (size > received.size() - colon - 1) return false;
            value.assign(received, colon + 1, size);
            at = colon + 1 + size;
            return true;
        };
        while (at < received.size()) {
            ReadyFile file;
            const bool whole = field(file.path) && field(file.temporary) && field(file.target) &&
                               field(file.bytes);
            // A temporary named before the record broke off is still removed.
            ready_.push_back(std::move(file));
            if (!whole) return false;
        }
        return true;
    }
    void abandon() {
        for (const ReadyFile& file : ready_)
            if (!file.temporary.empty()) unlink(file.temporary.c_str());
        ready_.clear();
    }
    std::string sceneText() const {
        const std::string& scene = options_.pathOf(OutputKind::GltfScene);
        const std::string& path = scene.empty() ? options_.pathOf(OutputKind::Html) : scene;
        return path == kStandardOutputName ? "the scene" : "the scene " + nameInMessage(path);
    }

    const RenderOptions& options_;
    std::vector<ReadyFile> ready_;
};

// The folders that the run made on the way to its outputs, removed again when it fails
// (those that frames put in place fill stay).
struct FoldersMade {
    std::vector<std::string> folders;
    bool keep = false;
    ~FoldersMade() {
        if (!keep) removeFolders(folders);
    }
};

// The standard output for the frames' files alone: a descriptor of its own, while
// descriptor 1 goes where stderr goes, so that nothing a library prints can get in among
// them; -1 when no output is "-". False after a line on stderr if there is no standard
// output to write.
bool takeStandardOutput(const RenderOptions& options, int& own) {
    bool wanted = false;
    for (const RenderOptions::Output& output : requestedOutputs(options))
        wanted |= output.path == kStandardOutputName;
    own = wanted ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    if (wanted && own < 0) {
        std::fprintf(stderr, "Error: couldn't write the standard output: %s\n",
                     std::strerror(errno));
        return false;
    }
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    return true;
}

// The scene the run starts from: the pose file, the --set values, the style and detail, the
// keys, the picture's look. False after a line on stderr.
bool setUpScene(HeadlessScene& scene, const RenderOptions& options) {
    if (!options.posePath.empty() && !scene.loadPose(options.posePath.c_str())) return false;
    for (const RenderOptions::Setting& setting : options.settings)
        scene.setControl(setting.control, setting.value);
    setShadeMode(options.style);
    setDetailLevel(options.quality);
    const int beyond = scene.controlBeyondRange();
    if (beyond >= 0) {
        bool set = false;
        for (const RenderOptions::Setting& setting : options.settings)
            set |= setting.control == beyond;
        if (!scene.controlsInRange(set ? "--set" : "the --pose file " + options.posePath))
            return false;
    }
    scene.keepStartValues();
    if (options.keyed() &&
        !scene.loadKeys(options.keys, options.interpolation, options.anglesAsStored))
        return false;
    // A run without pictures makes no multisampled framebuffer.
    if (asksFor(options, OutputSource::Picture)) scene.setLook(options.look);
    return true;
}

// The frames of `frames` to render: those --skip-existing leaves, and none for a run of the
// whole-run files alone (--gltf-scene, --html), which renders no frame by itself.
std::vector<int> framesToDo(const RenderOptions& options, const std::vector<int>& frames) {
    for (const OutputFormat& format : outputFormats())
        if (format.scope == OutputScope::EachFrame && options.writes(format.kind))
            return framesToRender(options, frames);
    return {};
}

// The status of a run stopped by a signal, after its line.
int stopped(const char* when) {
    std::fprintf(stderr, "Error: stopped by a signal %s\n", when);
    return 128 + (stopSignal() ? stopSignal() : SIGTERM);
}

} // namespace

int runBatch(RenderOptions options) {
    // A keys file not understood is the command line's problem, with its status.
    if (!readKeysFileOfRun(options)) return 2;
    // Process-wide, once: signals ask the run to stop, and a pipe whose reader has gone (the
    // standard output's, or a child's) fails the write, which is reported.
    stopOnSignals();
    const std::vector<int> frames = framesOfShard(options);
    if (frames.empty()) return 0; // a shard beyond the end of a short sequence
    // The cheap checks first, then the inputs, then what takes a look at every frame's names.
    if (!checkOutputKinds(options)) return 1;
    HeadlessScene scene;
    if (!setUpScene(scene, options) || !checkOutputs(options, frames)) return 1;
    // What a killed earlier run of these names left, before the frames left to do are
    // counted.
    removeTemporaries(options, frames);
    const std::vector<int> todo = framesToDo(options, frames);
    const int workers = std::max(1, std::min<int>(options.jobs, int(todo.size())));
    FoldersMade made;
    if (!runFitsInMemory(options, todo.empty() ? 0 : workers) ||
        !prepareOutputs(options, todo, made.folders))
        return 1;
    int standardOutput = -1;
    if (!takeStandardOutput(options, standardOutput)) return 1;
    // With frames to draw, --fit is measured in their workers, which wait for the camera
    // (the measuring processes' start and context are then the workers' own); otherwise here.
    const bool fitInWorkers = options.fit && !todo.empty();
    FitPoses fit;
    if (fitInWorkers)
        fit = posesToFit(scene, options, workers);
    else if (!setUpCamera(scene, options))
        return stopSignal() ? stopped("while fitting the camera") : 1;

    // The whole-run files first, ready but not in place: their failure leaves the frames'
    // files as they were. They follow the frames on the standard output.
    bool framesToStandardOutput = false;
    for (const RenderOptions::Output& output : requestedOutputs(options))
        framesToStandardOutput |= !output.wholeRun && output.path == kStandardOutputName;
    WholeRunFiles wholeRun(options);
    const char* stoppedWhile = nullptr; // what a stop before the frames ended
    auto prepareWholeRun = [&](const std::vector<int>& closeInChild) {
        const Outcome prepared =
            wholeRun.prepare(scene, standardOutput, framesToStandardOutput, closeInChild);
        stoppedWhile = prepared == Outcome::Stopped ? "while writing the scene" : nullptr;
        return prepared;
    };
    Outcome outcome = fitInWorkers ? Outcome::Written : prepareWholeRun({});
    if (outcome == Outcome::Stopped) return stopped(stoppedWhile);
    if (outcome == Outcome::Written && !todo.empty()) {
        Progress progress(int(todo.size()), todo.size() > 1 && !options.quiet && isatty(2));
        CameraGate gate;
        if (fitInWorkers) {
            stoppedWhile = "while fitting the camera";
            gate.plan = &fit;
            gate.open = [&](const std::vector<std::string>& lines,
                            const std::vector<int>& poolEnds) {
                if (stopSignal()) return Outcome::Stopped;
                if (!fitCamera(scene, options, lines)) return Outcome::Failed;
                return prepareWholeRun(poolEnds);
            };
        }
        outcome = renderInWorkers(scene, options, todo, workers, progress, standardOutput,
                                  fitInWorkers ? &gate : nullptr);
        progress.endLine();
        if (outcome == Outcome::Stopped) {
            if (stoppedWhile) return stopped(stoppedWhile);
            const std::string when = "after " + std::to_string(progress.done()) + " of " +
                                     std::to_string(todo.size()) + " frames";
            return stopped(when.c_str());
        }
    }
    if (outcome == Outcome::Written && !wholeRun.commit(standardOutput)) outcome = Outcome::Failed;
    if (standardOutput >= 0) close(standardOutput);
    made.keep = outcome == Outcome::Written;
    return made.keep ? 0 : 1;
}
