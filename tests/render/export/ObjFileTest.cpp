#include "render/export/ObjFile.h"

#include "render/MeshScene.h"
#include "render/export/GltfFile.h"
#include "render/run/FrameNames.h"
#include "render/scene/FrameCapture.h"
#include "support/FileContents.h"
#include "support/MeshFiles.h"
#include "support/PrintfObj.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>

class ObjFile : public MeshScene {};

TEST_F(ObjFile, ReadsBackAsTheGltfTriangles) {
    setDetailLevel(Poor); // every kind of piece, with fewer triangles to read
    write(control::FireSwitch, 1);
    write(control::DodecahedronSwitch, 1);
    const FrameMesh mesh = capture();
    const std::string obj = folder.path("pose.obj"), glb = folder.path("pose.glb");
    ASSERT_TRUE(saveObj(obj.c_str(), mesh, "pose"));
    ASSERT_TRUE(saveGltf(glb.c_str(), mesh, "pose"));
    EXPECT_EQ(folder.names(), (std::set<std::string>{"pose.obj", "pose.mtl", "pose.glb"}));

    std::vector<MeshTriangle> fromObj, fromGltf;
    std::string error;
    ASSERT_TRUE(readObj(obj, fromObj, error)) << error;
    ASSERT_TRUE(readGlb(glb, fromGltf, error)) << error;
    EXPECT_EQ(fromObj.size(), mesh.triangleCount());
    EXPECT_TRUE(fromObj == fromGltf);
}

TEST_F(ObjFile, MaterialsFileIsNamedAfterTheMesh) {
    struct Case {
        const char* obj;
        const char* mtl;
    };
    for (const Case& c : {Case{"a/pose.obj", "a/pose.mtl"}, Case{"pose", "pose.mtl"},
                          Case{"a.b/pose", "a.b/pose.mtl"}, Case{"fly-0003.OBJ", "fly-0003.mtl"},
                          Case{".obj", ".obj.mtl"}, Case{"a/.obj", "a/.obj.mtl"}})
        EXPECT_EQ(mtlPathFor(c.obj), c.mtl);
}

// The run checks the names of each frame's materials file as frame names of the materials
// file, and writes them as the materials files of the frame names: the two must agree, and
// each frame must have a materials file of its own.
TEST_F(ObjFile, EachFrameHasTheMaterialsFileItsNumberingGives) {
    for (const std::string obj : {"fly.obj", "fly", ".obj", "a/.obj", "a.b/fly", "a.b.obj"}) {
        SCOPED_TRACE(obj);
        for (const int frame : {0, 7})
            EXPECT_EQ(mtlPathFor(frameFileName(obj, frame)), frameFileName(mtlPathFor(obj), frame));
        EXPECT_NE(mtlPathFor(frameFileName(obj, 0)), mtlPathFor(frameFileName(obj, 7)));
    }
}

TEST_F(ObjFile, FailureLeavesNoFile) {
    expectEachSaveFails(saveObj, {folder.path("missing/pose.obj"), folder.path("pose.mtl")});
    EXPECT_TRUE(folder.names().empty());
}

// The text of each number is printf's "%.9g", to the byte: floats from every part of the
// range (bit patterns in even steps over all 2^32 of them, and at random), and around each
// power of ten, where the nine digits round up into a tenth and the form changes.
TEST(ObjNumbers, AreWrittenAsPrintfWritesThem) {
    std::vector<float> numbers;
    auto fromBits = [](std::uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    };
    for (std::uint64_t bits = 0; bits < (std::uint64_t(1) << 32); bits += 997)
        numbers.push_back(fromBits(std::uint32_t(bits)));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> mesh(-30, 30), unit(-1, 1);
    for (int i = 0; i < 1000000; ++i) {
        numbers.push_back(mesh(random));
        numbers.push_back(unit(random));
        numbers.push_back(fromBits(std::uint32_t(random())));
    }
    for (int k = -21; k <= 12; ++k) {
        const float power = float(std::pow(10.0, k));
        float below = power, above = power;
        for (int i = 0; i < 300; ++i) {
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, 1e30f);
            for (const float f : {below, above, -below, -above, power})
                numbers.push_back(f);
        }
    }
    const float limits = std::numeric_limits<float>::max();
    for (const float f :
         {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 16777216.0f, 16777215.0f, 8388608.5f, 9.53674316e-07f,
          9.5367425e-07f, limits, -limits, std::numeric_limits<float>::min(),
          std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
          -std::numeric_limits<float>::quiet_NaN()})
        numbers.push_back(f);

    size_t wrong = 0;
    for (const float f : numbers) {
        char expected[64], text[kFloatTextRoom + 4];
        std::snprintf(expected, sizeof expected, "%.9g", f);
        std::memset(text, '#', sizeof text);
        char* end = formatFloat(text, f);
        const bool inRoom = std::count(text + kFloatTextRoom, text + sizeof text, '#') == 4 &&
                            end - text <= kFloatTextLength;
        *end = 0;
        if ((std::strcmp(text, expected) != 0 || !inRoom) && ++wrong <= 10)
            ADD_FAILURE() << "printf writes " << expected << ", formatFloat " << text
                          << (inRoom ? "" : " beyond its room");
    }
    EXPECT_EQ(wrong, 0u) << "of " << numbers.size();
}

// Both files are, to the byte, what printf writes number by number, for meshes of every
// detail level and every kind of piece.
TEST_F(ObjFile, IsTheTextPrintfWrites) {
    struct Case {
        DetailLevel level;
        ShadeMode style;
        double switches;
    };
    for (const Case& c : {Case{Medium, Smooth, 0}, Case{High, Smooth, 1}, Case{Poor, Flat, 1}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", style " << c.style);
        setDetailLevel(c.level);
        setShadeMode(c.style);
        write(control::FireSwitch, c.switches);
        write(control::DodecahedronSwitch, c.switches);
        const FrameMesh mesh = capture();
        const std::string obj = folder.path("pose.obj");
        ASSERT_TRUE(saveObj(obj.c_str(), mesh, "pose"));
        std::string materials;
        const std::string geometry = printfObj(mesh, "pose", "pose.mtl", materials);
        EXPECT_GT(geometry.size(), 1000000u);
        EXPECT_TRUE(readFile(obj) == geometry);
        EXPECT_EQ(readFile(folder.path("pose.mtl")), materials);
    }
}
