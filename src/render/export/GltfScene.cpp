#include "render/export/GltfScene.h"

#include "files/MessageText.h"
#include "files/ReplacingFile.h"
#include "render/export/GltfBuffers.h"
#include "render/export/GltfFile.h"
#include "render/export/SceneGraph.h"
#include "render/mesh/FrameMesh.h"
#include "viewing/ModelerView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {
using Sample = SceneTimeline::Sample;
using Quaternion = std::array<float, 4>; // x, y, z, w

// The unit quaternion of the rotation whose matrix has the columns x, y and z.
Quaternion fromColumns(const double x[3], const double y[3], const double z[3]) {
    const double trace = x[0] + y[1] + z[2];
    double q[4];
    if (trace > 0) {
        const double s = 2 * std::sqrt(trace + 1);
        q[0] = (y[2] - z[1]) / s, q[1] = (z[0] - x[2]) / s, q[2] = (x[1] - y[0]) / s;
        q[3] = s / 4;
    } else if (x[0] > y[1] && x[0] > z[2]) {
        const double s = 2 * std::sqrt(1 + x[0] - y[1] - z[2]);
        q[0] = s / 4, q[1] = (y[0] + x[1]) / s, q[2] = (z[0] + x[2]) / s;
        q[3] = (y[2] - z[1]) / s;
    } else if (y[1] > z[2]) {
        const double s = 2 * std::sqrt(1 + y[1] - x[0] - z[2]);
        q[0] = (y[0] + x[1]) / s, q[1] = s / 4, q[2] = (z[1] + y[2]) / s;
        q[3] = (z[0] - x[2]) / s;
    } else {
        const double s = 2 * std::sqrt(1 + z[2] - x[0] - y[1]);
        q[0] = (z[0] + x[2]) / s, q[1] = (z[1] + y[2]) / s, q[2] = s / 4;
        q[3] = (x[1] - y[0]) / s;
    }
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return {float(q[0] / length), float(q[1] / length), float(q[2] / length), float(q[3] / length)};
}

void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// False for a vector of length 0 (or nearly), left as it is.
bool normalise(double v[3]) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 1e-12)) return false;
    for (int k = 0; k < 3; ++k)
        v[k] /= length;
    return true;
}

// The turn of a glTF camera (which looks along its −z, its +y up) that looks from the eye
// at the look-at point with the eye's up, as the view's look-at matrix turns the world: its
// columns are the screen's right, its up and the way back to the eye. A view with no
// direction (the eye on the look-at point, or right over it along the up) keeps `before`.
Quaternion cameraTurn(const SceneEye& eye, const Quaternion& before) {
    double forward[3], up[3], right[3], screenUp[3], back[3];
    for (int k = 0; k < 3; ++k) {
        forward[k] = double(eye.lookAt[k]) - eye.eye[k];
        up[k] = eye.up[k];
    }
    if (!normalise(forward) || !normalise(up)) return before;
    cross(forward, up, right);
    if (!normalise(right)) return before;
    cross(right, forward, screenUp);
    for (int k = 0; k < 3; ++k)
        back[k] = -forward[k];
    return fromColumns(right, screenUp, back);
}

// The turn of a directional light, which shines along its node's −z, that shines from the
// direction `towards` (the GL light's position, w = 0): its +z turned onto that direction.
Quaternion lightTurn(const float towards[3]) {
    double d[3] = {towards[0], towards[1], towards[2]};
    if (!normalise(d)) return {0, 0, 0, 1};
    if (d[2] < -1 + 1e-9) return {1, 0, 0, 0}; // half a turn about x
    // Half the angle between +z and d: the axis z × d = (−d.y, d.x, 0), w = 1 + z·d.
    double q[4] = {-d[1], d[0], 0, 1 + d[2]};
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[3] * q[3]);
    return {float(q[0] / length), float(q[1] / length), 0.f, float(q[3] / length)};
}

// The same rotation on the side of `before`: interpolation takes the way between the
// numbers, and a quaternion and its negation are the same rotation.
void besides(const Quaternion& before, Quaternion& q) {
    if (before[0] * q[0] + before[1] * q[1] + before[2] * q[2] + before[3] * q[3] < 0)
        for (float& r : q)
            r = -r;
}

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

    // The camera's node, and the lights' nodes, for the scene's list of nodes.
    std::vector<int> addCameraAndLights(const SceneCamera& camera) {
        std::vector<int> nodes;
        if (camera.eyes.empty()) return nodes;
        tinygltf::Camera lens;
        lens.type = "perspective";
        lens.perspective.yfov = kFieldOfView * M_PI / 180;
        lens.perspective.aspectRatio = camera.aspectRatio;
        lens.perspective.znear = kNearPlane;
        lens.perspective.zfar = kFarPlane;
        model_.cameras.push_back(lens);
        Quaternion turn{0, 0, 0, 1};
        for (const SceneEye& eye : camera.eyes) {
            Quaternion next = cameraTurn(eye, turn);
            besides(turn, next);
            cameraTurns_.push_back(turn = next);
            cameraPlaces_.push_back({eye.eye[0], eye.eye[1], eye.eye[2]});
        }
        tinygltf::Node node;
        node.name = "camera";
        node.camera = 0;
        node.translation.assign(cameraPlaces_[0].begin(), cameraPlaces_[0].end());
        node.rotation.assign(cameraTurns_[0].begin(), cameraTurns_[0].end());
        cameraNode_ = int(model_.nodes.size());
        model_.nodes.push_back(node);
        nodes.push_back(cameraNode_);

        for (size_t i = 0; i < std::size(kFrameLights); ++i) {
            const FrameLight& frameLight = kFrameLights[i];
            tinygltf::Light light;
            light.name = "light " + std::to_string(i);
            light.type = "directional";
            light.color.assign(frameLight.diffuse, frameLight.diffuse + 3);
            // A matte glTF surface reflects the light's illuminance times its colour over π;
            // the view's lighting, the diffuse colour itself: π lux match it.
            light.intensity = M_PI;
            model_.lights.push_back(light);
            tinygltf::Node lightNode;
            lightNode.name = light.name;
            const Quaternion q = lightTurn(frameLight.position);
            lightNode.rotation.assign(q.begin(), q.end());
            tinygltf::Value::Object reference;
            reference["light"] = tinygltf::Value(int(i));
            lightNode.extensions["KHR_lights_punctual"] = tinygltf::Value(reference);
            nodes.push_back(int(model_.nodes.size()));
            model_.nodes.push_back(lightNode);
        }
        return nodes;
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
        // `node`: the glTF node's index.
        auto addChannel = [&](int node, const char* path, const std::vector<float>& values,
                              int width, bool step) {
            if (input < 0) input = addFloats(model_, times, 1, 0, true);
            tinygltf::AnimationSampler sampler;
            sampler.input = input;
            sampler.output = addFloats(model_, values, width, 0, false);
            sampler.interpolation = step ? "STEP" : "LINEAR";
            animation.samplers.push_back(sampler);
            tinygltf::AnimationChannel channel;
            channel.sampler = int(animation.samplers.size() - 1);
            channel.target_node = node;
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
            if (changes(translation, 3))
                addChannel(gltfNode_[node], "translation", translation, 3, false);
            if (changes(rotation, 4)) addChannel(gltfNode_[node], "rotation", rotation, 4, false);
            if (changes(scale, 3)) addChannel(gltfNode_[node], "scale", scale, 3, hidden);
        }
        if (cameraNode_ >= 0) {
            std::vector<float> translation, rotation;
            for (size_t f = 0; f < frames; ++f) {
                translation.insert(translation.end(), cameraPlaces_[f].begin(),
                                   cameraPlaces_[f].end());
                rotation.insert(rotation.end(), cameraTurns_[f].begin(), cameraTurns_[f].end());
            }
            if (changes(translation, 3))
                addChannel(cameraNode_, "translation", translation, 3, false);
            if (changes(rotation, 4)) addChannel(cameraNode_, "rotation", rotation, 4, false);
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
    int cameraNode_ = -1;                            // the glTF node, when there is a camera
    std::vector<std::array<float, 3>> cameraPlaces_; // per frame: the eye
    std::vector<Quaternion> cameraTurns_;            // per frame, each beside the one before
};
} // namespace

bool gltfSceneBytes(const char* path, const SceneTimeline& timeline,
                    const SceneCatalogue& catalogue, const std::vector<FrameMesh>& shapes,
                    const SceneCamera& camera, const std::string& name, double framesPerSecond,
                    std::string& bytes) {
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
        for (const int node : writer.addCameraAndLights(camera))
            scene.nodes.push_back(node);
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
                   const std::vector<FrameMesh>& shapes, const SceneCamera& camera,
                   const std::string& name, double framesPerSecond) {
    std::string bytes;
    return gltfSceneBytes(path, timeline, catalogue, shapes, camera, name, framesPerSecond,
                          bytes) &&
           saveFileBytes(path, bytes);
}
