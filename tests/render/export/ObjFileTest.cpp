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
