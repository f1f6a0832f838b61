// The whole flap (--animation 0:200) as one scene (--gltf-scene) beside its 201 PNG frames
// with one job: orvane-render itself, as a person runs it.

#include "BenchScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef ORVANE_RENDER_PATH
#error "ORVANE_RENDER_PATH must name the orvane-render to run"
#endif

namespace {
// Argument 0 exports the one scene and 1 the PNG frames, each iteration being a whole run of the
// program.
void FlapExport(benchmark::State& state) {
    const bool scene = state.range(0) == 0;
    const std::string folder = bench::scratchFolder() + "/flap";
    // The single quotes keep the shell from splitting a path at its spaces.
    const std::string command =
        std::string("'") + ORVANE_RENDER_PATH + "' --quiet --animation 0:200 --jobs 1 " +
        (scene ? "--gltf-scene '" + folder + "/flap.glb'" : "--png '" + folder + "/fly.png'");
    for (auto _ : state) {
        // Emptied before the clock starts, so that a run neither replaces earlier files nor is
        // charged for deleting them.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("orvane-render failed");
        // std::system waits for the command, so this time includes starting the shell and the
        // program.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::filesystem::remove_all(folder);
    state.SetLabel(scene ? "one scene" : "201 PNG frames");
}
BENCHMARK(FlapExport)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);
} // namespace
