#include "render/run/Batch.h"

#include "drawing/DrawSettings.h"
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
#include "render/run/Supervisor.h"
#include "render/run/WorkerPool.h"
#include "render/scene/HeadlessScene.h"
#include "render/scene/OffscreenContext.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {
// The whole-run files (--gltf-scene, --html) are drawn in a process of their own, as the
// frames are: the driver's threads never start in this one, which forks the workers and
// must end cleanly (a leak check at its exit tripped over them). Done when there are none.
Outcome writeSceneFilesApart(HeadlessScene& scene, const RenderOptions& options,
                             int standardOutput) {
    if (!asksFor(options, OutputSource::Scene)) return Outcome::Written;
    ChildEnd ended;
    bool reported = false;
    Supervisor::Events events;
    events.error = [&](const std::string& line) {
        reported = true;
        std::fprintf(stderr, "%s\n", line.c_str());
    };
    events.notice = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    events.ended = [&](size_t, const ChildEnd& end) { ended = end; };
    Supervisor child(events);
    const bool started = child.start(
        [&](ChildSide& side) {
            // Nothing of the scene depends on the picture's size, and nothing is drawn into
            // it: a small surface does (a run of large pictures would otherwise hold one
            // more of them).
            std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(16, 16);
            const bool written = gl && writeSceneFiles(scene, options, *gl, standardOutput);
            const int status = written ? kChildDone : stopSignal() ? kChildStopped : kChildFailed;
            side.finish(status); // before the context's teardown, which may block
            return status;
        },
        {}, "the process that writes the scene");
    if (!started) return Outcome::Failed;
    child.run();
    // Killed part-way after a stop: its temporaries go.
    if (ended.killed && !ended.finished) removeTemporaries(options, {0});
    if (ended.finished && ended.status == kChildDone) return Outcome::Written;
    if (reported) return Outcome::Failed;
    if (stopSignal()) return Outcome::Stopped;
    if (ended.signal && !reported)
        std::fprintf(stderr, "Error: the process that writes the scene ended by signal %d (%s)\n",
                     ended.signal, strsignal(ended.signal));
    return Outcome::Failed;
}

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
    if (!checkOutputs(options, frames)) return 1;

    HeadlessScene scene;
    if (!setUpScene(scene, options)) return 1;
    // What a killed earlier run of these names left, before the frames left to do are
    // counted.
    removeTemporaries(options, frames);
    const std::vector<int> todo = framesToDo(options, frames);
    const int workers = std::max(1, std::min<int>(options.jobs, int(todo.size())));
    if (!picturesFitInMemory(options, workers) || !prepareOutputs(options, todo)) return 1;
    int standardOutput = -1;
    if (!takeStandardOutput(options, standardOutput)) return 1;
    if (!setUpCamera(scene, options)) return stopSignal() ? stopped("while fitting the camera") : 1;

    Outcome outcome = Outcome::Written;
    if (!todo.empty()) {
        Progress progress(int(todo.size()), todo.size() > 1 && !options.quiet && isatty(2));
        outcome = renderInWorkers(scene, options, todo, workers, progress, standardOutput);
        progress.endLine();
        if (outcome == Outcome::Stopped) {
            const std::string when = "after " + std::to_string(progress.done()) + " of " +
                                     std::to_string(todo.size()) + " frames";
            return stopped(when.c_str());
        }
    }
    // The scene after the frames: one file of the whole run (it may be the standard output).
    if (outcome == Outcome::Written) outcome = writeSceneFilesApart(scene, options, standardOutput);
    if (standardOutput >= 0) close(standardOutput);
    if (outcome == Outcome::Stopped) return stopped("while writing the scene");
    return outcome == Outcome::Written ? 0 : 1;
}
