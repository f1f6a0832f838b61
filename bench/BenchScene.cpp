#include "BenchScene.h"

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "creature/CreatureView.h"
#include "support/ModelerSetup.h"

#include <cstdlib>
#include <filesystem>

namespace bench {
namespace {
// Off-screen: nothing to see, nothing in the way.
CreatureView* openView() {
    return static_cast<CreatureView*>(showViewOffscreen(setUpModeler()));
}
} // namespace

CreatureView& view() {
    static CreatureView* view = openView();
    return *view;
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

} // namespace bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace bench {
namespace {
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
} // namespace

void setIterationTime(benchmark::State& state, double seconds) {
    state.SetIterationTime(seconds);
}

void Paired::report(benchmark::State& state) const {
    const auto ms = [](double s) { return benchmark::Counter(s * 1e3); };
    state.counters["ms"] = ms(median(program_));
    state.counters["ms_min"] = ms(*std::min_element(program_.begin(), program_.end()));
    state.counters["ms_max"] = ms(*std::max_element(program_.begin(), program_.end()));
    if (floor_.empty()) return;
    state.counters["floor_ms"] = ms(median(floor_));
    state.counters["floor_min"] = ms(*std::min_element(floor_.begin(), floor_.end()));
    state.counters["floor_max"] = ms(*std::max_element(floor_.begin(), floor_.end()));
    state.counters["ratio"] = median(program_) / median(floor_);
}

void writeAndSync(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || fsync(fd) != 0)
        std::abort(); // a floor that did not write is no floor
    close(fd);
}

} // namespace bench
