#pragma once

// The signals that end a run of orvane-render early, taken as a request to stop: the frame
// being written is finished, no other one is begun.

// Catches SIGINT, SIGTERM and SIGHUP from now on (a signal ignored on the way in stays
// ignored), and lets a write past a file-size limit, or to a pipe whose reader has gone, fail
// instead of ending the process. Called once, at the top of the run.
void stopOnSignals();

// The signal that asked to stop, or 0.
int stopSignal();
