#pragma once

#include "render/scene/FrameCapture.h"

#include <string>
#include <vector>

// One triangle of an exported mesh, as a file gives it back.
struct MeshTriangle {
    float position[3][3];
    float normal[3][3];
    float diffuse[3];
    bool operator==(const MeshTriangle& other) const;
};

// The triangles of a mesh in order: piece after piece, as the files store them.
std::vector<MeshTriangle> trianglesOf(const FrameMesh& mesh);

namespace tinygltf {
class Model;
struct Primitive;
} // namespace tinygltf
// The elements of a glTF accessor as floats (or 32-bit indices), checked against what the
// exporters promise: tightly packed, of the expected component type and width.
template <typename T>
bool gltfElements(const tinygltf::Model& model, int accessor, int componentType, int width,
                  std::vector<T>& out, std::string& error);

// A triangle primitive's positions and normals (three floats a vertex) and its indices; false
// with `error` set when it holds other than these.
bool primitiveArrays(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                     std::vector<float>& positions, std::vector<float>& normals,
                     std::vector<uint32_t>& indices, std::string& error);

// Readers of the files the exporters write; on failure, error says why.
bool readGlb(const std::string& path, std::vector<MeshTriangle>& triangles, std::string& error);
bool readObj(const std::string& path, std::vector<MeshTriangle>& triangles, std::string& error);

// What the Khronos glTF validator found in a set of files, added up.
struct GltfReport {
    bool ran = false; // false: node or the validator (installed by the test set-up) is missing
    int errors = 0, warnings = 0, infos = 0, hints = 0;
    std::string text; // what it printed: per file a count, then every message
};
GltfReport validateGltf(const std::vector<std::string>& paths);

// Draws the triangles under the current modelview matrix with the material setters.
void drawTriangles(const std::vector<MeshTriangle>& triangles);
