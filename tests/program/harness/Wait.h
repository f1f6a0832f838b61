#pragma once

#include <chrono>
#include <thread>

// How much slower than usual the program under test runs (under valgrind, many times): every
// timeout and pause of the harness is stretched by it. 1 unless a test says otherwise.
inline double& slowdown() {
    static double factor = 1.0;
    return factor;
}

// Polls done() until it returns true or timeoutSeconds pass (times the slowdown); returns its
// last answer. It is asked once more after the deadline, so a slow last poll is not counted
// as a timeout.
template <typename Predicate>
bool waitUntil(Predicate done, double timeoutSeconds, double pollSeconds = 0.02) {
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(timeoutSeconds * slowdown()));
    while (Clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::duration<double>(pollSeconds));
    }
    return done();
}

// The short pause that menus and choosers need after they appear under load (measured: 0.1 to
// 0.2 s on 2 cores made every run pass). Used only where no effect can be polled for.
inline void settle(double seconds = 0.1) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds * slowdown()));
}
