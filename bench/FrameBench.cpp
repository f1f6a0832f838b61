// One full creature frame, drawn the way the "Model" window draws it, at every detail level
// and with the fire plumes on. Needs an X display (Xvfb will do).

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "app/ModelerWindow.h"
#include "creature/CreatureView.h"
#include "drawing/DrawSettings.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {
ControlSpec controls[control::Count];

ModelerView* openView() {
    buildControlTable(controls);
    ModelerApplication* app = ModelerApplication::Get();
    app->Setup(makeCreatureView, controls, control::Count);
    Fl_Window* window = app->window->modelWindow;
    window->border(0);
    window->position(-2000, -2000); // off-screen: nothing to see, nothing in the way
    window->show();
    app->window->view->show();
    while (!app->window->view->shown())
        Fl::wait(0.01);
    Fl::check();
    app->window->view->make_current();
    return app->window->view;
}

void Frame(benchmark::State& state) {
    static ModelerView* view = openView();
    setDetailLevel(DetailLevel(state.range(0)));
    ModelerApplication::Get()->WriteControl(control::FireSwitch, double(state.range(1)));
    for (auto _ : state) {
        view->draw();
        glFinish(); // the frame is done only when the rasteriser is
    }
    ModelerApplication::Get()->WriteControl(control::FireSwitch, 0);
    state.SetLabel(std::string(state.range(1) ? "fire, " : "") + std::to_string(view->w()) + "x" +
                   std::to_string(view->h()));
}
BENCHMARK(Frame)
    ->ArgNames({"detail", "fire"})
    ->Args({High, 0})
    ->Args({Medium, 0})
    ->Args({Low, 0})
    ->Args({Poor, 0})
    ->Args({Medium, 1})
    ->Args({Poor, 1})
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "FrameBench: skipped, it draws into a window and DISPLAY is not "
                             "set (run it under Xvfb)\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
