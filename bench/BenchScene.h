#pragma once

#include "app/ModelerWindow.h"
#include "drawing/DrawSettings.h"

#include <chrono>
#include <string>
#include <vector>

class CreatureView;
namespace benchmark {
class State;
}

namespace bench {

// The size of the "Model" window's view: every frame here has it.
const int kWidth = kStartViewWidth, kHeight = kStartViewHeight;

// The creature view with the program's controls, drawing into an offscreen Mesa context of
// the view's size (EGL surfaceless, no display needed) that is current in this process.
// The first call builds them.
CreatureView& view();
// One frame exactly as the view's draw() makes it, into the current context.
void drawFrame();
// Makes the benchmarks' context current again, after one of their own was.
void useBenchContext();

enum class Switches { Off, Dodecahedron, Fire };
void configure(DetailLevel detail, ShadeMode style, Switches switches);
std::string describe(DetailLevel detail, ShadeMode style, Switches switches);

// A folder for the files the benchmarks write, on the disk of the working folder
// (ORVANE_BENCH_SCRATCH names another).
const std::string& scratchFolder();

// Waits for every process the renderer left; the greatest resident size any of them (and
// their children) reached, in bytes.
double reapDescendants();

// Times of a program operation and of its floor, taken in turns within one benchmark so
// that both see the same machine. The benchmark's own time is the program's.
class Paired {
public:
    template <typename Work> void program(benchmark::State& state, Work work) {
        program_.push_back(seconds(work));
        setIterationTime(state, program_.back());
    }
    template <typename Work> void floor(Work work) { floor_.push_back(seconds(work)); }
    // Another way to the same result, between the two: `name` prefixes its counters.
    template <typename Work> void variant(const std::string& name, Work work) {
        for (Series& series : variants_)
            if (series.name == name) return series.times.push_back(seconds(work));
        variants_.push_back({name, {seconds(work)}});
    }
    // Medians, ranges and the ratio of the medians, as counters of the benchmark. These
    // names, with the benchmarks' own counters below, are what bench/report.py reads:
    //   ms, ms_min, ms_max                 the program's series, milliseconds
    //   floor_ms, floor_min, floor_max     the floor's
    //   NAME_ms, NAME_min, NAME_max        a variant's ("batched", "immediate")
    //   ratio, paired_ratio                program ÷ floor: of the medians; median of pairs
    //   triangles, lines, batches          FrameBench: what one frame sends
    //   bytes                              FileBench, PngLevel, the mesh exports: file size;
    //                                      PngSequence: the sequence's
    //   bmp_bytes, default_level           PngLevel: the BMP's size; the renderer's level
    //   bmp_bytes, frames, width, height   PngSequence: the BMP sequence's size; the run
    //   frames, rss_before, rss_after, heap_before, heap_after   LongRunBench: growth
    //   picture_mb, above_mb, file_mb      MeshMemory: peak resident sizes, the glb's size
    //   frames, width, height, cores       RenderJobs: the run, and this machine's cores
    //   jJ_wall_s, jJ_wall_min, jJ_wall_max, jJ_ms_per_frame, jJ_cpu_s, jJ_speedup,
    //   jJ_paired_speedup, jJ_efficiency, jJ_busy   RenderJobs: each --jobs J (JobsBench.cpp)
    void report(benchmark::State& state) const;

private:
    template <typename Work> static double seconds(Work& work) {
        reapDescendants(); // an earlier run's workers, still tearing down, are no one's cost
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    static void setIterationTime(benchmark::State& state, double seconds);
    struct Series {
        std::string name;
        std::vector<double> times;
    };
    std::vector<double> program_, floor_;
    std::vector<Series> variants_;
};

// The median of the series.
double median(std::vector<double> times);

// Runs the orvane-render built beside this program with these arguments and waits for it;
// true if it ended with status 0. "coldShaderCache": with no shader cache (the driver
// compiles its shaders again). With `peak`, it is set to the greatest resident size the
// renderer or any of its processes reached, in bytes (through GNU time).
//
// The renderer does not wait for its workers' teardown: they may end after it. This process
// takes them on as its own children when they outlive it (a subreaper), so that their
// processor time and memory are counted; reapDescendants() waits for them. Nothing else
// here has a child that runs on between the benchmarks' steps, so the wait is for those.
bool renderWith(const std::vector<std::string>& arguments, bool coldShaderCache = false,
                double* peak = nullptr);
// The same as renderWith, but it exits the benchmark if the run failed; with `peak`, it
// returns that greatest resident size.
double runRenderer(const std::vector<std::string>& arguments, bool coldShaderCache = false,
                   bool peak = false);

// Writes `bytes` to `path` with one write, then syncs and closes: what any command that
// saves those bytes costs at the least.
void writeAndSync(const std::string& path, const std::string& bytes);

} // namespace bench
