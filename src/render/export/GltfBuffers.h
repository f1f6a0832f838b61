#pragma once

#include "render/mesh/FrameMesh.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// What both glTF writers (the frame's mesh and the run's scene) build their files with: the
// model's one buffer, views of it and accessors of the views, and the materials.

// The bytes of buffer 0 that a writer sends from where they already lie, in this order,
// instead of copying them into the model: each view's values.
using BufferParts = std::vector<std::pair<const void*, size_t>>;

// Appends the values to buffer 0 as a view of their own; returns the view. `target` is 0 for
// data that is no vertex attribute or index (an animation's). With `parts`, the values are
// not copied: the view is laid out behind the views before it, and the values are added to
// the parts, which the writer sends as the buffer.
template <typename T>
int addView(tinygltf::Model& model, const std::vector<T>& values, int target,
            BufferParts* parts = nullptr) {
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteLength = values.size() * sizeof(T);
    view.target = target;
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    if (parts) {
        if (!model.bufferViews.empty())
            view.byteOffset =
                model.bufferViews.back().byteOffset + model.bufferViews.back().byteLength;
        parts->emplace_back(bytes, view.byteLength);
    } else {
        std::vector<unsigned char>& data = model.buffers[0].data;
        view.byteOffset = data.size();
        data.insert(data.end(), bytes, bytes + view.byteLength);
    }
    model.bufferViews.push_back(view);
    return int(model.bufferViews.size() - 1);
}

// `count` elements of `type` (TINYGLTF_TYPE_VEC3 and so on) in the view; returns the accessor.
inline int addAccessor(tinygltf::Model& model, int view, int componentType, size_t count,
                       int type) {
    tinygltf::Accessor accessor;
    accessor.bufferView = view;
    accessor.componentType = componentType;
    accessor.count = count;
    accessor.type = type;
    model.accessors.push_back(accessor);
    return int(model.accessors.size() - 1);
}

// Floats, `width` (1, 3 or 4) to an element, with their bounds if asked (which positions and
// key times need); returns the accessor.
inline int addFloats(tinygltf::Model& model, const std::vector<float>& values, int width,
                     int target, bool bounds, BufferParts* parts = nullptr) {
    const int types[] = {0, TINYGLTF_TYPE_SCALAR, 0, TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4};
    const size_t count = values.size() / size_t(width);
    const int accessor = addAccessor(model, addView(model, values, target, parts),
                                     TINYGLTF_COMPONENT_TYPE_FLOAT, count, types[width]);
    if (bounds && count > 0) {
        tinygltf::Accessor& a = model.accessors[size_t(accessor)];
        a.minValues.assign(size_t(width), 0);
        a.maxValues.assign(size_t(width), 0);
        for (int k = 0; k < width; ++k) {
            float low = values[size_t(k)], high = low;
            for (size_t i = 0; i < count; ++i) {
                low = std::min(low, values[i * size_t(width) + size_t(k)]);
                high = std::max(high, values[i * size_t(width) + size_t(k)]);
            }
            a.minValues[size_t(k)] = low;
            a.maxValues[size_t(k)] = high;
        }
    }
    return accessor;
}

// A material of one diffuse colour, matte and not metal, as the window's lighting shows it.
inline tinygltf::Material matteMaterial(const std::string& name, const float diffuse[3]) {
    tinygltf::Material material;
    material.name = name;
    material.pbrMetallicRoughness.baseColorFactor = {diffuse[0], diffuse[1], diffuse[2], 1.0};
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 1.0;
    material.doubleSided = true; // the window culls no faces
    return material;
}

// The piece's triangles as a primitive without its material: positions (with their bounds),
// normals and indices, each a view of its own in that order; `parts` as addView takes it.
inline tinygltf::Primitive addTriangles(tinygltf::Model& model, const MeshPiece& piece,
                                        BufferParts* parts = nullptr) {
    tinygltf::Primitive primitive;
    primitive.attributes["POSITION"] =
        addFloats(model, piece.positions, 3, TINYGLTF_TARGET_ARRAY_BUFFER, true, parts);
    primitive.attributes["NORMAL"] =
        addFloats(model, piece.normals, 3, TINYGLTF_TARGET_ARRAY_BUFFER, false, parts);
    primitive.indices = addAccessor(
        model, addView(model, piece.indices, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER, parts),
        TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, piece.indices.size(), TINYGLTF_TYPE_SCALAR);
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    return primitive;
}
