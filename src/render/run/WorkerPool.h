#pragma once

#include <vector>

class HeadlessScene;
class Progress;
struct RenderOptions;

enum class Outcome { Written, Failed, Stopped };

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
                        int standardOutput);
