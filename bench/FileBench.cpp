// The file commands, each beside its floor: the same bytes written with one write and a
// sync (or, for reading, read with one read).

#include "BenchScene.h"

#include "app/Controls.h"
#include "app/Posing.h"
#include "creature/CreatureView.h"
#include "drawing/RayFile.h"
#include "files/Bmp.h"
#include "files/FramePixels.h"
#include "files/PositionFile.h"
#include "support/FileContents.h"

#include <FL/gl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

namespace {
using namespace bench;

// Reads up to the string's capacity, so the caller must reserve the file's size first; a shorter
// reserve cuts the read short. Resizing to the capacity never reallocates. The first call
// zero-fills the string, and later calls find it at full size and do nothing there, so a repeated
// floor is just open, read and close. Afterwards the string's size is its capacity, whatever the
// read returned.
void readWhole(const std::string& path, std::string& into) {
    const int fd = open(path.c_str(), O_RDONLY);
    into.resize(into.capacity());
    const ssize_t n = fd < 0 ? -1 : read(fd, &into[0], into.size());
    if (fd >= 0) close(fd);
    benchmark::DoNotOptimize(n);
}

// "Save Raytracer File" once the name is chosen: the export's drawing pass and its file.
void RayExport(benchmark::State& state) {
    // Argument 0 draws with both switches off, 1 with the fire on.
    const Switches switches = state.range(0) ? Switches::Fire : Switches::Off;
    configure(Medium, Smooth, switches);
    const std::string path = scratchFolder() + "/export.ray", floorPath = path + ".floor";
    Paired times;
    std::string bytes;
    // Program and floor take turns within each iteration, and reading the file back stays outside
    // both timings. The export exists only after the first program run, so the floor's bytes are
    // taken then and reused by later iterations.
    for (auto _ : state) {
        times.program(state, [&] {
            beginRayFile(path.c_str());
            drawFrame();
            endRayFile();
        });
        if (bytes.empty()) bytes = readFile(path);
        times.floor([&] { writeAndSync(floorPath, bytes); });
    }
    times.report(state);
    state.counters["bytes"] = double(bytes.size());
    state.SetLabel(switches == Switches::Fire ? "fire" : "default");
    // These settings belong to the process, not to this benchmark: without the reset, whatever
    // runs next would inherit the fire.
    configure(Medium, Smooth, Switches::Off);
}
// With manual time the library counts only what Paired::program hands it, once per iteration. The
// floor's runs therefore stay out of the reported time and of the one-second minimum, and the
// benchmark takes longer than that on the clock.
BENCHMARK(RayExport)->Arg(0)->Arg(1)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

// Three bytes per pixel from a fixed seed, so every run saves the same picture. The size is
// widened before multiplying: 4096 x 4096 x 3 is 50,331,648 bytes.
std::vector<unsigned char> noise(int width, int height) {
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    std::mt19937 random(5);
    for (unsigned char& c : rgb)
        c = (unsigned char)random();
    return rgb;
}

void SaveBmp(benchmark::State& state) {
    // 0 stands for the view's own size; any other argument is the side of a square.
    const int side = int(state.range(0));
    const int width = side ? side : kWidth, height = side ? side : kHeight;
    const std::vector<unsigned char> rgb = noise(width, height);
    const std::string path = scratchFolder() + "/image.bmp", floorPath = path + ".floor";
    // An untimed save gives the floor its bytes before the loop, and makes every timed save
    // replace an existing file.
    saveBmp(path.c_str(), width, height, rgb.data());
    const std::string bytes = readFile(path);
    Paired times;
    for (auto _ : state) {
        times.program(state, [&] { saveBmp(path.c_str(), width, height, rgb.data()); });
        times.floor([&] { writeAndSync(floorPath, bytes); });
    }
    times.report(state);
    state.counters["bytes"] = double(bytes.size());
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}
BENCHMARK(SaveBmp)->Arg(0)->Arg(4096)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

void LoadBmp(benchmark::State& state) {
    const int side = int(state.range(0));
    const int width = side ? side : kWidth, height = side ? side : kHeight;
    const std::string path = scratchFolder() + "/image.bmp";
    // Written here rather than taken from SaveBmp, which uses the same path, so this benchmark can
    // run alone or at another size.
    saveBmp(path.c_str(), width, height, noise(width, height).data());
    std::string bytes;
    // readWhole reads as much as the capacity allows, so this reserve sets the length of the
    // floor's read.
    bytes.reserve(readFile(path).size());
    Paired times;
    for (auto _ : state) {
        times.program(state, [&] {
            int w = 0, h = 0;
            // The image is released inside the timed work, so the program's time includes freeing
            // it.
            std::unique_ptr<unsigned char[]> image(loadBmp(path.c_str(), &w, &h));
            benchmark::DoNotOptimize(image.get());
        });
        // The read into memory the process has not touched yet, as a loaded image's is:
        // what the page faults of a new buffer add to the floor.
        times.variant("fresh", [&] {
            // Plain new char[] leaves the bytes unset; zeroing them would touch the pages before
            // the read does. As with the program's image, the release is timed too.
            std::unique_ptr<char[]> fresh(new char[bytes.capacity()]);
            const int fd = open(path.c_str(), O_RDONLY);
            benchmark::DoNotOptimize(read(fd, fresh.get(), bytes.capacity()));
            close(fd);
        });
        times.floor([&] { readWhole(path, bytes); });
    }
    times.report(state);
    state.counters["bytes"] = double(bytes.capacity());
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + " (floor: one read)");
}
BENCHMARK(LoadBmp)->Arg(0)->Arg(4096)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

// "Save Bitmap File" once the name is chosen: a fresh frame, read back, saved. Its floor is
// the frame alone, then the same bytes with one write and a sync.
void Snapshot(benchmark::State& state) {
    configure(Medium, Smooth, Switches::Off);
    const std::string path = scratchFolder() + "/snapshot.bmp", floorPath = path + ".floor";
    Paired times;
    std::string bytes;
    for (auto _ : state) {
        times.program(state, [&] {
            drawFrame();
            const std::vector<unsigned char> pixels = readFramePixels(kWidth, kHeight);
            saveBmp(path.c_str(), kWidth, kHeight, pixels.data());
        });
        if (bytes.empty()) bytes = readFile(path);
        times.floor([&] {
            drawFrame();
            // The program's run waits for the drawing when it reads the pixels back. The floor
            // reads nothing back, so it has to wait explicitly, or unfinished drawing would drop
            // out of its time.
            glFinish();
            writeAndSync(floorPath, bytes);
        });
    }
    times.report(state);
    state.SetLabel("Medium, 340x296");
}
BENCHMARK(Snapshot)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

void SavePositionFile(benchmark::State& state) {
    const std::string path = scratchFolder() + "/pose.pos", floorPath = path + ".floor";
    writePositionFile(path.c_str(), positionOf(*view().camera));
    const std::string bytes = readFile(path);
    Paired times;
    for (auto _ : state) {
        // Collecting the position from the camera is timed along with writing it.
        times.program(state, [&] { writePositionFile(path.c_str(), positionOf(*view().camera)); });
        times.floor([&] { writeAndSync(floorPath, bytes); });
    }
    times.report(state);
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(SavePositionFile)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

void OpenPositionFile(benchmark::State& state) {
    const std::string path = scratchFolder() + "/pose.pos";
    writePositionFile(path.c_str(), positionOf(*view().camera));
    std::string bytes;
    bytes.reserve(readFile(path).size());
    Paired times;
    for (auto _ : state) {
        // Times reading the file and applying the result to the camera; the floor covers the read
        // alone. The file was written from this same camera just before the loop.
        times.program(state, [&] {
            Position position;
            readPositionFile(path.c_str(), control::Count, position);
            applyPosition(position, *view().camera);
        });
        times.floor([&] { readWhole(path, bytes); });
    }
    times.report(state);
    state.SetLabel("floor: one read");
}
BENCHMARK(OpenPositionFile)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

// The numbers of a large export, formatted: the part of the export that printf made slow,
// beside printf itself.
void FormatNumbers(benchmark::State& state) {
    // Built once, outside the timed loop, and shared by both arguments, so both format identical
    // numbers. Every fourth one (i = 0, 4, 8...) is exactly zero: 75,000 of the 300,000. The rest
    // lie between -30 and 30 with a float's precision.
    static const std::vector<double> numbers = [] {
        std::vector<double> v;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> entry(-30, 30);
        for (int i = 0; i < 300000; ++i)
            v.push_back(i % 4 ? double(entry(random)) : 0.0);
        return v;
    }();
    char text[kFixedTextLength + 1];
    // One iteration formats the whole list into the same buffer, each number overwriting the last.
    // There is no floor here: the two arguments are compared with each other, on the library's own
    // clock.
    for (auto _ : state) {
        for (const double n : numbers) {
            if (state.range(0))
                benchmark::DoNotOptimize(formatFixed(text, n));
            else
                benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%f", n));
        }
    }
    state.SetLabel(state.range(0) ? "formatFixed" : "snprintf %f");
    // Counts single numbers, 300,000 per iteration, so the reported rate is numbers per second.
    state.SetItemsProcessed(int64_t(state.iterations() * numbers.size()));
}
BENCHMARK(FormatNumbers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
