#pragma once

#include <tiny_gltf.h>

#include <cstddef>
#include <vector>

// What both glTF writers (the frame's mesh and the run's scene) build their binary buffer
// with: the model's one buffer, views of it and accessors of the views.

// Appends the values to buffer 0 as a view of their own; returns the view. `target` is 0 for
// data that is no vertex attribute or index (an animation's).
template <typename T>
int addView(tinygltf::Model& model, const std::vector<T>& values, int target) {
    std::vector<unsigned char>& data = model.buffers[0].data;
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = data.size();
    view.byteLength = values.size() * sizeof(T);
    view.target = target;
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    data.insert(data.end(), bytes, bytes + view.byteLength);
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
