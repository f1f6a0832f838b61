// orvane-render's mesh files, run as a person runs it on a machine without a display: what
// other tools are given (the Khronos validator's verdict, the OBJ read back), the mesh
// beside every other option and in numbered frames, and every way the writing can fail.

#include "program/harness/Renderer.h"
#include "support/FileContents.h"
#include "support/MeshFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

class MeshExport : public RendererTest {
protected:
    std::vector<MeshTriangle> glbTriangles(const std::string& name) {
        std::vector<MeshTriangle> triangles;
        std::string error;
        EXPECT_TRUE(readGlb(file(name), triangles, error)) << name << ": " << error;
        return triangles;
    }
};

TEST_F(MeshExport, DefaultPoseGivesOtherToolsAFlawlessMesh) {
    renderSilently({"--gltf", "pose.glb"});
    EXPECT_EQ(entriesUnder(work.path()), std::vector<std::string>{"pose.glb"});
    const GltfReport report = validateGltf({file("pose.glb")});
    ASSERT_TRUE(report.ran) << report.text;
    EXPECT_EQ(report.errors + report.warnings + report.infos + report.hints, 0) << report.text;
    EXPECT_GT(glbTriangles("pose.glb").size(), 400000u); // medium quality
}

// Every other option applies as it does to the pictures; the mesh of each numbered frame is
// that frame's pose, the same as a single run at its "Animation" value; the style changes
// how the frame looks, not its triangles.
TEST_F(MeshExport, CombinesWithEveryOptionAndNumbersItsFramesAsThePictures) {
    writeFile(file("start.pos"), "0.450000 2.600000 -17.000000 0.000000 0.300000 0.400000 "
                                 "-0.200000\n4 1.000000\n5 1.000000\n11 60.000000\n");
    const std::vector<std::string> common = {"--pose", "start.pos", "--quality", "poor",
                                             "--size", "64x48",     "--set",     "Tail=5"};
    std::vector<std::string> sequence = common;
    for (const char* arg :
         {"--style", "wireframe", "--animation", "0:60:30", "--jobs", "2", "--png", "a/f.png",
          "--ray", "a/f.ray", "--gltf", "a/f.glb", "--obj", "a/f.obj"})
        sequence.push_back(arg);
    renderSilently(sequence);
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        for (const char* type : {".glb", ".mtl", ".obj", ".png", ".ray"})
            expected.push_back("f-000" + std::to_string(i) + type);
    EXPECT_EQ(entriesUnder(file("a")), expected);

    for (int i = 0; i < 3; ++i) {
        const std::string value = std::to_string(30 * i);
        SCOPED_TRACE("\"Animation\" " + value);
        std::vector<std::string> single = common;
        single.insert(single.end(), {"--set", "Animation=" + value, "--gltf", "one.glb"});
        renderSilently(single);
        const std::vector<MeshTriangle> frame =
            glbTriangles("a/f-000" + std::to_string(i) + ".glb");
        EXPECT_GT(frame.size(), 60000u);
        EXPECT_TRUE(frame == glbTriangles("one.glb"));
        if (i > 0) {
            EXPECT_FALSE(frame == glbTriangles("a/f-0000.glb")); // the wings moved
        }

        std::vector<MeshTriangle> fromObj;
        std::string error;
        ASSERT_TRUE(readObj(file("a/f-000" + std::to_string(i) + ".obj"), fromObj, error)) << error;
        EXPECT_TRUE(fromObj == frame);
    }
    const GltfReport report = validateGltf({file("a/f-0000.glb"), file("a/f-0002.glb")});
    ASSERT_TRUE(report.ran) << report.text;
    EXPECT_EQ(report.errors + report.warnings, 0) << report.text;
}

// The mesh is the creature in its own frame: the camera of the pose file does not change a
// single number of it, not even a camera far from the creature, through which the corners
// would lose their digits on the way there and back.
TEST_F(MeshExport, IsTheSameWhateverTheCamera) {
    const std::vector<std::string> common = {"--quality", "poor", "--set", "Tail=5"};
    auto meshWith = [&](const std::string& camera) {
        writeFile(file("camera.pos"), camera + "\n");
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--pose", "camera.pos", "--gltf", "mesh.glb"});
        renderSilently(args);
        return glbTriangles("mesh.glb");
    };
    const std::vector<MeshTriangle> start =
        meshWith("0.200000 3.141593 -20.000000 0.000000 0.000000 0.000000 0.000000");
    EXPECT_GT(start.size(), 60000u);
    for (const char* camera : {"0.700000 1.000000 -30.000000 0.000000 3.000000 1.000000 2.000000",
                               "0.200000 3.141593 -20000.000000 0.000000 300.000000 -200.000000 "
                               "100.000000"}) {
        SCOPED_TRACE(camera);
        EXPECT_TRUE(meshWith(camera) == start);
    }
}

TEST_F(MeshExport, EveryFailureIsOneLineAStatusAndNoFile) {
    auto locked = [](const std::string& folder) {
        fs::create_directory(folder + "/locked");
        writeFile(folder + "/locked/pose.glb", "earlier");
        chmod(folder.c_str(), 0777);
        chmod((folder + "/locked").c_str(), 0755);
    };
    const RenderFailure cases[] = {
        {"a glTF file in a folder the user may not write",
         locked,
         {"--png", "ok.png", "--gltf", "locked/pose.glb"},
         1,
         "Error: couldn't write locked/pose.glb: Permission denied",
         kUnprivileged},
        {"an OBJ file in a folder the user may not write",
         locked,
         {"--obj", "locked/pose.obj", "--ray", "ok.ray"},
         1,
         "Error: couldn't write locked/pose.obj: Permission denied",
         kUnprivileged},
        {"the materials' name taken by a folder",
         [](const std::string& folder) { fs::create_directory(folder + "/pose.mtl"); },
         {"--obj", "pose.obj"},
         1,
         "Error: couldn't write pose.mtl: Is a directory"},
        {"an OBJ file named as its own materials",
         [](const std::string&) {},
         {"--obj", "pose.mtl"},
         2,
         "Error: --obj and the materials of --obj both name \"pose.mtl\""},
        {"the disk full part-way through a glTF file",
         [](const std::string& folder) { writeFile(folder + "/big.glb", "earlier"); },
         {"--quality", "poor", "--gltf", "big.glb"},
         1,
         "Error: couldn't write big.glb: File too large",
         {"prlimit", "--fsize=100000"}},
        {"the disk full part-way through an OBJ file",
         [](const std::string&) {},
         {"--quality", "poor", "--obj", "big.obj"},
         1,
         "Error: couldn't write big.obj: File too large",
         {"prlimit", "--fsize=100000"}},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);
}
// A position file that sets every control (the 25 of the control table) to `value`.
std::string everyControlAt(const std::string& value) {
    std::string text = "0 0 -20 0 0 0 0\n";
    for (int control = 0; control < 25; ++control)
        text += std::to_string(control) + " " + value + "\n";
    return text;
}

// Poses far beyond the sliders: up to the largest value drawn, every control at once, alone
// and in-betweened (the smooth curve overshoots its keys), every file is finite and the
// validator finds nothing wrong; beyond it the run is refused with one line naming the
// control, rather than written with NaN in it.
TEST_F(MeshExport, ExtremePosesGiveValidFilesOrAreRefused) {
    writeFile(file("high.pos"), everyControlAt("1e9"));
    writeFile(file("low.pos"), everyControlAt("-1e9"));
    renderSilently({"--quality", "poor", "--pose", "high.pos", "--gltf", "high.glb", "--obj",
                    "high.obj", "--gltf-scene", "high-scene.glb"});
    renderSilently({"--quality", "poor", "--pose", "low.pos", "--gltf", "low.glb"});
    renderSilently({"--quality", "poor", "--key", "0=high.pos", "--key", "3=low.pos", "--key",
                    "4=high.pos", "--gltf", "k/k.glb", "--gltf-scene", "keyed.glb"});
    const GltfReport report =
        validateGltf({file("high.glb"), file("high-scene.glb"), file("low.glb"),
                      file("k/k-0001.glb"), file("k/k-0002.glb"), file("keyed.glb")});
    ASSERT_TRUE(report.ran) << report.text;
    EXPECT_EQ(report.errors, 0) << report.text;
    const std::string obj = readFile(file("high.obj"));
    EXPECT_EQ(obj.find("nan"), std::string::npos);
    EXPECT_EQ(obj.find("inf"), std::string::npos);

    auto poses = [](const std::string& folder) {
        writeFile(folder + "/huge.pos", everyControlAt("1e308"));
        writeFile(folder + "/tiny.pos", everyControlAt("-1e308"));
        writeFile(folder + "/flap.pos", "0 0 -20 0 0 0 0\n12 -1000000001\n");
        writeFile(folder + "/keys.txt", "0 flap.pos\n2 huge.pos\n");
        writeFile(folder + "/m.glb", "earlier");
    };
    const std::string range = "; a control is drawn from -1000000000 to 1000000000";
    const RenderFailure cases[] = {
        {"one control set beyond",
         poses,
         {"--set", "Wing Flap=1e308", "--gltf", "m.glb"},
         1,
         "Error: --set: \"Wing Flap\" is 1e+308" + range},
        {"every control beyond, from the pose file",
         poses,
         {"--pose", "tiny.pos", "--gltf-scene", "m.glb"},
         1,
         "Error: the --pose file tiny.pos: \"X Position\" is -1e+308" + range},
        {"a key just beyond",
         poses,
         {"--key", "0=huge.pos", "--key", "1=flap.pos", "--gltf", "m.glb"},
         1,
         "Error: --key 0=huge.pos: \"X Position\" is 1e+308" + range},
        {"a line of a keys file",
         poses,
         {"--keys", "keys.txt", "--obj", "m.obj"},
         1,
         "Error: keys.txt:1: the position file flap.pos: \"Wing Flap\" is -1000000001" + range},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);
}
} // namespace
