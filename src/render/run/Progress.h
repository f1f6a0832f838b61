#pragma once

#include <chrono>

// "12/201 frames, 8.3 frames/s, 23 s left" on one line of a terminal, rewritten as frames
// are done.
class Progress {
public:
    Progress(int total, bool shown) : total_(total), shown_(shown) {}
    void frameDone();
    // Clears the line shown, if any, for a line of other text; the next frame shows it again.
    void makeRoom();
    // Ends the line shown, if any, for good: what follows gets lines of its own.
    void endLine();
    int done() const { return done_; }

private:
    const int total_;
    const bool shown_;
    int done_ = 0;
    bool ended_ = false;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
