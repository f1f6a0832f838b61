#include "render/export/GltfScene.h"

#include "render/MeshScene.h"
#include "render/export/SceneGraph.h"
#include "render/run/SceneFile.h"
#include "support/FileContents.h"
#include "support/SceneFiles.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>

namespace {
// Frames of the window's view, each with its own pose and switches, as one scene.
class GltfScene : public MeshScene {
protected:
    struct Frame {
        double wingFlap, tail, dodecahedron, fire;
    };

    // Saves the frames as a scene and keeps each frame's mesh.
    std::string save(const std::vector<Frame>& frames, const std::string& name,
                     const SceneCamera& camera = SceneCamera()) {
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
        EXPECT_TRUE(saveGltfScene(path.c_str(), timeline, catalogue, shapes, camera, name, 40));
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

// The camera stands at each frame's eye and looks at its look-at point with the screen's up
// on the side of the eye's up vector (past a pole, down); a frame whose view has no
// direction (the eye on the look-at point, or right above it) keeps the turn of the frame
// before (no number of it is NaN). Without eyes there is no camera at all.
TEST_F(GltfScene, TheCameraFollowsTheFramesEyesAndKeepsItsTurnWithoutADirection) {
    SceneCamera camera;
    camera.aspectRatio = 2;
    camera.eyes = {{{0, 4, 20}, {0, 0, 0}, {0, 1, 0}},
                   {{0, 10, -1}, {0, 0, 0}, {0, -1, 0}},
                   {{1, 1, 1}, {1, 1, 1}, {0, 1, 0}},
                   {{0, 10, 0}, {0, 0, 0}, {0, 1, 0}}};
    const std::string path =
        save({{45, 0, 0, 0}, {50, 0, 0, 0}, {55, 0, 0, 0}, {60, 0, 0, 0}}, "turns", camera);
    expectFramesShown(path);
    const GltfReport report = validateGltf({path});
    ASSERT_TRUE(report.ran) << report.text;
    EXPECT_EQ(report.errors + report.warnings + report.infos + report.hints, 0) << report.text;

    const double norm0 = std::sqrt(16.0 + 400), norm1 = std::sqrt(101.0);
    // Where each frame looks and its screen's up; the last two as the second.
    const double forward[4][3] = {{0, -4 / norm0, -20 / norm0},
                                  {0, -10 / norm1, 1 / norm1},
                                  {0, -10 / norm1, 1 / norm1},
                                  {0, -10 / norm1, 1 / norm1}};
    const double up[4][3] = {{0, 20 / norm0, -4 / norm0},
                             {0, -1 / norm1, -10 / norm1},
                             {0, -1 / norm1, -10 / norm1},
                             {0, -1 / norm1, -10 / norm1}};
    for (size_t f = 0; f < 4; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        GlbCamera seen;
        std::vector<GlbLight> lights;
        std::string error;
        ASSERT_TRUE(readGlbView(path, float(f / 40.0), seen, lights, error)) << error;
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.aspectRatio, 2);
        EXPECT_EQ(lights.size(), 2u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(seen.eye[k], camera.eyes[f].eye[k], 1e-6) << k;
            EXPECT_NEAR(seen.forward[k], forward[f][k], 1e-6) << k;
            EXPECT_NEAR(seen.up[k], up[f][k], 1e-6) << k;
        }
    }

    GlbCamera none;
    std::vector<GlbLight> lights;
    std::string error;
    ASSERT_TRUE(readGlbView(save({{45, 0, 0, 0}}, "none"), -1, none, lights, error)) << error;
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(lights.empty());
}
} // namespace
