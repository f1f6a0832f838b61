// orvane-render's pictures and meshes, each beside its floor: a whole run of the program for
// one picture beside one frame of a run; the mesh exports beside the frame they are taken
// from and the same bytes written with one write and a sync; and the memory a mesh run
// takes beyond a picture run.

#include "BenchScene.h"

#include "creature/CreatureView.h"
#include "drawing/Shapes.h"
#include "files/FramePixels.h"
#include "files/Png.h"
#include "render/export/GltfFile.h"
#include "render/export/ObjFile.h"
#include "render/mesh/Welder.h"
#include "render/scene/FrameCapture.h"
#include "render/scene/HeadlessScene.h"
#include "support/FileContents.h"
#include "support/PrintfObj.h"
#include "viewing/ModelerView.h"

#include <FL/gl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using namespace bench;

// The mesh of the current frame, as the renderer records it.
FrameMesh captureFrame() {
    prepareFrame(*view().camera, kWidth, kHeight, false);
    double camera[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, camera);
    FrameMesh mesh;
    if (!FrameCapture::capture([] { drawFrame(); }, camera, mesh)) std::exit(1);
    return mesh;
}

// The recording alone, as the renderer records a mesh, into a sink that keeps nothing: what
// the driver takes to record the frame's triangles.
void recordFrame() {
    prepareFrame(*view().camera, kWidth, kHeight, false);
    struct Nothing : CornerSink {
        void start() override {}
        void add(const RecordedCorner* corners, size_t) override {
            benchmark::DoNotOptimize(corners);
        }
    } nothing;
    FrameCapture capture;
    if (!capture.record([] { drawFrame(); }, nothing)) std::exit(1);
}

// One picture from the start of a process to its file (a PNG of the default pose, Medium),
// beside a frame of a run: the same picture drawn, read back and saved in a process whose
// context is running. "cold": the program with no shader cache (the driver compiles its
// shaders again), where the program's own runs use the cache that the first one filled;
// "start": a run that writes the ray file only, which starts the process and the driver and
// makes the context but draws nothing.
void SinglePicture(benchmark::State& state) {
    configure(Medium, Smooth, Switches::Off);
    const std::string path = scratchFolder() + "/single.png", ray = scratchFolder() + "/single.ray";
    Paired times;
    runRenderer({"--png", path}); // fills the shader cache, as any earlier run would have
    for (auto _ : state) {
        times.program(state, [&] { runRenderer({"--png", path}); });
        times.variant("cold", [&] { runRenderer({"--png", path}, true); });
        times.variant("start", [&] { runRenderer({"--ray", ray}); });
        times.floor([&] {
            drawFrame();
            const std::vector<unsigned char> pixels = readFramePixels(kWidth, kHeight);
            savePng(path.c_str(), kWidth, kHeight, pixels.data());
        });
    }
    times.report(state);
    state.SetLabel("Medium, 340x296 (floor: a frame of a run)");
}
BENCHMARK(SinglePicture)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

// The glb of a High frame: recorded from the frame, built and written. Its floor is the frame
// it is recorded from, then the file's bytes with one write and a sync; "frame" is that
// frame alone, "capture" the recording and the mesh's build, "record" the recording alone
// (what the driver takes, which no build can go below), "png" the single High PNG of the
// same run.
void GltfExport(benchmark::State& state) {
    configure(High, Smooth, Switches::Off);
    const std::string path = scratchFolder() + "/mesh.glb", floorPath = path + ".floor";
    saveGltf(path.c_str(), captureFrame(), "mesh");
    const std::string bytes = readFile(path);
    const std::string png = scratchFolder() + "/mesh.png";
    Paired times;
    for (auto _ : state) {
        times.program(state, [&] { saveGltf(path.c_str(), captureFrame(), "mesh"); });
        times.variant("frame", [&] {
            drawFrame();
            glFinish();
        });
        times.variant("capture", [&] { benchmark::DoNotOptimize(captureFrame().pieces.data()); });
        times.variant("record", [&] { recordFrame(); });
        times.variant("png", [&] {
            drawFrame();
            const std::vector<unsigned char> pixels = readFramePixels(kWidth, kHeight);
            savePng(png.c_str(), kWidth, kHeight, pixels.data());
        });
        times.floor([&] {
            drawFrame();
            glFinish();
            writeAndSync(floorPath, bytes);
        });
    }
    times.report(state);
    state.counters["bytes"] = double(bytes.size());
    state.SetLabel("High, default pose");
    configure(Medium, Smooth, Switches::Off);
}
BENCHMARK(GltfExport)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

// The OBJ and MTL text of a mesh once recorded, beside the same bytes written with one write
// and a sync each; "printf" is the same text made number by number with printf, "memory"
// the export into a file system in memory (/dev/shm).
void ObjExport(benchmark::State& state) {
    const DetailLevel detail = DetailLevel(state.range(0));
    configure(detail, Smooth, Switches::Off);
    const FrameMesh mesh = captureFrame();
    const std::string path = scratchFolder() + "/mesh.obj", floorPath = path + ".floor";
    saveObj(path.c_str(), mesh, "mesh");
    const std::string obj = readFile(path), mtl = readFile(mtlPathFor(path));
    // The same export into a file system in memory, where the disk takes no part.
    const std::string inMemory = "/dev/shm/orvane-bench-" + std::to_string(getpid()) + ".obj";
    Paired times;
    for (auto _ : state) {
        times.program(state, [&] { saveObj(path.c_str(), mesh, "mesh"); });
        times.variant("memory", [&] { saveObj(inMemory.c_str(), mesh, "mesh"); });
        times.variant("printf", [&] {
            std::string materials;
            const std::string text = printfObj(mesh, "mesh", "mesh.mtl", materials);
            writeAndSync(floorPath, text);
            writeAndSync(floorPath + ".mtl", materials);
        });
        times.floor([&] {
            writeAndSync(floorPath, obj);
            writeAndSync(floorPath + ".mtl", mtl);
        });
    }
    times.report(state);
    std::remove(inMemory.c_str());
    std::remove(mtlPathFor(inMemory).c_str());
    state.counters["bytes"] = double(obj.size() + mtl.size());
    state.SetLabel(detail == High ? "High" : "Medium");
    configure(Medium, Smooth, Switches::Off);
}
BENCHMARK(ObjExport)->Arg(High)->Arg(Medium)->UseManualTime()->MinTime(2.0)->Unit(
    benchmark::kMillisecond);

// The greatest resident size of a High glb run of the program beyond that of a High PNG run,
// against the glb's size: what building and writing the mesh holds at its peak.
void MeshMemory(benchmark::State& state) {
    const std::string glb = scratchFolder() + "/memory.glb", png = scratchFolder() + "/memory.png";
    std::vector<double> above;
    double picture = 0;
    for (auto _ : state) {
        picture = runRenderer({"--quality", "high", "--png", png}, false, true);
        above.push_back(runRenderer({"--quality", "high", "--gltf", glb}, false, true) - picture);
    }
    std::sort(above.begin(), above.end());
    const double bytes = double(readFile(glb).size());
    state.counters["picture_mb"] = picture / 1e6;
    state.counters["above_mb"] = above[above.size() / 2] / 1e6;
    state.counters["file_mb"] = bytes / 1e6;
    state.counters["ratio"] = above[above.size() / 2] / bytes;
    state.SetLabel("High glb run beyond a High PNG run, per byte of the file");
}
BENCHMARK(MeshMemory)->Iterations(5)->Unit(benchmark::kMillisecond);

// The welder alone, on the corners of a High frame recorded once and kept in memory: the
// mesh welded from them, beside a pass over the same corners that takes each one back to
// model space and does nothing more (the reading and the camera's arithmetic, which any
// build needs).
void WeldHighFrame(benchmark::State& state) {
    configure(High, Smooth, Switches::Off);
    prepareFrame(*view().camera, kWidth, kHeight, false);
    double camera[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, camera);
    struct Keep : CornerSink {
        std::vector<RecordedCorner> corners;
        void start() override { corners.clear(); }
        void add(const RecordedCorner* c, size_t triangles) override {
            corners.insert(corners.end(), c, c + 3 * triangles);
        }
    } kept;
    FrameCapture capture;
    if (!capture.record([] { drawFrame(); }, kept)) std::exit(1);
    const size_t triangles = kept.corners.size() / 3;
    Paired times;
    for (auto _ : state) {
        times.program(state, [&] {
            FrameMesh mesh;
            Welder welder(camera, mesh);
            for (size_t t = 0; t < triangles; t += FrameCapture::kChunkTriangles)
                welder.add(&kept.corners[3 * t],
                           std::min(FrameCapture::kChunkTriangles, triangles - t));
            welder.finish();
            benchmark::DoNotOptimize(mesh.pieces.data());
        });
        times.floor([&] {
            const EyeToModel toModel(camera);
            float sum = 0;
            for (const RecordedCorner& corner : kept.corners) {
                float p[3];
                toModel.position(corner.eyePosition, p);
                sum += p[0] + p[1] + p[2];
            }
            benchmark::DoNotOptimize(sum);
        });
    }
    times.report(state);
    state.counters["triangles"] = double(triangles);
    state.SetLabel("High, default pose, chunks as recorded (floor: the corners to model space)");
    configure(Medium, Smooth, Switches::Off);
}
BENCHMARK(WeldHighFrame)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

// A run of the flap with --fit beside the same run without it, at one job and at the
// machine's cores: every fourth frame of its 201, 340 x 296, PNG.
void FitRun(benchmark::State& state) {
    const std::string jobs = std::to_string(
        state.range(0) ? state.range(0) : std::max(1u, std::thread::hardware_concurrency()));
    const std::string folder = scratchFolder() + "/fit-" + jobs;
    std::filesystem::create_directories(folder);
    auto run = [&](bool fit) {
        std::vector<std::string> args = {
            "--quiet", "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
            "--jobs",  jobs,     "--animation",
            "0:200:4", "--png",  folder + "/f.png"};
        if (fit) args.push_back("--fit");
        runRenderer(args);
    };
    Paired times;
    for (auto _ : state) {
        times.program(state, [&] { run(true); });
        times.floor([&] { run(false); });
    }
    times.report(state);
    state.SetLabel("the flap, 51 frames, --jobs " + jobs + " (floor: the run without --fit)");
}
BENCHMARK(FitRun)->Arg(1)->Arg(0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The flap's 201 frames beside its first cycle's 100 (frames 0 to 99), one job, 340 x 296,
// PNG: frame k + 100 is frame k, written from it.
void FlapCycles(benchmark::State& state) {
    const std::string folder = scratchFolder() + "/cycles";
    std::filesystem::create_directories(folder);
    auto run = [&](const char* range) {
        runRenderer({"--quiet", "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                     "--jobs", "1", "--animation", range, "--png", folder + "/f.png"});
    };
    Paired times;
    for (auto _ : state) {
        times.program(state, [&] { run("0:200"); });
        times.floor([&] { run("0:99"); });
    }
    times.report(state);
    state.SetLabel("the flap, 201 frames (floor: its first 100)");
}
BENCHMARK(FlapCycles)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
