#pragma once

#include "drawing/DrawSettings.h"

#include <string>

class CreatureView;

// The application set up as the program sets it up, its creature view drawing into a GL
// context of the view's size that is current in this process.
namespace bench {

enum class Switches { Off, Dodecahedron, Fire };

CreatureView& view(); // the first call builds the application and the context
void configure(DetailLevel detail, ShadeMode style, Switches switches);
std::string describe(DetailLevel detail, ShadeMode style, Switches switches);

// A folder for the files the benchmarks write, on the same disk as the build tree.
const std::string& scratchFolder();

} // namespace bench

#include <chrono>
#include <vector>

namespace benchmark {
class State;
}

namespace bench {

// Times of a program operation and of its floor, taken in turns within one benchmark so
// that both see the same machine. The benchmark's own time is the program's.
class Paired {
public:
    template <typename Work> void program(benchmark::State& state, Work work);
    template <typename Work> void floor(Work work) { floor_.push_back(seconds(work)); }
    // Medians, ranges and the ratio of the medians, as counters of the benchmark.
    void report(benchmark::State& state) const;

private:
    template <typename Work> static double seconds(Work& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::vector<double> program_, floor_;
};

void setIterationTime(benchmark::State& state, double seconds);

template <typename Work> void Paired::program(benchmark::State& state, Work work) {
    program_.push_back(seconds(work));
    setIterationTime(state, program_.back());
}

// Writes `bytes` to `path` with one write, then syncs and closes: what any file command
// costs at the least.
void writeAndSync(const std::string& path, const std::string& bytes);

} // namespace bench
