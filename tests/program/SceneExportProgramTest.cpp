// orvane-render's scene of a whole run (--gltf-scene), as a person runs it: what the Khronos
// validator says of it, what a reader of the file sees at each frame's time against the
// mesh export of that frame, the names of its parts, and every refusal.

#include "program/harness/Renderer.h"
#include "support/FileContents.h"
#include "support/SceneFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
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
