#include "render/export/GltfScene.h"

#include "render/MeshScene.h"
#include "render/export/SceneGraph.h"
#include "render/run/SceneFile.h"
#include "support/FileContents.h"
#include "support/SceneFiles.h"

#include <tiny_gltf.h>

#include <algorithm>

namespace {
// Frames of the window's view, each with its own pose and switches, as one scene.
class GltfScene : public MeshScene {
protected:
    struct Frame {
        double wingFlap, tail, dodecahedron, fire;
    };

    // Saves the frames as a scene and keeps each frame's mesh.
    std::string save(const std::vector<Frame>& frames, const std::string& name) {
        SceneCatalogue catalogue;
        SceneTimeline timeline;
        meshes.clear();
        for (const Frame& frame : frames) {
            write(control::WingFlap, frame.wingFlap);
            write(control::Tail, frame.tail);
            write(control::DodecahedronSwitch, frame.dodecahedron);
            write(control::FireSwitch, frame.fire);
            recordSceneFrame([this] { view->draw(); }, catalogue, timeline);
            meshes.push_back(trianglesOf(capture()));
        }
        std::vector<FrameMesh> shapes;
        EXPECT_TRUE(tessellateShapes(catalogue, shapes));
        const std::string path = folder.path(name + ".glb");
        EXPECT_TRUE(saveGltfScene(path.c_str(), timeline, catalogue, shapes, name, 40));
        return path;
    }

    void expectFramesShown(const std::string& path) {
        for (size_t f = 0; f < meshes.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            std::vector<MeshTriangle> shown;
            std::string error;
            ASSERT_TRUE(readGlbScene(path, float(f / 40.0), shown, error)) << error;
            EXPECT_EQ(meshDifference(meshes[f], shown, 1e-5), "");
        }
    }

    std::vector<std::vector<MeshTriangle>> meshes;
};

// The shapes that a switch adds are in the tree throughout, scaled to nothing (held by a
// STEP) in the frames that do not draw them; every frame shows exactly its own mesh.
TEST_F(GltfScene, ShapesOfSomeFramesOnlyVanishInTheOthers) {
    const std::string path =
        save({{45, 0, 0, 0}, {60, 5, 1, 1}, {30, -5, 0, 1}, {45, 0, 1, 0}}, "switches");
    expectFramesShown(path);
    const GltfReport report = validateGltf({path});
    ASSERT_TRUE(report.ran) << report.text;
    EXPECT_EQ(report.errors + report.warnings, 0) << report.text;

    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string error, warning;
    ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, path)) << error;
    ASSERT_EQ(model.animations.size(), 1u);
    EXPECT_EQ(model.animations[0].name, "switches");
    const auto dodecahedron =
        std::find_if(model.nodes.begin(), model.nodes.end(),
                     [](const tinygltf::Node& n) { return n.name == "dodecahedron"; });
    ASSERT_NE(dodecahedron, model.nodes.end());
    const int node = int(dodecahedron - model.nodes.begin());
    EXPECT_EQ(dodecahedron->scale, (std::vector<double>{0, 0, 0})); // not in the first frame
    int scaleChannels = 0;
    for (const tinygltf::AnimationChannel& channel : model.animations[0].channels) {
        const tinygltf::AnimationSampler& sampler = model.animations[0].samplers[channel.sampler];
        if (channel.target_path == "scale") {
            EXPECT_EQ(sampler.interpolation, "STEP");
            scaleChannels += channel.target_node == node;
        } else {
            EXPECT_EQ(sampler.interpolation, "LINEAR");
        }
    }
    EXPECT_EQ(scaleChannels, 1);
}

// A frame drawn once is a tree without an animation; each distinct shape is stored once,
// however often it is drawn: the 11 200 triangles of the four fire plumes are 40 shapes, one
// per size of dodecahedron, and with the floating dodecahedron and the wing panel, 42.
TEST_F(GltfScene, OneFrameHasNoAnimationAndSharesItsShapes) {
    const std::string path = save({{45, 0, 1, 1}}, "still");
    expectFramesShown(path);
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string error, warning;
    ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, path)) << error;
    EXPECT_TRUE(model.animations.empty());
    size_t triangleShapes = 0;
    for (const tinygltf::Mesh& mesh : model.meshes)
        triangleShapes += mesh.name == "triangle";
    EXPECT_EQ(triangleShapes, 42u);
}
} // namespace
