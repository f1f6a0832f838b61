#pragma once

// Room run/: the run (the keys file, frames, the supervisor of its child processes and the
// workers, signals, progress, memory, checks, the fit, the whole-run files). Includes
// options/, export/, web/, scene/, keys/ and the modeler.

#include "render/options/RenderOptions.h"

// A run of orvane-render: the frames its options ask for, drawn offscreen and written, in
// this process or in worker processes.

// Reads the keys file, then renders and writes everything the options ask for; the exit
// status: 0, 1 after a line on stderr for a problem, 2 for a keys file not understood,
// 128 and the signal's number when a signal stopped it.
int runBatch(RenderOptions options);
