#include "render/export/GltfFile.h"

#include "drawing/DrawSettings.h"
#include "render/MeshScene.h"
#include "render/scene/FrameCapture.h"
#include "support/MeshFiles.h"

#include <tiny_gltf.h>

#include <sys/stat.h>

class GltfFile : public MeshScene {};

TEST_F(GltfFile, ValidatorReportsNoErrorsAndNoWarnings) {
    struct Case {
        const char* name;
        DetailLevel level;
        double dodecahedron, fire;
    };
    const Case cases[] = {
        {"default", Medium, 0, 0}, {"fire", Medium, 0, 1}, {"dodecahedron", Medium, 1, 0},
        {"high", High, 0, 0},      {"low", Low, 0, 0},     {"poor", Poor, 0, 0}};
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        setDetailLevel(c.level);
        write(control::DodecahedronSwitch, c.dodecahedron);
        write(control::FireSwitch, c.fire);
        paths.push_back(folder.path(std::string(c.name) + ".glb"));
        ASSERT_TRUE(saveGltf(paths.back().c_str(), capture(), c.name));
    }
    const GltfReport report = validateGltf(paths);
    ASSERT_TRUE(report.ran) << report.text;
    EXPECT_EQ(report.errors, 0) << report.text;
    EXPECT_EQ(report.warnings, 0) << report.text;
}

TEST_F(GltfFile, HoldsTheCapturedTrianglesExactly) {
    write(control::DodecahedronSwitch, 1);
    const FrameMesh mesh = capture();
    const std::string path = folder.path("pose.glb");
    ASSERT_TRUE(saveGltf(path.c_str(), mesh, "pose"));

    std::vector<MeshTriangle> triangles;
    std::string error;
    ASSERT_TRUE(readGlb(path, triangles, error)) << error;
    EXPECT_TRUE(triangles == trianglesOf(mesh));

    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string warning;
    ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, path)) << error;
    ASSERT_EQ(model.scenes.size(), 1u);
    EXPECT_EQ(model.scenes[0].name, "pose");
    ASSERT_EQ(model.nodes.size(), 1u);
    EXPECT_EQ(model.nodes[0].name, "pose");
    EXPECT_TRUE(model.nodes[0].matrix.empty() && model.nodes[0].scale.empty()); // metres as drawn
    EXPECT_TRUE(model.extensionsUsed.empty());
    // Body, eyeballs, pupils and the dodecahedron's orange: one primitive each.
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].primitives.size(), 4u);
    ASSERT_EQ(model.materials.size(), 4u);
    const std::vector<double> orange = {0.7f, 0.2f, 0.0f, 1.0};
    EXPECT_EQ(model.materials[1].pbrMetallicRoughness.baseColorFactor, orange);
    EXPECT_EQ(model.materials[1].name, "material1-b33300");
    EXPECT_TRUE(model.materials[1].doubleSided);

    // +y up: the dodecahedron floats above the chest, the legs reach below it.
    const std::vector<double>& top =
        model.accessors[model.meshes[0].primitives[1].attributes["POSITION"]].minValues;
    EXPECT_GT(top[1], 1.0);
}

TEST_F(GltfFile, FailureLeavesNoFile) {
    mkdir(folder.path("folder.glb").c_str(), 0755);
    expectEachSaveFails(saveGltf, {folder.path("missing/pose.glb"), folder.path("folder.glb")});
    EXPECT_EQ(folder.names(), std::set<std::string>{"folder.glb"});
}
