#include "render/run/Signals.h"

#include <csignal>
#include <initializer_list>

namespace {
// Set by SIGINT, SIGTERM or SIGHUP (the terminal of a long run closed, which signals the
// workers too).
volatile std::sig_atomic_t requested = 0;
void stopSoon(int signal) {
    requested = signal;
}
} // namespace

void stopOnSignals() {
    // A pipe whose reader has gone (the standard output's, or a child's) fails the write
    // (EPIPE), which is reported, instead of the signal ending the writer.
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit a write then fails, which is reported, instead of the signal
    // ending the process and leaving a temporary file behind.
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = stopSoon;
    sigemptyset(&action.sa_mask);
    // A signal ignored on the way in stays ignored: nohup's hang-up, and Ctrl-C for a run a
    // script started in the background.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous;
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

int stopSignal() {
    return requested;
}
