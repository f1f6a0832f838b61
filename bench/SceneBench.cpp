// The whole flap (--animation 0:200) as one scene (--gltf-scene) beside its 201 PNG frames
// with one job: orvane-render itself, as a person runs it. And the scene's writing with the
// run's camera and lights beside the same scene without them.

#include "BenchScene.h"

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "creature/CreatureView.h"
#include "render/export/GltfScene.h"
#include "render/export/SceneGraph.h"
#include "render/run/SceneFile.h"
#include "render/scene/FrameCapture.h"
#include "viewing/OrbitCamera.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef ORVANE_RENDER_PATH
#error "ORVANE_RENDER_PATH must name the orvane-render to run"
#endif

namespace {
void FlapExport(benchmark::State& state) {
    const bool scene = state.range(0) == 0;
    const std::string folder = bench::scratchFolder() + "/flap";
    const std::string command =
        std::string("'") + ORVANE_RENDER_PATH + "' --quiet --animation 0:200 --jobs 1 " +
        (scene ? "--gltf-scene '" + folder + "/flap.glb'" : "--png '" + folder + "/fly.png'");
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("orvane-render failed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::filesystem::remove_all(folder);
    state.SetLabel(scene ? "one scene" : "201 PNG frames");
}
BENCHMARK(FlapExport)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

// The flap's 201 frames with the camera turning round the creature, recorded once; then the
// scene's bytes with that camera and the two lights (the program) and without them (the
// floor: the scene as it was before it held the view), in turns.
void SceneCameraAndLights(benchmark::State& state) {
    bench::configure(Medium, Smooth, bench::Switches::Off);
    CreatureView& view = bench::view();
    OrbitCamera& orbit = *view.camera;
    SceneCatalogue catalogue;
    SceneTimeline timeline;
    SceneCamera camera;
    camera.aspectRatio = double(bench::kWidth) / bench::kHeight;
    const float azimuth = orbit.getAzimuth();
    for (int frame = 0; frame <= 200; ++frame) {
        ModelerApplication::Get()->WriteControl(control::Animation, frame);
        orbit.setAzimuth(azimuth + 0.02f * float(frame));
        orbit.updateEye();
        recordSceneFrame([] { bench::drawFrame(); }, catalogue, timeline);
        camera.eyes.push_back({{orbit.position.x, orbit.position.y, orbit.position.z},
                               {orbit.lookAt.x, orbit.lookAt.y, orbit.lookAt.z},
                               {orbit.upVector.x, orbit.upVector.y, orbit.upVector.z}});
    }
    ModelerApplication::Get()->WriteControl(control::Animation, 0);
    orbit.setAzimuth(azimuth);
    std::vector<FrameMesh> shapes;
    if (!tessellateShapes(catalogue, shapes)) state.SkipWithError("no shapes");
    bench::useBenchContext();
    bench::Paired paired;
    std::string with, without;
    for (auto _ : state) {
        paired.program(state, [&] {
            gltfSceneBytes("flap.glb", timeline, catalogue, shapes, camera, "flap", 40, with);
        });
        paired.floor([&] {
            gltfSceneBytes("flap.glb", timeline, catalogue, shapes, SceneCamera(), "flap", 40,
                           without);
        });
    }
    paired.report(state);
    state.counters["bytes"] = double(with.size());
    state.counters["floor_bytes"] = double(without.size());
}
BENCHMARK(SceneCameraAndLights)->UseManualTime()->Iterations(41)->Unit(benchmark::kMillisecond);
} // namespace
