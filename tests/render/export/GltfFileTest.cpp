/*
 * Checks the single-mesh glTF export from three sides. A reference builder assembles the same mesh
 * through tinygltf so that the saved bytes can be compared whole, a validator judges files saved
 * at several detail levels and switch settings, and a saved file is read back for its triangles,
 * names and materials. The scene's switches and detail level must be set before capture(), whose
 * mesh then goes to saveGltf. The last test covers saves that cannot succeed.
 */
#include "render/export/GltfFile.h"

#include "drawing/DrawSettings.h"
#include "render/MeshScene.h"
#include "render/export/GltfBuffers.h"
#include "render/scene/FrameCapture.h"
#include "support/FileContents.h"
#include "support/MeshFiles.h"

#include <tiny_gltf.h>

#include <sstream>

#include <sys/stat.h>

class GltfFile : public MeshScene {};

namespace {
// The same mesh's file as the glTF writer makes it whole, with the buffer's bytes in the model.
std::string writersOwnFile(const FrameMesh& mesh, const std::string& name) {
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "Orvane Modeler";
    tinygltf::Node node;
    node.name = gltfText(name);
    // Without triangles the model gets no buffer, mesh or material, and the node keeps tinygltf's
    // default mesh index of -1, which is not written out.
    if (mesh.triangleCount() > 0) {
        model.buffers.emplace_back();
        model.meshes.emplace_back();
        model.meshes[0].name = node.name;
        for (size_t i = 0; i < mesh.pieces.size(); ++i) {
            if (mesh.pieces[i].triangleCount() == 0) continue;
            model.materials.push_back(matteMaterial(mesh.materialName(i), mesh.pieces[i].diffuse));
            tinygltf::Primitive primitive = addTriangles(model, mesh.pieces[i]);
            // Materials count only the pieces kept, while materialName takes the piece's own
            // index: with piece 0 empty, piece 1 is named by index 1 but uses material 0.
            primitive.material = int(model.materials.size() - 1);
            model.meshes[0].primitives.push_back(primitive);
        }
        node.mesh = 0;
    }
    model.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.name = node.name;
    scene.nodes.push_back(0);
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    // The two flags turn pretty printing off and ask for the binary GLB form.
    EXPECT_TRUE(writer.WriteGltfSceneToStream(&model, out, false, true));
    return out.str();
}
} // namespace

// The file is written around the mesh's own arrays, its buffer's entry put into the JSON by
// hand: byte for byte what the glTF writer gives with the buffer in the model.
TEST_F(GltfFile, IsTheGltfWritersOwnFile) {
    write(control::DodecahedronSwitch, 1);
    FrameMesh empty;
    empty.pieces.emplace_back(); // a piece without triangles is left out
    FrameMesh one;
    one.pieces.resize(2);
    one.pieces[1].positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    one.pieces[1].normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    one.pieces[1].indices = {0, 1, 2};
    // The last name holds quotes, a brace, a backslash, a control character, a lone non-ASCII byte
    // and the text of a "buffers" key, so a name cannot be mistaken for the place where the
    // buffer's entry belongs.
    const struct Case {
        const char* name;
        FrameMesh mesh;
    } cases[] = {{"pose", capture()}, {"empty", empty}, {"a \"buffers\": {\\ \x01 \xe9", one}};
    for (const Case& c : cases) {
        const std::string path = folder.path("mesh.glb");
        ASSERT_TRUE(saveGltf(path.c_str(), c.mesh, c.name));
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary files.
        EXPECT_TRUE(readFile(path) == writersOwnFile(c.mesh, c.name)) << c.name;
    }
}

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
        // Every case sets the level and both switches, because they would otherwise carry over
        // from the case before.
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
    // The float literals widen to double just as the piece's float colour does; a plain 0.7 would
    // not compare equal.
    const std::vector<double> orange = {0.7f, 0.2f, 0.0f, 1.0};
    EXPECT_EQ(model.materials[1].pbrMetallicRoughness.baseColorFactor, orange);
    // The suffix is the colour in hexadecimal bytes: 0.7 × 255 is about 179, or b3, and 0.2 × 255
    // is 51, or 33.
    EXPECT_EQ(model.materials[1].name, "material1-b33300");
    EXPECT_TRUE(model.materials[1].doubleSided);

    // +y up: the dodecahedron floats above the chest, the legs reach below it.
    const std::vector<double>& top =
        model.accessors[model.meshes[0].primitives[1].attributes["POSITION"]].minValues;
    // This is the lowest y of the piece, so all of it lies above 1.
    EXPECT_GT(top[1], 1.0);
}

TEST_F(GltfFile, FailureLeavesNoFile) {
    mkdir(folder.path("folder.glb").c_str(), 0755);
    // One path lies in a folder that does not exist, the other is itself a folder.
    expectEachSaveFails(saveGltf, {folder.path("missing/pose.glb"), folder.path("folder.glb")});
    EXPECT_EQ(folder.names(), std::set<std::string>{"folder.glb"});
}
