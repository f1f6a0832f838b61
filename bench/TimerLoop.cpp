// The Animate timer's loop on its own: a window whose draw() takes as long as a frame, marked
// for redrawing by a 0.025-second timer re-armed in its callback, the way the application's
// TimerTick re-arms itself. Prints frames a second, the idle time per frame and the timer's
// calls per frame, for Fl::add_timeout and for Fl::repeat_timeout:
// orvane-timer-loop FRAME_MS [SECONDS]

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {
using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double frameSeconds = 0.112;
bool repeat = false;
int frames = 0;
int ticks = 0;
double busy = 0;

class FrameWindow : public Fl_Window {
public:
    FrameWindow() : Fl_Window(64, 64) {}
    void draw() override {
        const Clock::time_point start = Clock::now();
        while (seconds(start) < frameSeconds) {
        }
        busy += seconds(start);
        ++frames;
    }
};
FrameWindow* window = nullptr;

void tick(void*) {
    ++ticks;
    window->redraw();
    if (repeat)
        Fl::repeat_timeout(0.025, tick, nullptr);
    else
        Fl::add_timeout(0.025, tick, nullptr);
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvane-timer-loop FRAME_MS [SECONDS]\n");
        return 2;
    }
    frameSeconds = std::atof(argv[1]) / 1000;
    const double duration = argc > 2 ? std::atof(argv[2]) : 3;
    window = new FrameWindow();
    window->show();
    while (!window->shown())
        Fl::wait(0.01);
    for (const bool useRepeat : {false, true}) {
        repeat = useRepeat;
        frames = 0;
        ticks = 0;
        busy = 0;
        Fl::add_timeout(0.0, tick, nullptr);
        const Clock::time_point start = Clock::now();
        while (seconds(start) < duration)
            Fl::wait(1e20);
        Fl::remove_timeout(tick, nullptr);
        const double total = seconds(start);
        std::printf("%s %.0f %.2f %.1f %.2f\n", useRepeat ? "repeat_timeout" : "add_timeout",
                    frameSeconds * 1000, frames / total, (total - busy) / frames * 1000,
                    double(ticks) / frames);
    }
    return 0;
}
