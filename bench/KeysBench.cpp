// A keyed run of orvane-render beside the same run without keys: 201 frames of the flapping
// cycle, once with "Animation" keyed 0 on frame 0, 100 on frame 100 and 200 on frame 200,
// once from --animation 0:200 and the first key's file as the pose. The keys give every
// frame the same pose as the plain run, so both draw and write the same; what is left is the
// cost of the keys (reading them, an in-between for every number of every frame). The
// program is the real one, started as a person starts it, in turns with its floor.

#include "BenchScene.h"

#include "render/keys/KeyPoses.h"
#include "support/FileContents.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {
using namespace bench;

void KeyedRun(benchmark::State& state) {
    const std::string folder = scratchFolder() + "/keys";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string camera = "0.200000 3.141593 -20.000000 0.000000 0.000000 0.000000 0.000000\n";
    for (const int value : {0, 100, 200})
        writeFile(folder + "/" + std::to_string(value) + ".pos",
                  camera + "3 " + std::to_string(value) + "\n");
    writeFile(folder + "/keys.txt", "0 0.pos\n100 100.pos\n200 200.pos\n");
    const std::vector<std::string> common = {"--quality", "poor", "--quiet"};
    std::vector<std::string> keyed = {"--keys", folder + "/keys.txt", "--png",
                                      folder + "/keyed/f.png"};
    std::vector<std::string> plain = {"--pose", folder + "/0.pos", "--animation",
                                      "0:200",  "--png",           folder + "/plain/f.png"};
    keyed.insert(keyed.end(), common.begin(), common.end());
    plain.insert(plain.end(), common.begin(), common.end());

    Paired times;
    bool ran = true;
    for (auto _ : state) {
        times.program(state, [&] { ran = renderWith(keyed) && ran; });
        times.floor([&] { ran = renderWith(plain) && ran; });
    }
    if (!ran) return state.SkipWithError("orvane-render failed");
    for (int frame = 0; frame <= 200; frame += 1) {
        char name[32];
        std::snprintf(name, sizeof name, "/f-%04d.png", frame);
        if (readFile(folder + "/keyed" + name) != readFile(folder + "/plain" + name))
            return state.SkipWithError("a keyed frame is not the plain run's frame");
    }
    times.report(state);
    state.counters["frames"] = 201;
}
// What the keys add to each frame inside the program: the in-between of all 32 numbers,
// through four keys, smooth.
void KeyInBetweens(benchmark::State& state) {
    std::vector<KeyPose> keys;
    for (int k = 0; k < 4; ++k) {
        KeyPose key{k * 67, {}};
        for (int i = 0; i < kCameraNumbers; ++i)
            key.pose.camera[i] = (k * 7 + i) % 5;
        for (int i = 0; i < control::Count; ++i)
            key.pose.controls[i] = (k * 13 + i * 3) % 11;
        keys.push_back(key);
    }
    const KeyedMotion motion(keys, Interpolation::Smooth);
    for (auto _ : state)
        for (int frame = 0; frame <= 200; ++frame)
            benchmark::DoNotOptimize(motion.at(frame));
    state.counters["us_per_frame"] = benchmark::Counter(
        201 * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(KeyInBetweens)->Unit(benchmark::kMicrosecond);

// A million keys, every one read and every frame's names checked before the run is refused:
// the keys file is the name of the last frame's output. What a key costs on the way to the
// first file (in-betweens aside): some microseconds, where checking each frame's names
// against every key once took minutes.
void MillionKeysChecked(benchmark::State& state) {
    const std::string folder = scratchFolder() + "/many-keys";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    writeFile(folder + "/k.pos", "0 0 -20 0 0 0 0\n9 30\n");
    const int keys = 1000000;
    std::string lines;
    for (int frame = 0; frame < keys; ++frame)
        lines += std::to_string(frame) + " k.pos\n";
    const std::string keysFile = folder + "/f-" + std::to_string(keys - 1) + ".txt";
    writeFile(keysFile, lines);
    const std::vector<std::string> run = {"--keys", keysFile, "--ray", folder + "/f.txt",
                                          "--quiet"};
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool written = renderWith(run);
        const double taken =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(taken);
        seconds += taken;
        if (written) return state.SkipWithError("a run onto its own keys file was written");
    }
    state.counters["us_per_key"] = seconds / double(state.iterations()) / keys * 1e6;
}

BENCHMARK(KeyedRun)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(MillionKeysChecked)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);
} // namespace
