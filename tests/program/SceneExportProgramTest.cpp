// orvane-render's scene of a whole run (--gltf-scene), as a person runs it: what the Khronos
// validator says of it, what a reader of the file sees at each frame's time against the
// mesh export of that frame, the names of its parts, and every refusal.

#include "program/harness/Process.h"
#include "program/harness/Renderer.h"
#include "support/FileContents.h"
#include "support/PngPixels.h"
#include "support/SceneFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Corners to a hundred-thousandth of the model's size: float precision, many steps deep.
const double kTolerance = 1e-5;

class SceneExport : public RendererTest {
protected:
    std::vector<MeshTriangle> meshOf(const std::string& name) {
        std::vector<MeshTriangle> triangles;
        std::string error;
        EXPECT_TRUE(readGlb(file(name), triangles, error)) << name << ": " << error;
        return triangles;
    }
    std::vector<MeshTriangle> sceneAt(const std::string& name, float seconds) {
        std::vector<MeshTriangle> triangles;
        std::string error;
        EXPECT_TRUE(readGlbScene(file(name), seconds, triangles, error)) << name << ": " << error;
        return triangles;
    }
    void expectFlawless(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(file(name));
        const GltfReport report = validateGltf(paths);
        ASSERT_TRUE(report.ran) << report.text;
        EXPECT_EQ(report.errors + report.warnings + report.infos + report.hints, 0) << report.text;
    }
};

// The built-in flap as one animated scene: at each frame's time it shows that frame's mesh,
// it holds one sample per frame at 40 a second, and all of it takes less room than the mesh
// of one of its frames.
TEST_F(SceneExport, FlapShowsEachFrameAtItsTimeInLessRoomThanOneFrame) {
    renderSilently({"--animation", "0:200", "--gltf-scene", "flap.glb"});
    EXPECT_EQ(entriesUnder(work.path()), std::vector<std::string>{"flap.glb"});
    expectFlawless({"flap.glb"});

    for (const int value : {0, 1, 49, 50, 137, 200}) {
        SCOPED_TRACE("\"Animation\" " + std::to_string(value));
        renderSilently({"--set", "Animation=" + std::to_string(value), "--gltf", "frame.glb"});
        const std::vector<MeshTriangle> frame = meshOf("frame.glb");
        EXPECT_GT(frame.size(), 400000u);
        EXPECT_EQ(meshDifference(frame, sceneAt("flap.glb", float(value / 40.0)), kTolerance), "");
        if (value == 0) {
            EXPECT_LT(fs::file_size(file("flap.glb")), fs::file_size(file("frame.glb")));
        }
    }

    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string error, warning;
    ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, file("flap.glb"))) << error;
    ASSERT_EQ(model.animations.size(), 1u);
    const tinygltf::Animation& animation = model.animations[0];
    EXPECT_EQ(animation.name, "flap");
    ASSERT_FALSE(animation.channels.empty());
    const tinygltf::Accessor& times = model.accessors[animation.samplers[0].input];
    EXPECT_EQ(times.count, 201u);
    EXPECT_FLOAT_EQ(float(times.maxValues[0]), 5.0f);
    std::vector<std::string> moved;
    for (const tinygltf::AnimationChannel& channel : animation.channels) {
        EXPECT_EQ(animation.samplers[channel.sampler].interpolation, "LINEAR");
        moved.push_back(model.nodes[channel.target_node].name);
    }
    // What the flap moves: the wings, the neck's bend, the swing of the tail (and the legs,
    // from the start pose of frame 0 into the animation's); not what only rides along.
    for (const char* part : {"arm", "neck segment", "tail segment", "thigh"})
        EXPECT_NE(std::find(moved.begin(), moved.end(), part), moved.end()) << part;
    for (const char* part : {"chest", "left eye", "toe", "finger bone"})
        EXPECT_EQ(std::find(moved.begin(), moved.end(), part), moved.end()) << part;
}

// A sequence in-betweened from key poses: at each frame's time the scene shows the mesh of
// that frame, which its position file (--pos) gives back on its own.
TEST_F(SceneExport, KeyedSequenceShowsEachInBetweenAtItsTime) {
    fs::copy(std::string(ORVANE_TESTS_DIR) + "/../data/walk", file("walk"));
    renderSilently({"--keys", "walk/keys.txt", "--quality", "poor", "--gltf-scene", "walk.glb",
                    "--pos", "poses/walk.pos"});
    expectFlawless({"walk.glb"});
    for (const int frame : {0, 7, 30}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        char pose[32];
        std::snprintf(pose, sizeof pose, "poses/walk-%04d.pos", frame);
        renderSilently({"--pose", pose, "--quality", "poor", "--gltf", "frame.glb"});
        EXPECT_EQ(meshDifference(meshOf("frame.glb"), sceneAt("walk.glb", float(frame / 40.0)),
                                 kTolerance),
                  "");
    }
}

// The camera a frame's position file holds, as the modeler places its eye: the eye, the
// unit direction to the look-at point and the screen's up.
struct FrameEye {
    double eye[3], forward[3], up[3], dolly;
};

FrameEye eyeOfPositionFile(const std::string& path) {
    const std::string text = readFile(path);
    double e = 0, a = 0, d = 0, twist = 0, at[3] = {0, 0, 0};
    EXPECT_EQ(std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf %lf", &e, &a, &d, &twist, &at[0],
                          &at[1], &at[2]),
              7)
        << path;
    FrameEye view;
    view.dolly = d;
    const double offset[3] = {std::sin(a) * std::cos(e) * d, -std::sin(e) * d,
                              std::cos(a) * std::cos(e) * d};
    const double turned = std::fmod(float(e), 6.2831855f);
    const double upY = turned > 1.5707964 && turned < 4.712389 ? -1 : 1;
    double length = 0;
    for (int k = 0; k < 3; ++k) {
        view.eye[k] = at[k] + offset[k];
        length += offset[k] * offset[k];
    }
    for (int k = 0; k < 3; ++k)
        view.forward[k] = -offset[k] / std::sqrt(length);
    // The look-at matrix's up: the up vector made square to the direction.
    double up[3] = {0, upY, 0}, along = upY * view.forward[1], upLength = 0;
    for (int k = 0; k < 3; ++k) {
        up[k] -= along * view.forward[k];
        upLength += up[k] * up[k];
    }
    for (int k = 0; k < 3; ++k)
        view.up[k] = up[k] / std::sqrt(upLength);
    return view;
}

double farthest(const double* a, const double* b) {
    double most = 0;
    for (int k = 0; k < 3; ++k)
        most = std::max(most, std::fabs(a[k] - b[k]));
    return most;
}

// At each frame's time the scene's camera looks from that frame's eye, as the frame's own
// position file (--pos) places it, in its direction, up as the modeler's up (which flips over
// a pole), through the view's lens; the two lights shine as the view's. For keys that turn
// the camera round the creature (at the walk's own 24 frames a second), --camera (from past
// the pole) and --fit.
TEST_F(SceneExport, TheCameraFollowsEachFramesCameraAndTheLightsShineAsTheViews) {
    fs::copy(std::string(ORVANE_TESTS_DIR) + "/../data/walk", file("walk"));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        double framesPerSecond;
        double aspectRatio;
    };
    const Case cases[] = {
        {"keys", {"--keys", "walk/keys.txt", "--fps", "24"}, 24, 340.0 / 296},
        {"--camera",
         {"--animation", "0:200:50", "--camera", "120,200,-25,0.5,1,0"},
         40,
         340.0 / 296},
        {"--fit",
         {"--animation", "0:200:100", "--camera", "30,100,-20", "--fit", "--size", "200x100"},
         40,
         2}};
    std::vector<std::string> scenes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string scene = std::string("scene") + std::to_string(scenes.size()) + ".glb";
        const std::string poses = "poses" + std::to_string(scenes.size());
        std::vector<std::string> args = c.args;
        args.insert(args.end(),
                    {"--quality", "poor", "--gltf-scene", scene, "--pos", poses + "/p.pos"});
        renderSilently(args);
        scenes.push_back(scene);
        std::vector<std::string> frames;
        for (const auto& entry : fs::directory_iterator(file(poses)))
            frames.push_back(entry.path().string());
        std::sort(frames.begin(), frames.end());
        ASSERT_GE(frames.size(), 3u);
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(frames[i]);
            const FrameEye expected = eyeOfPositionFile(frames[i]);
            GlbCamera camera;
            std::vector<GlbLight> lights;
            std::string error;
            ASSERT_TRUE(readGlbView(file(scene), float(double(i) / c.framesPerSecond), camera,
                                    lights, error))
                << error;
            ASSERT_TRUE(camera.found);
            EXPECT_LE(farthest(camera.eye, expected.eye), 1e-4 * std::fabs(expected.dolly));
            EXPECT_LE(farthest(camera.forward, expected.forward), 1e-4);
            EXPECT_LE(farthest(camera.up, expected.up), 1e-4);
            EXPECT_NEAR(camera.yfov, 30 * M_PI / 180, 1e-9);
            EXPECT_NEAR(camera.aspectRatio, c.aspectRatio, 1e-9);
            EXPECT_EQ(camera.znear, 1);
            EXPECT_EQ(camera.zfar, 100);
            // The view's lights, fixed in the world: from (4, 2, -4) and from (-2, 1, 5).
            ASSERT_EQ(lights.size(), 2u);
            const double from[2][3] = {{4, 2, -4}, {-2, 1, 5}};
            for (size_t l = 0; l < 2; ++l) {
                const double length = std::sqrt(from[l][0] * from[l][0] + from[l][1] * from[l][1] +
                                                from[l][2] * from[l][2]);
                const double shines[3] = {-from[l][0] / length, -from[l][1] / length,
                                          -from[l][2] / length};
                const double white[3] = {1, 1, 1};
                EXPECT_EQ(lights[l].type, "directional");
                EXPECT_LE(farthest(lights[l].shines, shines), 1e-6) << lights[l].name;
                EXPECT_EQ(farthest(lights[l].colour, white), 0) << lights[l].name;
                EXPECT_NEAR(lights[l].intensity, M_PI, 1e-6) << lights[l].name;
            }
        }
    }
    expectFlawless(scenes);
}

// The first block fenced as ```python in the document.
std::string pythonBlock(const std::string& document) {
    std::istringstream in(readFile(std::string(ORVANE_TESTS_DIR) + "/../" + document));
    std::string text;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (inside && line == "```") return text;
        if (inside) text += line + "\n";
        inside = inside || line == "```python";
    }
    return text;
}

// Intersection over union of what is drawn (alpha above 0) in two RGBA pictures of one size.
double drawnOverlap(const PngPixels& a, const PngPixels& b) {
    if (a.width != b.width || a.height != b.height) return 0;
    long both = 0, either = 0;
    for (size_t i = 3; i < a.bytes.size(); i += 4) {
        both += a.bytes[i] > 0 && b.bytes[i] > 0;
        either += a.bytes[i] > 0 || b.bytes[i] > 0;
    }
    return either == 0 ? 0 : double(both) / double(either);
}

// Blender (Debian's, headless) imports a keyed scene with docs/scene.md's script and renders
// a frame through the file's camera: its silhouette is orvane-render's picture of that frame,
// and not that of a frame whose camera looks from elsewhere.
TEST_F(SceneExport, BlenderImportsAKeyedSceneAndRendersAFrameThroughItsCamera) {
    if (!fs::exists("/usr/bin/blender"))
        GTEST_SKIP() << "blender is not installed (scripts/setup.sh installs it as a test "
                        "package)";
    fs::copy(std::string(ORVANE_TESTS_DIR) + "/../data/walk", file("walk"));
    renderSilently({"--keys", "walk/keys.txt", "--fps", "24", "--quality", "poor", "--gltf-scene",
                    "walk.glb", "--animation", "0:36:18", "--background", "transparent", "--png",
                    "frames/walk.png"});
    const std::string import = pythonBlock("docs/scene.md");
    ASSERT_NE(import.find("import_scene.gltf"), std::string::npos) << import;
    writeFile(file("import.py"), import);
    // One small picture of frame 1 (the walk's frame 18), as the renderer draws: no
    // smoothing of edges, nothing behind the creature.
    writeFile(file("render.py"), "import bpy\n"
                                 "scene = bpy.context.scene\n"
                                 "scene.render.engine = 'BLENDER_WORKBENCH'\n"
                                 "scene.display.render_aa = 'OFF'\n"
                                 "scene.render.film_transparent = True\n"
                                 "scene.render.resolution_x, scene.render.resolution_y = 340, 296\n"
                                 "scene.render.resolution_percentage = 100\n"
                                 "scene.render.image_settings.file_format = 'PNG'\n"
                                 "scene.render.image_settings.color_mode = 'RGBA'\n"
                                 "scene.render.filepath = 'blender.png'\n"
                                 "scene.frame_set(1)\n"
                                 "bpy.ops.render.render(write_still=True)\n");
    const CommandResult blender =
        runCommand({"/bin/sh", "-c",
                    "cd '" + work.path() +
                        "' && exec blender -b --factory-startup --python-exit-code 1 --python "
                        "import.py --python render.py -- walk.glb"},
                   {"PATH=/usr/bin:/bin", "HOME=" + work.path()}, 240);
    ASSERT_TRUE(blender.succeeded()) << blender.output;
    PngPixels shown, own, other;
    std::string error;
    ASSERT_TRUE(readPngPixels(file("blender.png"), 4, shown, error)) << error;
    ASSERT_TRUE(readPngPixels(file("frames/walk-0001.png"), 4, own, error)) << error;
    ASSERT_TRUE(readPngPixels(file("frames/walk-0000.png"), 4, other, error)) << error;
    const double overlap = drawnOverlap(shown, own);
    EXPECT_GE(overlap, 0.95);
    EXPECT_LT(drawnOverlap(shown, other), overlap - 0.1);
}

// "-" is the standard output for the scene and the page as for every other output: the bytes
// of a file called "scene", and no file named "-".
TEST_F(SceneExport, TheStandardOutputTakesTheSceneAndThePage) {
    renderSilently({"--quality", "poor", "--gltf-scene", "scene.glb"});
    const RenderRun scene = render({"--quality", "poor", "--gltf-scene", "-"});
    ASSERT_TRUE(scene.succeeded()) << scene.describe();
    EXPECT_EQ(scene.err, "");
    EXPECT_TRUE(scene.out == readFile(file("scene.glb"))) << scene.out.size() << " bytes";
    const RenderRun page = render({"--quality", "poor", "--html", "-", "--png", "p.png"});
    ASSERT_TRUE(page.succeeded()) << page.describe();
    EXPECT_EQ(page.out.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(entriesUnder(work.path()), (std::vector<std::string>{"p.png", "scene.glb"}));
}

// One frame with any pose, camera, switch, quality and style: a tree without an animation
// whose triangles are those of the mesh export of the same run.
TEST_F(SceneExport, OneFrameIsTheMeshOfTheSameRunAtEveryQualityAndSwitch) {
    writeFile(file("far.pos"), "0.200000 3.141593 -20000.000000 0.000000 300.000000 -200.000000 "
                               "100.000000\n11 60.000000\n");
    const std::vector<std::vector<std::string>> cases = {
        {"--quality", "poor", "--set", "Fire 0n/Off=1"},
        {"--quality", "low", "--set", "Dodecahedron 0n/Off=1", "--style", "wireframe"},
        {"--quality", "high", "--pose", "far.pos", "--set", "Tail=5"},
        {"--set", "Animation=75", "--style", "flat", "--size", "64x48"}};
    std::vector<std::string> scenes;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> args = cases[i];
        const std::string scene = "scene" + std::to_string(i) + ".glb";
        args.insert(args.end(), {"--gltf-scene", scene, "--gltf", "mesh.glb"});
        SCOPED_TRACE(args[1]);
        renderSilently(args);
        EXPECT_EQ(meshDifference(meshOf("mesh.glb"), sceneAt(scene, -1), kTolerance), "");
        scenes.push_back(scene);
    }
    expectFlawless(scenes);
}

// Each part a person would name is a node of that name; the parts drawn several times are
// there as often.
TEST_F(SceneExport, NamesTheCreaturesParts) {
    renderSilently({"--quality", "poor", "--gltf-scene", "parts.glb"});
    const std::vector<std::string> names = glbNodeNames(file("parts.glb"));
    const std::pair<const char*, long> parts[] = {{"parts", 1},
                                                  {"creature", 1},
                                                  {"chest", 1},
                                                  {"neck", 1},
                                                  {"neck segment", 6},
                                                  {"head", 1},
                                                  {"left eye", 1},
                                                  {"right eye", 1},
                                                  {"pupil", 2},
                                                  {"brow ridge", 2},
                                                  {"left cheek", 1},
                                                  {"right cheek", 1},
                                                  {"muzzle", 1},
                                                  {"nose", 1},
                                                  {"left horn", 1},
                                                  {"right horn", 1},
                                                  {"whiskers", 1},
                                                  {"whisker", 2},
                                                  {"back", 1},
                                                  {"back segment", 4},
                                                  {"tail", 1},
                                                  {"tail segment", 16},
                                                  {"tail tip", 1},
                                                  {"left front leg", 1},
                                                  {"right front leg", 1},
                                                  {"left hind leg", 1},
                                                  {"right hind leg", 1},
                                                  {"thigh", 4},
                                                  {"shin", 4},
                                                  {"foot", 4},
                                                  {"heel spur", 4},
                                                  {"toe", 16},
                                                  {"claw", 16},
                                                  {"left wing", 1},
                                                  {"right wing", 1},
                                                  {"arm", 2},
                                                  {"hand", 2},
                                                  {"thumb", 2},
                                                  {"finger", 6},
                                                  {"finger bone", 6},
                                                  {"spike", 6 + 4 + 16 + 1 + 2 + 2}};
    for (const auto& [part, count] : parts)
        EXPECT_EQ(std::count(names.begin(), names.end(), part), count) << part;
}

TEST_F(SceneExport, EveryRefusalIsOneLineAStatusAndNoFile) {
    const RenderFailure cases[] = {
        {"a scene split into shards",
         [](const std::string&) {},
         {"--animation", "0:200", "--shard", "0/2", "--png", "f.png", "--gltf-scene", "s.glb"},
         2,
         "Error: --gltf-scene writes one file for the whole run and cannot be split with --shard"},
        {"a scene named as another output",
         [](const std::string&) {},
         {"--gltf", "s.glb", "--gltf-scene", "s.glb"},
         2,
         "Error: --gltf and --gltf-scene both name \"s.glb\""},
        {"a scene in a folder the user may not write",
         [](const std::string& folder) {
             fs::create_directory(folder + "/locked");
             writeFile(folder + "/locked/s.glb", "earlier");
             chmod(folder.c_str(), 0777);
             chmod((folder + "/locked").c_str(), 0755);
         },
         {"--gltf-scene", "locked/s.glb"},
         1,
         "Error: couldn't write locked/s.glb: Permission denied",
         kUnprivileged},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);
}
} // namespace
