#include "render/Batch.h"

#include "drawing/DrawSettings.h"
#include "files/FileName.h"
#include "render/Framing.h"
#include "render/HeadlessScene.h"
#include "render/OutputChecks.h"
#include "render/Progress.h"
#include "render/RenderOptions.h"
#include "render/Signals.h"
#include "render/WorkerPool.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <unistd.h>

std::string frameFileName(const std::string& path, int index) {
    const std::string::size_type dot = extensionStart(path);
    char number[16];
    std::snprintf(number, sizeof number, "-%04d", index);
    return path.substr(0, dot) + number + path.substr(dot);
}

std::string outputFileName(const RenderOptions& options, const std::string& path, int frame) {
    return options.numbered() ? frameFileName(path, frame) : path;
}

std::vector<int> framesOfShard(const RenderOptions& options) {
    std::vector<int> frames;
    for (int frame = options.shard; frame < options.frameCount(); frame += options.shardCount)
        frames.push_back(frame);
    return frames;
}

int runBatch(const RenderOptions& options) {
    HeadlessScene scene;
    if (!options.posePath.empty() && !scene.loadPose(options.posePath.c_str())) return 1;
    for (const RenderOptions::Setting& setting : options.settings)
        scene.setControl(setting.control, setting.value);
    setShadeMode(options.style);
    setDetailLevel(options.quality);
    scene.keepStartValues();
    if (options.keyed() && !scene.loadKeys(options.keys, options.interpolation)) return 1;
    // A run without pictures makes no multisampled framebuffer.
    if (!options.bmpPath.empty() || !options.pngPath.empty()) scene.setLook(options.look);

    const std::vector<int> frames = framesOfShard(options);
    if (frames.empty()) return 0; // a shard beyond the end of a short sequence
    stopOnSignals();
    if (!prepareOutputs(options, frames)) return 1;
    // Stopped while fitting, the workers below stop at once and say so.
    if (!setUpCamera(scene, options) && !stopSignal()) return 1;

    const int workers = std::min<int>(options.jobs, int(frames.size()));
    Progress progress(int(frames.size()), frames.size() > 1 && !options.quiet && isatty(2));
    const Outcome outcome = renderInWorkers(scene, options, frames, workers, progress);
    progress.endLine();
    if (outcome == Outcome::Stopped) {
        std::fprintf(stderr, "Error: stopped by a signal after %d of %d frames\n", progress.done(),
                     int(frames.size()));
        return 128 + (stopSignal() ? stopSignal() : SIGTERM);
    }
    return outcome == Outcome::Written ? 0 : 1;
}
