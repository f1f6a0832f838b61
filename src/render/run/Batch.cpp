#include "render/run/Batch.h"

#include "drawing/DrawSettings.h"
#include "render/options/OutputFormat.h"
#include "render/options/RenderOptions.h"
#include "render/run/FrameNames.h"
#include "render/run/Framing.h"
#include "render/run/MemoryBudget.h"
#include "render/run/OutputChecks.h"
#include "render/run/Progress.h"
#include "render/run/SceneFile.h"
#include "render/run/Signals.h"
#include "render/run/WorkerPool.h"
#include "render/scene/HeadlessScene.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The whole-run files (--gltf-scene, --html) are drawn in a process of their own, as the
// frames are: the driver's threads never start in this one, which forks the workers and
// must end cleanly (a leak check at its exit tripped over them). True when there are none.
bool writeSceneFilesApart(HeadlessScene& scene, const RenderOptions& options, int standardOutput) {
    if (options.gltfScenePath.empty() && options.htmlPath.empty()) return true;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "Error: couldn't start the process that writes the scene: %s\n",
                     std::strerror(errno));
        return false;
    }
    if (child == 0) {
        const bool written = writeSceneFiles(scene, options, standardOutput);
        std::fflush(nullptr);
        _exit(written ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "Error: the process that writes the scene ended by signal %d (%s)\n",
                     WTERMSIG(status), strsignal(WTERMSIG(status)));
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
} // namespace

int runBatch(const RenderOptions& options) {
    const std::vector<int> frames = framesOfShard(options);
    if (frames.empty()) return 0; // a shard beyond the end of a short sequence
    if (!checkOutputs(options, frames)) return 1;

    HeadlessScene scene;
    if (!options.posePath.empty() && !scene.loadPose(options.posePath.c_str())) return 1;
    for (const RenderOptions::Setting& setting : options.settings)
        scene.setControl(setting.control, setting.value);
    setShadeMode(options.style);
    setDetailLevel(options.quality);
    scene.keepStartValues();
    if (options.keyed() &&
        !scene.loadKeys(options.keys, options.interpolation, options.anglesAsStored))
        return 1;
    // A run without pictures makes no multisampled framebuffer.
    if (asksFor(options, OutputSource::Picture)) scene.setLook(options.look);

    stopOnSignals();
    // What a killed earlier run of these names left, before the frames left to do are
    // counted.
    removeTemporaries(options, frames);
    // A run of the whole-run files alone (--gltf-scene, --html) renders no frame by itself.
    bool framesWritten = false;
    for (const OutputFormat& format : outputFormats())
        framesWritten = framesWritten || !(options.*format.path).empty();
    const std::vector<int> todo =
        framesWritten ? framesToRender(options, frames) : std::vector<int>();
    const int workers = std::max(1, std::min<int>(options.jobs, int(todo.size())));
    if (!picturesFitInMemory(options, workers) || !prepareOutputs(options, todo)) return 1;
    int standardOutput = -1;
    if (!takeStandardOutput(options, standardOutput)) return 1;
    // Stopped while fitting, the workers below stop at once and say so.
    if (!setUpCamera(scene, options) && !stopSignal()) return 1;
    if (todo.empty()) return writeSceneFilesApart(scene, options, standardOutput) ? 0 : 1;

    Progress progress(int(todo.size()), todo.size() > 1 && !options.quiet && isatty(2));
    const Outcome outcome =
        renderInWorkers(scene, options, todo, workers, progress, standardOutput);
    progress.endLine();
    if (outcome == Outcome::Stopped) {
        std::fprintf(stderr, "Error: stopped by a signal after %d of %d frames\n", progress.done(),
                     int(todo.size()));
        return 128 + (stopSignal() ? stopSignal() : SIGTERM);
    }
    // The scene after the frames: one file of the whole run (it may be the standard output).
    const bool written =
        outcome == Outcome::Written && writeSceneFilesApart(scene, options, standardOutput);
    if (standardOutput >= 0) close(standardOutput);
    return written ? 0 : 1;
}
