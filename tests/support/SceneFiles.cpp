/*
 * Reads binary glTF files back as plain data for comparison: world-space triangles, or the camera
 * and lights, at a chosen moment of the animation. SceneReader first fixes a local pose for the
 * nodes with pose(); collect() and view() then go down the scene's tree from its roots,
 * multiplying each node's matrix onto its parent's. The triangles are gathered by colour on the
 * way and flattened into one list at the end. meshDifference() compares two such lists triangle by
 * triangle, so their order matters.
 */
#include "support/SceneFiles.h"
#include "support/ColumnMatrix.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>

namespace {
using Matrix = ColumnMatrix;

// The triangle's corners (positions and normals, as bits), from its least corner on, so that
// the same triangle started at another corner has the same key.
std::array<std::uint32_t, 18> cornersKey(const MeshTriangle& triangle) {
    std::array<std::array<std::uint32_t, 6>, 3> corners;
    for (int k = 0; k < 3; ++k) {
        std::memcpy(corners[k].data(), triangle.position[k], 12);
        std::memcpy(corners[k].data() + 3, triangle.normal[k], 12);
    }
    // Corners compare number by number as bit patterns. Only the starting corner changes, not the
    // direction round the triangle: ABC and BCA get the same key, but ACB gets another, so the two
    // sides of a surface stay apart.
    const int first = int(std::min_element(corners.begin(), corners.end()) - corners.begin());
    std::array<std::uint32_t, 18> key;
    for (int k = 0; k < 3; ++k)
        std::copy(corners[(first + k) % 3].begin(), corners[(first + k) % 3].end(),
                  key.begin() + 6 * k);
    return key;
}

// The value of one channel at `seconds`, as glTF defines its interpolation.
void evaluate(const std::vector<float>& times, const std::vector<float>& values, int width,
              bool step, bool rotation, float seconds, double* out) {
    // Ends at the last key not later than `seconds`: with keys at 0, 1 and 2, the time 1.5 gives i
    // = 1.
    size_t i = 0;
    while (i + 1 < times.size() && times[i + 1] <= seconds)
        ++i;
    const float* a = &values[i * width];
    // Outside the keys' range the nearest end value holds, so there is no extrapolation; a stepped
    // channel keeps its key's value until the next one.
    if (step || i + 1 >= times.size() || seconds <= times[i]) {
        for (int k = 0; k < width; ++k)
            out[k] = a[k];
        return;
    }
    const float* b = &values[(i + 1) * width];
    const double u = (double(seconds) - times[i]) / (double(times[i + 1]) - times[i]);
    if (!rotation) {
        for (int k = 0; k < width; ++k)
            out[k] = a[k] + (b[k] - a[k]) * u;
        return;
    }
    double dot = 0;
    for (int k = 0; k < 4; ++k)
        dot += double(a[k]) * b[k];
    // q and -q are the same rotation. Turning b's sign when the dot product is negative makes the
    // interpolation take the shorter way round.
    const double sign = dot < 0 ? -1 : 1;
    dot = std::fabs(dot);
    double wa = 1 - u, wb = u;
    // For nearly equal rotations sin(angle) is close to 0 and the division would lose its
    // precision, so the linear weights stay. For example, with angle 0.785 and u = 0.5 both
    // weights are 0.383 / 0.707 = 0.541.
    if (dot < 0.9999) {
        const double angle = std::acos(dot);
        wa = std::sin((1 - u) * angle) / std::sin(angle);
        wb = std::sin(u * angle) / std::sin(angle);
    }
    // Holds the squared length until the root is taken below. The linear weights and the rounding
    // of the stored floats leave the result slightly off unit length, which fromTrs() requires.
    double length = 0;
    for (int k = 0; k < 4; ++k) {
        out[k] = wa * a[k] + wb * sign * b[k];
        length += out[k] * out[k];
    }
    for (int k = 0; k < 4; ++k)
        out[k] /= std::sqrt(length);
}

// A node's local transformation. The defaults are the identity, so a property that the file leaves
// out has no effect.
struct Pose {
    double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
};

// Works on one loaded model at one moment. pose() must succeed before collect() or view(), which
// look nodes up in poses_. The colour groups are not emptied between calls, so use a new reader
// for another moment.
class SceneReader {
public:
    SceneReader(const tinygltf::Model& model, std::string& error) : model_(model), error_(error) {}

    // Starts from the transformations stored in the nodes and lets the first animation overwrite
    // the ones it drives. A negative time keeps the stored pose.
    bool pose(float seconds) {
        poses_.assign(model_.nodes.size(), Pose());
        for (size_t n = 0; n < model_.nodes.size(); ++n) {
            const tinygltf::Node& node = model_.nodes[n];
            for (size_t k = 0; k < node.translation.size(); ++k)
                poses_[n].t[k] = node.translation[k];
            for (size_t k = 0; k < node.rotation.size(); ++k)
                poses_[n].q[k] = node.rotation[k];
            for (size_t k = 0; k < node.scale.size(); ++k)
                poses_[n].s[k] = node.scale[k];
            // The pose is kept as separate translation, rotation and scale, so a node given as a
            // whole matrix is refused rather than read as the identity.
            if (!node.matrix.empty()) return error_ = "a node has a matrix", false;
        }
        if (seconds < 0 || model_.animations.empty()) return true;
        const tinygltf::Animation& animation = model_.animations[0];
        for (const tinygltf::AnimationChannel& channel : animation.channels) {
            const tinygltf::AnimationSampler& sampler = animation.samplers.at(channel.sampler);
            const bool rotation = channel.target_path == "rotation";
            const int width = rotation ? 4 : 3;
            std::vector<float> times, values;
            if (!gltfElements(model_, sampler.input, TINYGLTF_COMPONENT_TYPE_FLOAT, 1, times,
                              error_) ||
                !gltfElements(model_, sampler.output, TINYGLTF_COMPONENT_TYPE_FLOAT, width, values,
                              error_))
                return false;
            // evaluate() indexes without checks, so this must come first. Three rotation keys need
            // 3 * 4 = 12 values; a cubic spline, with three values a key, is refused here as well.
            if (times.empty() || values.size() != times.size() * width)
                return error_ = "a sampler's input and output differ in length", false;
            Pose& pose = poses_.at(size_t(channel.target_node));
            double* out = rotation                               ? pose.q
                          : channel.target_path == "translation" ? pose.t
                                                                 : pose.s;
            evaluate(times, values, width, sampler.interpolation == "STEP", rotation, seconds, out);
        }
        return true;
    }

    // Walks the tree first and touches the caller's list only after that has succeeded. The result
    // is grouped by colour, in the order in which the colours were first met, not in the order of
    // the nodes.
    bool collect(std::vector<MeshTriangle>& triangles) {
        const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // A negative index means that the file names no default scene; the first one is used then.
        const int scene = model_.defaultScene < 0 ? 0 : model_.defaultScene;
        for (const int root : model_.scenes.at(size_t(scene)).nodes)
            if (!walk(root, identity)) return false;
        triangles.clear();
        // As the mesh export writes them: a triangle drawn again over itself (two shapes in
        // one place) once, where it came first.
        for (const auto& colour : order_) {
            // The key leaves the colour out, so there is one set for each colour: equal triangles
            // in two colours are both kept.
            std::set<std::array<std::uint32_t, 18>> seen;
            for (const MeshTriangle& triangle : byColour_[colour])
                if (seen.insert(cornersKey(triangle)).second) triangles.push_back(triangle);
        }
        return true;
    }

    // The camera and the lights, in the order the scene's tree meets them.
    void view(GlbCamera& camera, std::vector<GlbLight>& lights) {
        const int scene = model_.defaultScene < 0 ? 0 : model_.defaultScene;
        for (const int root : model_.scenes.at(size_t(scene)).nodes)
            place(root, kIdentityMatrix, camera, lights);
    }

private:
    // The matrix's column `c` (its first three numbers), scaled to length 1 and by `sign`.
    static void unitColumn(const Matrix& m, int c, double sign, double out[3]) {
        const double length = std::sqrt(m[c * 4] * m[c * 4] + m[c * 4 + 1] * m[c * 4 + 1] +
                                        m[c * 4 + 2] * m[c * 4 + 2]);
        for (int r = 0; r < 3; ++r)
            out[r] = sign * m[c * 4 + r] / length;
    }

    // Visits a node before its children, so the lights come out in depth-first order and the first
    // camera met is the one kept.
    void place(int index, const Matrix& parent, GlbCamera& camera, std::vector<GlbLight>& lights) {
        const Pose& p = poses_.at(size_t(index));
        const Matrix world = multiply(parent, fromTrs(p.t, p.q, p.s));
        const tinygltf::Node& node = model_.nodes[size_t(index)];
        if (node.camera >= 0 && !camera.found) {
            camera.found = true;
            // In a column-major matrix the translation is in elements 12 to 14, which is where the
            // node's origin ends up.
            for (int r = 0; r < 3; ++r)
                camera.eye[r] = world[12 + r];
            // A glTF camera looks along its local -z with +y up, so the view direction is the
            // negated third column. A punctual light shines along -z too.
            unitColumn(world, 2, -1, camera.forward);
            unitColumn(world, 1, 1, camera.up);
            const tinygltf::PerspectiveCamera& lens =
                model_.cameras.at(size_t(node.camera)).perspective;
            camera.yfov = lens.yfov, camera.aspectRatio = lens.aspectRatio;
            camera.znear = lens.znear, camera.zfar = lens.zfar;
        }
        const auto extension = node.extensions.find("KHR_lights_punctual");
        // The extension on a node holds only an index into the model's list of lights.
        if (extension != node.extensions.end() && extension->second.Has("light")) {
            const tinygltf::Light& light =
                model_.lights.at(size_t(extension->second.Get("light").GetNumberAsInt()));
            GlbLight placed;
            placed.name = light.name;
            placed.type = light.type;
            unitColumn(world, 2, -1, placed.shines);
            for (size_t k = 0; k < 3 && k < light.color.size(); ++k)
                placed.colour[k] = light.color[k];
            placed.intensity = light.intensity;
            lights.push_back(placed);
        }
        for (const int child : node.children)
            place(child, world, camera, lights);
    }

    // Adds the node's mesh and then its children's, depth first. False stops the whole walk, with
    // the reason already in error_.
    bool walk(int index, const Matrix& parent) {
        const Pose& p = poses_.at(size_t(index));
        const Matrix world = multiply(parent, fromTrs(p.t, p.q, p.s));
        const double* m = world.data();
        // The normal matrix: the cofactors of the linear part, which is its inverse
        // transposed times the determinant.
        double normal[9];
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) {
                // Taking the other two rows and columns cyclically gives each cofactor its sign
                // without a separate factor. A scale of (2, 1, 1) gives the diagonal (1, 2, 2),
                // which turns the normal (1, 1, 0) into (1, 2, 0), still perpendicular to the
                // stretched surface.
                const int c0 = (c + 1) % 3, c1 = (c + 2) % 3, r0 = (r + 1) % 3, r1 = (r + 2) % 3;
                normal[c * 3 + r] =
                    m[c0 * 4 + r0] * m[c1 * 4 + r1] - m[c0 * 4 + r1] * m[c1 * 4 + r0];
            }
        // The determinant, expanded along the first row from the cofactors just found.
        const double det = m[0] * normal[0] + m[4] * normal[3] + m[8] * normal[6];
        if (det == 0) return true; // scaled to nothing: hidden, with all below it
        const tinygltf::Node& node = model_.nodes[size_t(index)];
        if (node.mesh >= 0 && !addMesh(model_.meshes.at(size_t(node.mesh)), m, normal, det))
            return false;
        for (const int child : node.children)
            if (!walk(child, world)) return false;
        return true;
    }

    bool addMesh(const tinygltf::Mesh& mesh, const double* m, const double* normal, double det) {
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            std::vector<float> positions, normals;
            std::vector<uint32_t> indices;
            if (!primitiveArrays(model_, primitive, positions, normals, indices, error_))
                return false;
            const std::vector<double>& c = model_.materials.at(size_t(primitive.material))
                                               .pbrMetallicRoughness.baseColorFactor;
            // Narrowed to float before it serves as the map's key, so colours are grouped by exact
            // equality of the values that end up in `diffuse`.
            const std::array<float, 3> colour = {float(c[0]), float(c[1]), float(c[2])};
            // Must come before the lookup below, because operator[] creates the entry and the
            // colour would then never be recorded as new.
            if (!byColour_.count(colour)) order_.push_back(colour);
            std::vector<MeshTriangle>& out = byColour_[colour];
            for (size_t t = 0; t + 2 < indices.size(); t += 3) {
                MeshTriangle triangle;
                for (int k = 0; k < 3; ++k) {
                    const size_t v = indices[t + k];
                    // Vertex v takes the floats 3v to 3v + 2. With 4 vertices there are 12 floats:
                    // v = 3 ends at 11 and passes, v = 4 would end at 14 and is refused.
                    if (3 * v + 2 >= positions.size()) return error_ = "index out of range", false;
                    const float* p = &positions[3 * v];
                    const float* n = &normals[3 * v];
                    double length = 0, turned[3];
                    for (int r = 0; r < 3; ++r) {
                        triangle.position[k][r] =
                            float(m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r]);
                        // The cofactors carry the determinant's sign, which would turn normals
                        // round under a mirroring node. With scale (-1, 1, 1) they are (1, -1,
                        // -1), so (0, 1, 0) becomes (0, -1, 0), and the factor -1 turns it back.
                        turned[r] =
                            (normal[r] * n[0] + normal[3 + r] * n[1] + normal[6 + r] * n[2]) *
                            (det < 0 ? -1 : 1);
                        length += turned[r] * turned[r];
                    }
                    for (int r = 0; r < 3; ++r)
                        triangle.normal[k][r] = float(turned[r] / std::sqrt(length));
                }
                std::copy(colour.begin(), colour.end(), triangle.diffuse);
                out.push_back(triangle);
            }
        }
        return true;
    }

    // Both are references to the caller's objects, which must outlive the reader.
    const tinygltf::Model& model_;
    std::string& error_;
    std::vector<Pose> poses_;
    // Colours as first met; the map below is sorted by value and cannot give that order.
    std::vector<std::array<float, 3>> order_;
    std::map<std::array<float, 3>, std::vector<MeshTriangle>> byColour_;
};
} // namespace

// On failure `triangles` is left as it was and `error` has the reason. A negative `seconds` reads
// the stored pose without the animation.
bool readGlbScene(const std::string& path, float seconds, std::vector<MeshTriangle>& triangles,
                  std::string& error) {
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string warning;
    if (!loader.LoadBinaryFromFile(&model, &error, &warning, path)) return false;
    SceneReader reader(model, error);
    return reader.pose(seconds) && reader.collect(triangles);
}

bool readGlbView(const std::string& path, float seconds, GlbCamera& camera,
                 std::vector<GlbLight>& lights, std::string& error) {
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string warning;
    if (!loader.LoadBinaryFromFile(&model, &error, &warning, path)) return false;
    SceneReader reader(model, error);
    if (!reader.pose(seconds)) return false;
    // The outputs are reset only once the pose is known, so a failed read leaves the caller's
    // values alone.
    camera = GlbCamera();
    lights.clear();
    reader.view(camera, lights);
    return true;
}

// An empty result means that the meshes match; otherwise it describes the first triangle that
// differs, or the two counts.
std::string meshDifference(const std::vector<MeshTriangle>& expected,
                           const std::vector<MeshTriangle>& actual, double tolerance) {
    if (expected.size() != actual.size())
        return std::to_string(actual.size()) + " triangles instead of " +
               std::to_string(expected.size());
    // The largest coordinate, but at least 1, so small meshes get an absolute tolerance and large
    // ones a relative one. With tolerance 1e-5 and a largest coordinate of 20, corners may differ
    // by 2e-4 and normals by 1e-4.
    double size = 1;
    for (const MeshTriangle& t : expected)
        for (const auto& corner : t.position)
            for (const float v : corner)
                size = std::max(size, double(std::fabs(v)));
    for (size_t i = 0; i < expected.size(); ++i) {
        const MeshTriangle &e = expected[i], &a = actual[i];
        double position = 0, normal = 0;
        for (int k = 0; k < 3; ++k)
            for (int r = 0; r < 3; ++r) {
                position =
                    std::max(position, double(std::fabs(e.position[k][r] - a.position[k][r])));
                normal = std::max(normal, double(std::fabs(e.normal[k][r] - a.normal[k][r])));
            }
        // Colours must agree bit for bit; the tolerance applies only to corners and normals.
        if (std::memcmp(e.diffuse, a.diffuse, sizeof e.diffuse) != 0 ||
            position > tolerance * size || normal > tolerance * 10) {
            char text[200];
            // Shows the first corner of each triangle, even if another one differs; the two
            // distances at the end are the largest over all three corners.
            std::snprintf(text, sizeof text,
                          "triangle %zu: corner (%g, %g, %g) instead of (%g, %g, %g), corners %g "
                          "and normals %g apart",
                          i, a.position[0][0], a.position[0][1], a.position[0][2], e.position[0][0],
                          e.position[0][1], e.position[0][2], position, normal);
            return text;
        }
    }
    return "";
}

// Names come in the order of the file's node indices, with an empty string for a node without a
// name. A file that cannot be loaded gives an empty list, and the reason is dropped.
std::vector<std::string> glbNodeNames(const std::string& path) {
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string error, warning;
    std::vector<std::string> names;
    if (!loader.LoadBinaryFromFile(&model, &error, &warning, path)) return names;
    for (const tinygltf::Node& node : model.nodes)
        names.push_back(node.name);
    return names;
}
