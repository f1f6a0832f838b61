// Whether anything grows from frame to frame: 10 000 frames at Poor detail through every
// style with the switches off, the dodecahedron and the fire, the heap and the resident size
// taken before and after. And one frame for the instruction profile.

#include "BenchScene.h"

#include <FL/gl.h>
#include <valgrind/callgrind.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {
using namespace bench;

double heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd); // in use: small blocks and mapped ones
}

double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE));
}

void frameOf(int i) {
    const ShadeMode styles[] = {Smooth, Flat, Wireframe};
    configure(Poor, styles[i % 3], Switches(i / 3 % 3));
    drawFrame();
    glFinish();
}

void TenThousandFrames(benchmark::State& state) {
    const int frames = int(state.range(0));
    for (int i = 0; i < 90; ++i) // every configuration once, so one-time allocations are made
        frameOf(i);
    for (auto _ : state) {
        const double heapBefore = heapBytes(), residentBefore = residentBytes();
        for (int i = 0; i < frames; ++i)
            frameOf(i);
        state.counters["heap_before"] = heapBefore;
        state.counters["heap_after"] = heapBytes();
        state.counters["rss_before"] = residentBefore;
        state.counters["rss_after"] = residentBytes();
    }
    state.counters["frames"] = frames;
    configure(Medium, Smooth, Switches::Off);
}
BENCHMARK(TenThousandFrames)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

// Under valgrind --tool=callgrind --instr-atstart=no: instructions of exactly one frame,
// after a few frames of warming up (shader compilation belongs to the first frames).
void ProfiledFrame(benchmark::State& state) {
    configure(DetailLevel(state.range(0)), Smooth, Switches(state.range(1)));
    for (int i = 0; i < 3; ++i) {
        drawFrame();
        glFinish();
    }
    for (auto _ : state) {
        CALLGRIND_ZERO_STATS;
        CALLGRIND_START_INSTRUMENTATION;
        drawFrame();
        glFinish();
        CALLGRIND_STOP_INSTRUMENTATION;
        CALLGRIND_DUMP_STATS_AT("one frame");
    }
    state.SetLabel(describe(DetailLevel(state.range(0)), Smooth, Switches(state.range(1))));
    configure(Medium, Smooth, Switches::Off);
}
BENCHMARK(ProfiledFrame)->Args({Medium, 0})->Args({Medium, 2})->Args({Poor, 0})->Iterations(1);
} // namespace
