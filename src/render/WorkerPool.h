#pragma once

#include <vector>

class HeadlessScene;
class Progress;
struct RenderOptions;

enum class Outcome { Written, Failed, Stopped };

// Renders `frames` in `workers` worker processes, each with a context of its own, taking
// every workers-th frame; one worker does them all for one job. The parent alone writes to
// the terminal: the progress, and the first problem on a line of its own, after which it
// stops the other workers, which would often only report the same (a full disk).
Outcome renderInWorkers(HeadlessScene& scene, const RenderOptions& options,
                        const std::vector<int>& frames, int workers, Progress& progress);
