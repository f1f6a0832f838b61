#include "render/ObjFile.h"

#include "render/Batch.h"
#include "render/FrameCapture.h"
#include "render/GltfFile.h"
#include "render/MeshScene.h"
#include "support/MeshFiles.h"

#include <fstream>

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
