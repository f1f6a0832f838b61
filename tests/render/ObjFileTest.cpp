#include "render/ObjFile.h"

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
                          Case{"a.b/pose", "a.b/pose.mtl"}, Case{"fly-0003.OBJ", "fly-0003.mtl"}})
        EXPECT_EQ(mtlPathFor(c.obj), c.mtl);
}

TEST_F(ObjFile, FailureLeavesNoFile) {
    expectEachSaveFails(saveObj, {folder.path("missing/pose.obj"), folder.path("pose.mtl")});
    EXPECT_TRUE(folder.names().empty());
}
