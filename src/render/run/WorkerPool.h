#pragma once

#include <functional>
#include <string>
#include <vector>

class HeadlessScene;
struct FitPoses;
class Progress;
struct RenderOptions;

enum class Outcome { Written, Failed, Stopped };

// What holds the frames back until --fit has set the camera: the first `plan->shares`
// workers measure the poses in their contexts, and once every share's line is in, `open`
// (in the parent) sets the scene's camera from them and makes what must be ready before any
// frame; a process it starts must close `poolEnds`, the parent's ends of the workers' pipes.
// Written lets the workers draw, through that camera, which each is sent; Failed (after its
// line on stderr) or Stopped sends them away, and the run ends so.
struct CameraGate {
    const FitPoses* plan = nullptr;
    std::function<Outcome(const std::vector<std::string>& lines, const std::vector<int>& poolEnds)>
        open;
};

// Renders `frames` in `workers` worker processes, each with a context of its own, taking
// every workers-th frame; one worker does them all for one job. The parent alone writes to
// the terminal: the progress, and the first problem on a line of its own, after which it
// stops the other workers, which would often only report the same (a full disk). It alone
// writes `standardOutput` too (a descriptor, or -1 when no output is "-"): the frames'
// files in the order of `frames`, one after another.
//
// A worker that dies (killed, say) stops the others at once; its hidden temporaries are
// removed, and one line names the frames not written.
Outcome renderInWorkers(HeadlessScene& scene, const RenderOptions& options,
                        const std::vector<int>& frames, int workers, Progress& progress,
                        int standardOutput, CameraGate* gate = nullptr);
