/*
 * Counts finished frames and keeps one stderr line current, its rate averaged since construction;
 * counting goes on when nothing is shown.
 */
#include "render/run/Progress.h"

#include <cstdio>

void Progress::frameDone() {
    ++done_;
    if (!shown_ || ended_) return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? done_ / seconds : 0;
    // Adding 0.5 rounds to the nearest second: 189 frames left at 8.3 a second give 23.27, cut to
    // 23.
    const int left = rate > 0 ? int((total_ - done_) / rate + 0.5) : 0;
    std::fprintf(stderr, "\r%d/%d frames, %.1f frames/s, ", done_, total_, rate);
    if (left >= 60)
        std::fprintf(stderr, "%d min %02d s left\033[K", left / 60, left % 60);
    else
        std::fprintf(stderr, "%d s left\033[K", left);
}

void Progress::makeRoom() {
    if (shown_ && done_ > 0 && !ended_) std::fputs("\r\033[K", stderr);
}

void Progress::endLine() {
    if (shown_ && done_ > 0 && !ended_) std::fputc('\n', stderr);
    ended_ = true;
}
