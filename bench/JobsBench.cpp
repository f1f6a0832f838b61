// Whole runs of orvane-render writing a PNG sequence of the flap, at --jobs 1, 2, 4, 8 and the
// number of cores, in turns: each run's wall time, the processor time of the renderer and its
// workers, the speedup over one job and how near each run comes to its CPU-time floor; and a
// 1080p PNG sequence beside the same sequence as BMP.
//
// The floor of a run at J jobs is the CPU time of the one-job run spread evenly over the
// processors it can use: (CPU seconds at jobs 1) ÷ min(J, cores). It counts nothing for what
// each worker adds (its own EGL start and first frame) or for waiting on the others; the
// efficiency is that floor ÷ the run's wall time. The driver draws with threads of its own, so
// a one-job run can take more CPU time than wall time and its efficiency exceed 1: the figure
// to read is how it falls as the jobs grow. Beside it, "busy" is the run's own CPU time ÷
// (min(J, cores) × its wall time): how much of the processors it can use it kept at work,
// whether or not that work is more than one job's.

#include "BenchScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {
using namespace bench;

// User and system time of the children this process has waited for, and theirs, in seconds.
double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The job counts of the table: 1, 2, 4, 8 and every core, each once.
std::vector<int> jobCounts(int cores) {
    std::vector<int> jobs = {1, 2, 4, 8, cores};
    std::sort(jobs.begin(), jobs.end());
    jobs.erase(std::unique(jobs.begin(), jobs.end()), jobs.end());
    return jobs;
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// A picture at this size, so that the driver's shaders for it are in the cache, as any
// earlier run would have left them.
void warmShaderCache(int width, int height) {
    runRenderer({"--size", sizeText(width, height), "--png", scratchFolder() + "/warm.png"});
}

// An empty folder of this name, for a run's files.
void emptyFolder(const std::string& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

std::uintmax_t folderBytes(const std::string& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        bytes += entry.file_size();
    return bytes;
}

// Each iteration is one round: a run at every job count, starting each round one count
// further on, so that no count always follows the same one.
void RenderJobs(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const int frames = int(state.range(2));
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<int> jobs = jobCounts(cores);
    const std::string folder = scratchFolder() + "/jobs";
    const auto arguments = [&](int count) {
        return std::vector<std::string>{"--quiet",
                                        "--size",
                                        sizeText(width, height),
                                        "--jobs",
                                        std::to_string(count),
                                        "--animation",
                                        "0:" + std::to_string(frames - 1),
                                        "--png",
                                        folder + "/f.png"};
    };
    warmShaderCache(width, height);

    struct Series {
        std::vector<double> wall, cpu; // seconds, one of each a round
    };
    std::vector<Series> series(jobs.size());
    size_t round = 0;
    for (auto _ : state) {
        double total = 0;
        for (size_t k = 0; k < jobs.size(); ++k) {
            const size_t i = (round + k) % jobs.size();
            emptyFolder(folder); // every run writes new files
            const double cpuBefore = childrenCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            runRenderer(arguments(jobs[i]));
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            reapDescendants(); // the workers, whose time counts, may end after the renderer
            series[i].wall.push_back(wall);
            series[i].cpu.push_back(childrenCpuSeconds() - cpuBefore);
            total += wall;
        }
        state.SetIterationTime(total);
        ++round;
    }
    std::filesystem::remove_all(folder);

    const Series& one = series[0]; // jobs[0] is 1
    const double oneWall = median(one.wall), oneCpu = median(one.cpu);
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Series& s = series[i];
        const std::string j = "j" + std::to_string(jobs[i]) + "_";
        const double wall = median(s.wall);
        std::vector<double> pairs; // the one-job run of each round over this run of it
        for (size_t r = 0; r < s.wall.size(); ++r)
            pairs.push_back(one.wall[r] / s.wall[r]);
        state.counters[j + "wall_s"] = wall;
        state.counters[j + "wall_min"] = *std::min_element(s.wall.begin(), s.wall.end());
        state.counters[j + "wall_max"] = *std::max_element(s.wall.begin(), s.wall.end());
        state.counters[j + "ms_per_frame"] = wall / frames * 1e3;
        state.counters[j + "cpu_s"] = median(s.cpu);
        state.counters[j + "speedup"] = oneWall / wall;
        state.counters[j + "paired_speedup"] = median(pairs);
        state.counters[j + "efficiency"] = oneCpu / std::min(jobs[i], cores) / wall;
        // The run's own CPU time over the processors it can use for its wall time.
        state.counters[j + "busy"] = median(s.cpu) / std::min(jobs[i], cores) / wall;
    }
    state.counters["frames"] = frames;
    state.counters["width"] = width;
    state.counters["height"] = height;
    state.counters["cores"] = cores;
    state.SetLabel(std::to_string(frames) + " PNG frames of the flap at " +
                   sizeText(width, height) + ", Medium");
}
BENCHMARK(RenderJobs)
    ->Args({kWidth, kHeight, 120})
    ->Args({1920, 1080, 60})
    ->ArgNames({"width", "height", "frames"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kSecond);

// A 1080p sequence of the flap as PNG beside the same sequence as BMP: whole runs at one job,
// in turns, each into an empty folder. What the PNG encoding costs a sequence beyond writing
// its pixels as they are.
void PngSequence(benchmark::State& state) {
    const int width = 1920, height = 1080, frames = 40;
    const std::string png = scratchFolder() + "/sequence-png";
    const std::string bmp = scratchFolder() + "/sequence-bmp";
    const auto arguments = [&](const std::string& option, const std::string& path) {
        return std::vector<std::string>{
            "--quiet", "--size",      sizeText(width, height),           "--jobs",
            "1",       "--animation", "0:" + std::to_string(frames - 1), option,
            path};
    };
    warmShaderCache(width, height);
    Paired times;
    for (auto _ : state) {
        emptyFolder(png);
        times.program(state, [&] { runRenderer(arguments("--png", png + "/f.png")); });
        emptyFolder(bmp);
        times.floor([&] { runRenderer(arguments("--bmp", bmp + "/f.bmp")); });
    }
    times.report(state);
    state.counters["bytes"] = double(folderBytes(png));
    state.counters["bmp_bytes"] = double(folderBytes(bmp));
    state.counters["frames"] = frames;
    state.counters["width"] = width;
    state.counters["height"] = height;
    std::filesystem::remove_all(png);
    std::filesystem::remove_all(bmp);
    state.SetLabel(std::to_string(frames) + " frames of the flap at " + sizeText(width, height) +
                   ", Medium, one job (floor: the same as BMP)");
}
BENCHMARK(PngSequence)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
} // namespace
