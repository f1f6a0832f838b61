// One pose of the web page: the creature's composition recorded as the page draws it, in the
// native build and in the page's module (WebAssembly, in node), at the start pose and at a
// frame of the flap; and the module's size, which every page carries.

#include "render/export/SceneGraph.h"
#include "render/web/PagePose.h"
#include "support/ModelerSetup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
void PagePoseNative(benchmark::State& state) {
    ModelerApplication* app = setUpControlsOnly();
    app->WriteControl(control::Animation, double(state.range(0)));
    SceneCatalogue catalogue;
    pageShapeCatalogue(catalogue);
    std::vector<double> record;
    for (auto _ : state) {
        recordPose(catalogue, record);
        benchmark::DoNotOptimize(record.data());
    }
    app->WriteControl(control::Animation, 0);
    state.SetLabel(state.range(0) ? "a frame of the flap" : "the start pose");
}
BENCHMARK(PagePoseNative)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

void PagePoseWebAssembly(benchmark::State& state) {
    if (!std::filesystem::exists(ORVANE_PAGE_MODULE)) {
        state.SkipWithError("no page module in this build (emscripten is missing)");
        return;
    }
    const int poses = 2000;
    const std::string command = "node '" ORVANE_PAGE_POSE_SCRIPT "' '" ORVANE_PAGE_MODULE "' " +
                                std::to_string(poses) + " " + std::to_string(state.range(0));
    for (auto _ : state) {
        std::FILE* pipe = popen(command.c_str(), "r");
        double seconds = 0;
        if (!pipe || std::fscanf(pipe, "SECONDS %lf", &seconds) != 1) {
            if (pipe) pclose(pipe);
            state.SkipWithError("node could not run the page's module");
            return;
        }
        pclose(pipe);
        state.SetIterationTime(seconds);
    }
    state.counters["module bytes"] = double(std::filesystem::file_size(ORVANE_PAGE_MODULE));
    state.SetLabel(state.range(0) ? "a frame of the flap" : "the start pose");
}
BENCHMARK(PagePoseWebAssembly)
    ->Arg(0)
    ->Arg(30)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);
} // namespace
