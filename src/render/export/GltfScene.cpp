#include "render/export/GltfScene.h"

#include "files/MessageText.h"
#include "files/ReplacingFile.h"
#include "render/export/GltfBuffers.h"
#include "render/export/GltfFile.h"
#include "render/export/SceneGraph.h"
#include "render/scene/FrameCapture.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {
using Sample = SceneTimeline::Sample;

// Each shape's triangles once: a primitive (without its material) per shape that has any.
std::vector<tinygltf::Primitive> addShapes(tinygltf::Model& model,
                                           const std::vector<FrameMesh>& shapes) {
    std::vector<tinygltf::Primitive> primitives(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (shapes[i].pieces.empty() || shapes[i].triangleCount() == 0) continue;
        // Drawn in one colour, a shape is one piece.
        primitives[i] = addTriangles(model, shapes[i].pieces[0]);
    }
    return primitives;
}

// The materials of the frame's mesh export, one per colour, with the same names.
void addMaterials(tinygltf::Model& model, const SceneCatalogue& catalogue) {
    for (size_t i = 0; i < catalogue.colours.size(); ++i) {
        const float* c = catalogue.colours[i].data();
        model.materials.push_back(matteMaterial(FrameMesh::materialName(i, c), c));
    }
}

class SceneWriter {
public:
    SceneWriter(const SceneTimeline& timeline, const SceneCatalogue& catalogue,
                const std::vector<FrameMesh>& shapes, tinygltf::Model& model)
        : timeline_(timeline), catalogue_(catalogue), model_(model),
          shown_(timeline.nodes().size(), 0), gltfNode_(timeline.nodes().size(), -1),
          parent_(timeline.nodes().size(), 0) {
        primitives_ = addShapes(model, shapes);
        addMaterials(model, catalogue);
        meshOf_.assign(catalogue.meshes.size(), -1);
        markShown(0);
    }

    // The nodes that show something, depth first in drawing order; returns the root's.
    int addNodes(const std::string& name) {
        const int root = addNode(0);
        model_.nodes[size_t(root)].name = name;
        return root;
    }

    // One channel per node and path whose value changes over the frames.
    void addAnimation(const std::string& name, double framesPerSecond) {
        const size_t frames = timeline_.frameCount();
        std::vector<float> times(frames);
        for (size_t f = 0; f < frames; ++f)
            times[f] = float(double(f) / framesPerSecond);
        tinygltf::Animation animation;
        animation.name = name;
        int input = -1;
        auto addChannel = [&](size_t node, const char* path, const std::vector<float>& values,
                              int width, bool step) {
            if (input < 0) input = addFloats(model_, times, 1, 0, true);
            tinygltf::AnimationSampler sampler;
            sampler.input = input;
            sampler.output = addFloats(model_, values, width, 0, false);
            sampler.interpolation = step ? "STEP" : "LINEAR";
            animation.samplers.push_back(sampler);
            tinygltf::AnimationChannel channel;
            channel.sampler = int(animation.samplers.size() - 1);
            channel.target_node = gltfNode_[node];
            channel.target_path = path;
            animation.channels.push_back(channel);
        };
        for (size_t node = 1; node < gltfNode_.size(); ++node) {
            if (gltfNode_[node] < 0) continue;
            std::vector<float> translation, rotation, scale;
            bool hidden = false;
            for (size_t f = 0; f < frames; ++f) {
                const Sample s = shownSample(node, f);
                translation.insert(translation.end(), s.translation, s.translation + 3);
                rotation.insert(rotation.end(), s.rotation, s.rotation + 4);
                scale.insert(scale.end(), s.scale, s.scale + 3);
                hidden |= hiddenIn(node, f);
            }
            if (changes(translation, 3)) addChannel(node, "translation", translation, 3, false);
            if (changes(rotation, 4)) addChannel(node, "rotation", rotation, 4, false);
            if (changes(scale, 3)) addChannel(node, "scale", scale, 3, hidden);
        }
        if (!animation.channels.empty()) model_.animations.push_back(animation);
    }

private:
    // Whether the node or one below it shows a shape with triangles.
    bool markShown(size_t node) {
        const SceneTimeline::Node& n = timeline_.nodes()[node];
        bool shown = n.mesh != SceneNode::kNoMesh &&
                     !primitives_[catalogue_.meshes[n.mesh].shape].attributes.empty();
        for (const size_t child : n.children) {
            parent_[child] = node;
            shown = markShown(child) || shown;
        }
        shown_[node] = shown;
        return shown;
    }

    // Not drawn in a frame that draws its parent: it must vanish there.
    bool hiddenIn(size_t node, size_t frame) const {
        return node != 0 && !timeline_.drawn(node, frame) && timeline_.drawn(parent_[node], frame);
    }

    // The node's transformation in the frame as the file holds it: the rotation on the
    // side of the one before (a quaternion and its negation are the same rotation, but
    // interpolation takes the way between the numbers), the scale 0 where hidden.
    Sample shownSample(size_t node, size_t frame) {
        Sample s = timeline_.sample(node, frame);
        if (frame > 0) {
            const float* before = previousRotation_.data();
            const float dot = before[0] * s.rotation[0] + before[1] * s.rotation[1] +
                              before[2] * s.rotation[2] + before[3] * s.rotation[3];
            if (dot < 0)
                for (float& r : s.rotation)
                    r = -r;
        }
        std::copy(s.rotation, s.rotation + 4, previousRotation_.begin());
        if (hiddenIn(node, frame)) std::fill(s.scale, s.scale + 3, 0.f);
        return s;
    }

    static bool changes(const std::vector<float>& values, int width) {
        for (size_t i = size_t(width); i < values.size(); ++i)
            if (values[i] != values[i % size_t(width)]) return true;
        return false;
    }

    int meshFor(size_t mesh) {
        if (meshOf_[mesh] >= 0) return meshOf_[mesh];
        const SceneCatalogue::Mesh& pair = catalogue_.meshes[mesh];
        tinygltf::Mesh gltfMesh;
        gltfMesh.name = catalogue_.shapes[pair.shape].name();
        gltfMesh.primitives.push_back(primitives_[pair.shape]);
        gltfMesh.primitives[0].material = int(pair.colour);
        model_.meshes.push_back(gltfMesh);
        return meshOf_[mesh] = int(model_.meshes.size() - 1);
    }

    int addNode(size_t node) {
        const SceneTimeline::Node& n = timeline_.nodes()[node];
        const int index = int(model_.nodes.size());
        gltfNode_[node] = index;
        model_.nodes.emplace_back();
        {
            tinygltf::Node& out = model_.nodes.back();
            out.name = gltfText(n.name);
            const Sample s = shownSample(node, 0);
            if (s.translation[0] != 0 || s.translation[1] != 0 || s.translation[2] != 0)
                out.translation.assign(s.translation, s.translation + 3);
            if (s.rotation[0] != 0 || s.rotation[1] != 0 || s.rotation[2] != 0 ||
                s.rotation[3] != 1)
                out.rotation.assign(s.rotation, s.rotation + 4);
            if (s.scale[0] != 1 || s.scale[1] != 1 || s.scale[2] != 1)
                out.scale.assign(s.scale, s.scale + 3);
        }
        if (n.mesh != SceneNode::kNoMesh && shown_[node]) {
            const int mesh = meshFor(n.mesh);
            model_.nodes[size_t(index)].mesh = mesh;
        }
        std::vector<int> children;
        for (const size_t child : n.children)
            if (shown_[child]) children.push_back(addNode(child));
        model_.nodes[size_t(index)].children = children;
        return index;
    }

    const SceneTimeline& timeline_;
    const SceneCatalogue& catalogue_;
    tinygltf::Model& model_;
    std::vector<tinygltf::Primitive> primitives_; // per shape; no attributes: no triangles
    std::vector<int> meshOf_;                     // per catalogue mesh: the glTF mesh
    std::vector<char> shown_;
    std::vector<int> gltfNode_; // per timeline node; -1: not in the file
    std::vector<size_t> parent_;
    std::array<float, 4> previousRotation_{0, 0, 0, 1};
};
} // namespace

bool gltfSceneBytes(const char* path, const SceneTimeline& timeline,
                    const SceneCatalogue& catalogue, const std::vector<FrameMesh>& shapes,
                    const std::string& name, double framesPerSecond, std::string& bytes) {
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "Orvane Modeler";
    model.buffers.emplace_back();
    const std::string title = gltfText(name);
    if (timeline.frameCount() > 0) {
        SceneWriter writer(timeline, catalogue, shapes, model);
        tinygltf::Scene scene;
        scene.name = title;
        scene.nodes.push_back(writer.addNodes(title));
        model.scenes.push_back(scene);
        if (timeline.frameCount() > 1) writer.addAnimation(title, framesPerSecond);
    }
    model.defaultScene = 0;
    if (model.buffers[0].data.empty()) model.buffers.clear();
    // Materials no node shows would only be noise to a reader.
    std::vector<char> used(model.materials.size(), 0);
    for (const tinygltf::Mesh& mesh : model.meshes)
        used[size_t(mesh.primitives[0].material)] = 1;
    if (std::find(used.begin(), used.end(), 0) != used.end()) {
        std::vector<int> renumbered(used.size(), -1);
        std::vector<tinygltf::Material> kept;
        for (size_t i = 0; i < used.size(); ++i)
            if (used[i]) {
                renumbered[i] = int(kept.size());
                kept.push_back(model.materials[i]);
            }
        model.materials = kept;
        for (tinygltf::Mesh& mesh : model.meshes)
            mesh.primitives[0].material = renumbered[size_t(mesh.primitives[0].material)];
        // Named by their place, as the mesh export names the colours it has.
        for (size_t i = 0; i < kept.size(); ++i) {
            float c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = float(kept[i].pbrMetallicRoughness.baseColorFactor[size_t(k)]);
            model.materials[i].name = FrameMesh::materialName(i, c);
        }
    }

    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToStream(&model, out, false, true)) {
        std::fprintf(stderr, "Error: couldn't write %s: the glTF writer failed\n",
                     escapedText(path).c_str());
        return false;
    }
    bytes = out.str();
    return true;
}

bool saveGltfScene(const char* path, const SceneTimeline& timeline, const SceneCatalogue& catalogue,
                   const std::vector<FrameMesh>& shapes, const std::string& name,
                   double framesPerSecond) {
    std::string bytes;
    return gltfSceneBytes(path, timeline, catalogue, shapes, name, framesPerSecond, bytes) &&
           saveFileBytes(path, bytes);
}
