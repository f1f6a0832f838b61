#pragma once

// Room run/: the run (frames, workers, signals, progress, memory, checks, the fit, the
// whole-run files). Includes options/, export/, web/, scene/, keys/ and the modeler.

struct RenderOptions;

// A run of orvane-render: the frames its options ask for, drawn offscreen and written, in
// this process or in worker processes.

// Renders and writes everything the options ask for; the exit status (0, or 1 after a line
// on stderr for each problem).
int runBatch(const RenderOptions& options);
