#include "BenchScene.h"

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "creature/CreatureView.h"
#include "render/scene/HeadlessScene.h"
#include "render/scene/OffscreenContext.h"
#include "support/FileContents.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ORVANE_RENDER_PATH
#error "ORVANE_RENDER_PATH must name the orvane-render to run"
#endif

namespace bench {
namespace {
// The renderer's own scene: the program's controls and the creature's view, in a context
// readied as the renderer readies its own.
struct Scene {
    Scene() : context(OffscreenContext::create(kWidth, kHeight)) {
        if (!context) std::exit(1); // the reason is on stderr already
        headless.startContext(kWidth, kHeight);
    }
    HeadlessScene headless;
    std::unique_ptr<OffscreenContext> context;
};

Scene& scene() {
    static Scene* scene = new Scene(); // kept to the end: the context outlives every frame
    return *scene;
}

// The series' median, least and greatest time under these names, in milliseconds.
void putTimes(benchmark::State& state, const std::vector<double>& times, const std::string& ms,
              const std::string& least, const std::string& greatest) {
    state.counters[ms] = median(times) * 1e3;
    state.counters[least] = *std::min_element(times.begin(), times.end()) * 1e3;
    state.counters[greatest] = *std::max_element(times.begin(), times.end()) * 1e3;
}
} // namespace

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

CreatureView& view() {
    return scene().headless.view();
}

void drawFrame() {
    view().drawFrame(kWidth, kHeight, false);
}

void useBenchContext() {
    if (!scene().context->makeCurrent()) std::exit(1); // the reason is on stderr already
}

void configure(DetailLevel detail, ShadeMode style, Switches switches) {
    view();
    setDetailLevel(detail);
    setShadeMode(style);
    ModelerApplication* app = ModelerApplication::Get();
    app->WriteControl(control::DodecahedronSwitch, switches == Switches::Dodecahedron);
    app->WriteControl(control::FireSwitch, switches == Switches::Fire);
}

std::string describe(DetailLevel detail, ShadeMode style, Switches switches) {
    static const char* const details[] = {"High", "Medium", "Low", "Poor"};
    const char* styleName = style == Smooth ? "Normal" : style == Flat ? "Flat" : "Wireframe";
    const char* switchName = switches == Switches::Off            ? "off"
                             : switches == Switches::Dodecahedron ? "dodecahedron"
                                                                  : "fire";
    return std::string(details[detail]) + "/" + styleName + "/" + switchName;
}

const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* set = std::getenv("ORVANE_BENCH_SCRATCH");
        std::string path = set ? set : "bench-scratch";
        std::filesystem::create_directories(path);
        return std::filesystem::absolute(path).string();
    }();
    return folder;
}

void Paired::setIterationTime(benchmark::State& state, double seconds) {
    state.SetIterationTime(seconds);
}

void Paired::report(benchmark::State& state) const {
    if (program_.empty()) return;
    putTimes(state, program_, "ms", "ms_min", "ms_max");
    if (floor_.empty()) return;
    putTimes(state, floor_, "floor_ms", "floor_min", "floor_max");
    state.counters["ratio"] = median(program_) / median(floor_);
    // Each program run beside the floor run next to it: on a machine that other work loads
    // in waves, the median of these ratios is steadier than the ratio of the medians.
    std::vector<double> pairs;
    for (size_t i = 0; i < program_.size() && i < floor_.size(); ++i)
        pairs.push_back(program_[i] / floor_[i]);
    state.counters["paired_ratio"] = median(pairs);
    for (const Series& series : variants_)
        putTimes(state, series.times, series.name + "_ms", series.name + "_min",
                 series.name + "_max");
}

bool renderWith(const std::vector<std::string>& arguments, bool coldShaderCache, double* peak) {
    // The greatest resident size goes through GNU time, which forks the renderer from its own
    // small image: a process made by posix_spawn starts its count from this one's (the
    // kernel keeps the largest size of the image a process replaced, which is this one's).
    const std::string peakFile = scratchFolder() + "/peak.txt";
    std::vector<const char*> argv;
    if (peak) argv = {"/usr/bin/time", "-f", "%M", "-o", peakFile.c_str()};
    argv.push_back(ORVANE_RENDER_PATH);
    for (const std::string& a : arguments)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::vector<const char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    if (coldShaderCache) env.push_back("MESA_SHADER_CACHE_DISABLE=true");
    env.push_back(nullptr);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // posix_spawn, not fork: a fork copies the page tables of this process, which holds the
    // floors of every benchmark before, and that took tens of milliseconds a run.
    pid_t child = 0;
    int status = 0;
    const bool ran = posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()),
                                 const_cast<char**>(env.data())) == 0 &&
                     waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                     WEXITSTATUS(status) == 0;
    // The renderer's own size and that of the processes it reaped, and then of those it left.
    if (peak) *peak = std::max(std::atof(readFile(peakFile).c_str()) * 1024, reapDescendants());
    return ran;
}

double reapDescendants() {
    double peak = 0;
    rusage usage{};
    pid_t got;
    while ((got = wait4(-1, nullptr, 0, &usage)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) peak = std::max(peak, double(usage.ru_maxrss) * 1024);
    return peak;
}

double runRenderer(const std::vector<std::string>& arguments, bool coldShaderCache, bool peak) {
    double bytes = 0;
    if (!renderWith(arguments, coldShaderCache, peak ? &bytes : nullptr)) {
        std::fprintf(stderr, "orvane-bench: %s failed\n", ORVANE_RENDER_PATH);
        std::exit(1);
    }
    return bytes;
}

void writeAndSync(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written =
        fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    if (!written) {
        std::fprintf(stderr, "orvane-bench: couldn't write %s\n", path.c_str());
        std::exit(1); // a floor that did not write is no floor
    }
}

} // namespace bench
