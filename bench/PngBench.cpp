// A frame's picture as PNG at each compression level, beside the same picture as BMP: what a
// sequence of 1080p frames costs in each format. The picture is a real frame of the creature,
// drawn once in a context of its own size.

#include "BenchScene.h"

#include "creature/CreatureView.h"
#include "files/Bmp.h"
#include "files/FramePixels.h"
#include "files/Png.h"
#include "files/ReplacingFile.h"
#include "render/scene/OffscreenContext.h"
#include "support/FileContents.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
using namespace bench;

const int kFrameWidth = 1920, kFrameHeight = 1080;

const std::vector<unsigned char>& framePicture() {
    static const std::vector<unsigned char> pixels = [] {
        CreatureView& creature = view(); // the benchmarks' own context is made first
        std::unique_ptr<OffscreenContext> big = OffscreenContext::create(kFrameWidth, kFrameHeight);
        if (!big) std::exit(1); // the reason is on stderr already
        creature.drawFrame(kFrameWidth, kFrameHeight, true);
        std::vector<unsigned char> picture = readFramePixels(kFrameWidth, kFrameHeight);
        big.reset(); // no context is current after it
        useBenchContext();
        return picture;
    }();
    return pixels;
}

template <typename Write> void saveWith(const std::string& path, Write write) {
    ReplacingFile file(path.c_str());
    if (!file.stream() || !write(file.stream()) || !file.commit()) std::exit(1);
}

void PngLevel(benchmark::State& state) {
    const int level = int(state.range(0));
    const std::vector<unsigned char>& pixels = framePicture();
    const std::string png = scratchFolder() + "/frame.png", bmp = scratchFolder() + "/frame.bmp";
    Paired times;
    for (auto _ : state) {
        times.program(state, [&] {
            saveWith(png, [&](std::FILE* out) {
                return writePng(out, png.c_str(), kFrameWidth, kFrameHeight, pixels.data(), 3,
                                level);
            });
        });
        times.floor([&] {
            saveWith(bmp, [&](std::FILE* out) {
                return writeBmp(out, kFrameWidth, kFrameHeight, pixels.data());
            });
        });
    }
    times.report(state);
    state.counters["bytes"] = double(readFile(png).size());
    state.counters["bmp_bytes"] = double(readFile(bmp).size());
    state.counters["default_level"] = kPngDefaultLevel;
    state.SetLabel("level " + std::to_string(level) + ", floor: the same picture as BMP");
}
BENCHMARK(PngLevel)->DenseRange(0, 9)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
} // namespace
