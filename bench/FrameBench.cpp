// One full creature frame, drawn the way the "Model" window draws it.

#include "BenchScene.h"

#include "creature/CreatureView.h"

#include <FL/gl.h>

#include <benchmark/benchmark.h>

namespace {
using namespace bench;

void Frame(benchmark::State& state) {
    const DetailLevel detail = DetailLevel(state.range(0));
    const ShadeMode style = ShadeMode(state.range(1));
    const Switches switches = Switches(state.range(2));
    configure(detail, style, switches);
    CreatureView& v = view();
    Paired times;
    for (auto _ : state) {
        times.program(state, [&] {
            v.draw();
            glFinish(); // the frame is done only when the rasteriser is
        });
    }
    times.report(state);
    configure(Medium, Smooth, Switches::Off);
    state.SetLabel(describe(detail, style, switches));
}
BENCHMARK(Frame)
    ->ArgNames({"detail", "style", "switches"})
    ->ArgsProduct({{High, Medium, Low, Poor}, {Smooth, Flat, Wireframe}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
