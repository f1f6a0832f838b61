/*
 * Sums a frame's triangles over its pieces, and names materials by index and colour.
 */
#include "render/mesh/FrameMesh.h"

#include <cmath>
#include <cstdio>

size_t FrameMesh::triangleCount() const {
    size_t n = 0;
    for (const MeshPiece& piece : pieces)
        n += piece.triangleCount();
    return n;
}

std::string FrameMesh::materialName(size_t i) const {
    return materialName(i, pieces[i].diffuse);
}

std::string FrameMesh::materialName(size_t i, const float c[3]) {
    char name[40];
    auto byte = [](float v) {
        // A NaN or a negative becomes 0, and 0.2 becomes 51, written 33; the clamp keeps two
        // digits each.
        return unsigned(std::lround(std::fmin(std::fmax(v, 0.f), 1.f) * 255));
    };
    std::snprintf(name, sizeof name, "material%zu-%02x%02x%02x", i, byte(c[0]), byte(c[1]),
                  byte(c[2]));
    return name;
}
