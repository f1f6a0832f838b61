#pragma once

// The signals that end a run of orvane-render early, taken as a request to stop: the frame
// being written is finished, no other one is begun.

// Catches SIGINT, SIGTERM and SIGHUP from now on (a signal ignored on the way in stays
// ignored), and lets a write past a file-size limit fail instead of ending the process.
void stopOnSignals();

// The signal that asked to stop, or 0.
int stopSignal();
