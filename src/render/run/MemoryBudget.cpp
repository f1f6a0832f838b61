#include "render/run/MemoryBudget.h"

#include "render/options/OutputFormat.h"
#include "render/options/RenderOptions.h"
#include "render/run/FrameNames.h"
#include "render/scene/MultisampledFramebuffer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const std::uint64_t kMiB = 1024 * 1024;

// "3.2 GiB", "640 MiB".
std::string sizeText(std::uint64_t bytes) {
    char text[32];
    if (bytes >= 1024 * kMiB)
        std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(1024 * kMiB));
    else
        std::snprintf(text, sizeof text, "%llu MiB",
                      static_cast<unsigned long long>((bytes + kMiB - 1) / kMiB));
    return text;
}

// A "Name: N kB" line of a /proc file, in bytes; 0 if there is none.
std::uint64_t procValue(const char* file, const std::string& name) {
    std::ifstream in(file);
    std::string key;
    std::uint64_t kilobytes = 0;
    while (in >> key) {
        if (key == name + ":" && in >> kilobytes) return kilobytes * 1024;
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

// What the cgroup of this process still allows, or nothing where none limits it.
bool cgroupRoom(std::uint64_t& room) {
    std::ifstream groups("/proc/self/cgroup");
    std::string line, path;
    while (std::getline(groups, line))
        if (line.rfind("0::", 0) == 0) path = line.substr(3);
    if (path.empty()) return false;
    const std::string folder = "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
    std::ifstream maximum(folder + "/memory.max"), current(folder + "/memory.current");
    std::string limit;
    std::uint64_t used = 0;
    if (!(maximum >> limit) || limit == "max" || !(current >> used)) return false;
    const std::uint64_t bytes = std::strtoull(limit.c_str(), nullptr, 10);
    room = bytes > used ? bytes - used : 0;
    return true;
}

// The address space a worker takes before its first picture: the driver, its compiler, and
// for each of its threads (one per processor the process may run on, as the driver counts
// them, unless LP_NUM_THREADS says otherwise, each with a stack and an allocation arena)
// two of its kind's worth. Measured here: some 2.5 GiB with 15 processors, 0.5 GiB with one
// thread; below that the driver fails.
std::uint64_t driverAddressSpace() {
    cpu_set_t allowed;
    long threads = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                       ? CPU_COUNT(&allowed)
                       : sysconf(_SC_NPROCESSORS_ONLN);
    if (const char* asked = std::getenv("LP_NUM_THREADS")) threads = std::atol(asked);
    if (threads < 1) threads = 1;
    return 448 * kMiB + std::uint64_t(threads) * 2 * 72 * kMiB;
}

bool heldInMemory(const std::string& path) {
    struct stat info;
    return path == kStandardOutputName ||
           (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode));
}

std::string runText(const RenderOptions& options, int workers) {
    std::string text =
        "--size " + std::to_string(options.width) + "x" + std::to_string(options.height);
    if (workers > 1) text += " with --jobs " + std::to_string(workers);
    return text;
}
} // namespace

std::uint64_t pictureMemory(const RenderOptions& options) {
    if (!asksFor(options, OutputSource::Picture)) return 0;
    const std::uint64_t pixels = std::uint64_t(options.width) * std::uint64_t(options.height);
    std::uint64_t bytes = pixels * (4 + 4 + 4); // colour, depth, read back
    // Smoothed edges: the frame drawn into multisampled buffers (of at most 4 samples, at
    // twice the width and height for 8 and 16 where the driver gives 4), then into the
    // single-sampled ones that average it down.
    const int samples = options.look.samples;
    if (samples > 1) {
        const std::uint64_t scale = planSamples(samples, kSoftwareMostSamples).scale;
        bytes += pixels * scale * scale * (4 * (4 + 4) + 2 * (4 + 4));
    }
    for (const OutputFormat& format : outputFormats()) {
        const std::string& path = options.pathOf(format.kind);
        if (format.source != OutputSource::Picture || path.empty()) continue;
        // The encoder's row pointers and a few rows of its own, and the file itself where
        // it is held until written (an encoded picture is at most about its raw size).
        bytes +=
            std::uint64_t(options.height) * sizeof(void*) + 4 * 4 * std::uint64_t(options.width);
        if (heldInMemory(outputFileName(options, path, options.shard))) bytes += pixels * 3;
    }
    return bytes;
}

bool picturesFitInMemory(const RenderOptions& options, int workers) {
    const std::uint64_t each = pictureMemory(options);
    if (each == 0) return true;
    const std::uint64_t all = each * std::uint64_t(workers);
    std::uint64_t room = procValue("/proc/meminfo", "MemAvailable");
    const char* limit = "MemAvailable in /proc/meminfo";
    std::uint64_t grouped = 0;
    if (cgroupRoom(grouped) && (room == 0 || grouped < room)) {
        room = grouped;
        limit = "the cgroup's memory.max less its memory.current";
    }
    if (room > 0 && all > room) {
        std::fprintf(stderr,
                     "Error: %s needs about %s of memory for its pictures; the limit is %s "
                     "(%s)\n",
                     runText(options, workers).c_str(), sizeText(all).c_str(),
                     sizeText(room).c_str(), limit);
        return false;
    }
    rlimit space;
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t taken = procValue("/proc/self/status", "VmSize");
        const std::uint64_t need = taken + driverAddressSpace() + each;
        if (need > space.rlim_cur) {
            std::fprintf(stderr,
                         "Error: --size %dx%d needs about %s of address space in each worker "
                         "process; the limit is %s (RLIMIT_AS)\n",
                         options.width, options.height, sizeText(need).c_str(),
                         sizeText(space.rlim_cur).c_str());
            return false;
        }
    }
    return true;
}
