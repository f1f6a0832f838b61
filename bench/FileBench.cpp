// The file commands, each beside its floor: the same bytes written with one write and a sync.

#include "BenchScene.h"

#include "creature/CreatureView.h"
#include "drawing/RayFile.h"
#include "support/FileContents.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {
using namespace bench;

void RayExport(benchmark::State& state) {
    const Switches switches = state.range(0) ? Switches::Fire : Switches::Off;
    configure(Medium, Smooth, switches);
    CreatureView& v = view();
    const std::string path = scratchFolder() + "/export.ray", floorPath = path + ".floor";
    Paired times;
    std::string bytes;
    for (auto _ : state) {
        times.program(state, [&] {
            beginRayFile(path.c_str());
            v.draw();
            endRayFile();
        });
        if (bytes.empty()) bytes = readFile(path);
        times.floor([&] { writeAndSync(floorPath, bytes); });
    }
    times.report(state);
    state.counters["bytes"] = double(bytes.size());
    state.SetLabel(switches == Switches::Fire ? "fire" : "default");
}
BENCHMARK(RayExport)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

namespace {
// The numbers of a fire-scene export, formatted: the part of the export that printf made
// slow, beside printf itself.
std::vector<double> exportNumbers() {
    std::vector<double> numbers;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> entry(-30, 30);
    for (int i = 0; i < 300000; ++i)
        numbers.push_back(i % 4 ? double(entry(random)) : 0.0);
    return numbers;
}

void FormatNumbers(benchmark::State& state) {
    static const std::vector<double> numbers = exportNumbers();
    char text[kFixedTextLength + 1];
    for (auto _ : state) {
        for (const double n : numbers) {
            if (state.range(0))
                benchmark::DoNotOptimize(formatFixed(text, n));
            else
                benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%f", n));
        }
    }
    state.SetLabel(state.range(0) ? "formatFixed" : "snprintf %f");
    state.SetItemsProcessed(state.iterations() * numbers.size());
}
BENCHMARK(FormatNumbers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
