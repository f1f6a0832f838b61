#include "render/run/MemoryBudget.h"

#include "render/mesh/Processors.h"
#include "render/options/OutputFormat.h"
#include "render/options/RenderOptions.h"
#include "render/run/FrameNames.h"
#include "render/scene/MultisampledFramebuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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

// The driver's threads: one per processor the process may run on, as the driver counts
// them, unless LP_NUM_THREADS says otherwise.
long driverThreads() {
    long threads = long(processorsToRunOn());
    if (const char* asked = std::getenv("LP_NUM_THREADS")) threads = std::atol(asked);
    return threads < 1 ? 1 : threads;
}

// The address space a process that draws takes before its first picture: the driver, its
// compiler, and for each of its threads (each with a stack and an allocation arena) two of
// its kind's worth. Measured here: some 2.5 GiB with 15 processors, 0.5 GiB with one
// thread; below that the driver fails.
std::uint64_t driverAddressSpace() {
    return 448 * kMiB + std::uint64_t(driverThreads()) * 2 * 72 * kMiB;
}

// Its heap (what RLIMIT_DATA counts: the data segment and every private writable mapping,
// the threads' stacks among them). Measured here, with a small picture: one thread drew
// under 100 MiB three runs in five, under 120 every time, three threads under 130 every time
// but under 140 two runs in five; what is below is always enough. Short of it the driver's
// own allocations fail, and it crashes.
std::uint64_t driverHeap() {
    return 112 * kMiB + std::uint64_t(driverThreads()) * 20 * kMiB;
}

// The triangles of one frame at each quality (GLU's shapes do not depend on the pose), as
// the driver was sent them: High, Medium, Low, Poor.
const std::uint64_t kFrameTriangles[] = {1138540, 442792, 158160, 69604};

// A frame's mesh while it is captured, welded and written: measured here, 15 MiB over the
// driver at "Poor Quality", 77 MiB at "High Quality".
std::uint64_t meshMemory(const RenderOptions& options) {
    if (!asksFor(options, OutputSource::Mesh)) return 0;
    return 16 * kMiB + 96 * kFrameTriangles[options.quality];
}

// The scene's shapes, tessellated once, then each frame's node tree and its animation
// samples in memory, the scene file, and the page holding the scene again in Base64:
// measured here about 5 KiB a frame of varied poses.
std::uint64_t sceneMemory(const RenderOptions& options) {
    if (!asksFor(options, OutputSource::Scene)) return 0;
    return 16 * kMiB + 96 * kFrameTriangles[options.quality] +
           std::uint64_t(options.frameCount()) * 8 * 1024;
}

// One process that draws, its need held against the limits of each process.
struct ProcessNeed {
    std::string what;  // "--size 340x296", "--gltf-scene": what the need is for
    const char* where; // "in each worker process"
    std::uint64_t own; // bytes beyond the driver's
};

// False after one line if the process cannot have what it needs under RLIMIT_AS or
// RLIMIT_DATA. Where the driver alone cannot fit, the line says so: its threads are what
// LP_NUM_THREADS lowers.
bool processFits(const ProcessNeed& need) {
    struct Limit {
        int resource;
        const char* name;
        const char* kind;
        const char* taken; // the line of /proc/self/status, which a child starts with
        std::uint64_t driver;
    };
    const Limit limits[] = {
        {RLIMIT_AS, "RLIMIT_AS", "address space", "VmSize", driverAddressSpace()},
        {RLIMIT_DATA, "RLIMIT_DATA", "heap", "VmData", driverHeap()},
    };
    for (const Limit& limit : limits) {
        rlimit space;
        if (getrlimit(limit.resource, &space) != 0 || space.rlim_cur == RLIM_INFINITY) continue;
        const std::uint64_t taken = procValue("/proc/self/status", limit.taken);
        const std::uint64_t driver = taken + limit.driver;
        const std::uint64_t all = driver + need.own;
        if (all <= space.rlim_cur) continue;
        const std::string what = driver > space.rlim_cur ? "the drawing library with its " +
                                                               std::to_string(driverThreads()) +
                                                               " threads (LP_NUM_THREADS)"
                                                         : need.what;
        std::fprintf(stderr, "Error: %s needs about %s of %s %s; the limit is %s (%s)\n",
                     what.c_str(), sizeText(driver > space.rlim_cur ? driver : all).c_str(),
                     limit.kind, need.where, sizeText(space.rlim_cur).c_str(), limit.name);
        return false;
    }
    return true;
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

std::uint64_t firstPictureHeap(const RenderOptions& options) {
    if (!asksFor(options, OutputSource::Picture)) return 0;
    // Measured here: about 220 bytes a triangle (232 in "Wireframe"), held in scenes of at
    // most 36 MiB, of which the driver fills one while it draws the one before: 76 MiB at
    // Medium and High, 35 at Low, 17 at Poor.
    const std::uint64_t binned =
        std::min<std::uint64_t>(232 * kFrameTriangles[options.quality], 76 * kMiB);
    return binned + std::uint64_t(options.width) * std::uint64_t(options.height) * 4;
}

bool runFitsInMemory(const RenderOptions& options, int workers) {
    const std::uint64_t pictures = pictureMemory(options);
    const std::uint64_t meshes = meshMemory(options);
    const std::uint64_t scene = sceneMemory(options);
    const std::uint64_t all = (pictures + meshes) * std::uint64_t(workers) + scene;
    std::uint64_t room = procValue("/proc/meminfo", "MemAvailable");
    const char* limit = "MemAvailable in /proc/meminfo";
    std::uint64_t grouped = 0;
    if (cgroupRoom(grouped) && (room == 0 || grouped < room)) {
        room = grouped;
        limit = "the cgroup's memory.max less its memory.current";
    }
    if (room > 0 && all > room) {
        const std::string what = pictures > 0 ? runText(options, workers)
                                 : meshes > 0 ? std::string("the meshes")
                                              : std::string("the scene");
        std::fprintf(stderr,
                     "Error: %s needs about %s of memory for its %s; the limit is %s (%s)\n",
                     what.c_str(), sizeText(all).c_str(),
                     pictures > 0 ? "pictures"
                     : meshes > 0 ? "meshes"
                                  : "scene",
                     sizeText(room).c_str(), limit);
        return false;
    }
    if (workers > 0) {
        std::string what = pictures > 0 ? "--size " + std::to_string(options.width) + "x" +
                                              std::to_string(options.height)
                                        : std::string();
        for (const OutputFormat& format : outputFormats())
            if (what.empty() && options.writes(format.kind)) what = format.option;
        if (!processFits({what, "in each worker process", pictures + meshes})) return false;
    }
    if (scene > 0)
        return processFits({options.writes(OutputKind::GltfScene) ? "--gltf-scene" : "--html",
                            "in the process that writes the scene", scene});
    return true;
}
