#pragma once

// Room mesh/: the frame's triangles as an indexed mesh, welded from the corners a frame's
// recording gives (no OpenGL). Includes nothing of the renderer's other rooms.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The triangles of one diffuse colour, in the order the frame drew them.
struct MeshPiece {
    float diffuse[3] = {0, 0, 0};  // r, g, b, 0 to 1
    std::vector<float> positions;  // x, y, z per vertex, model units
    std::vector<float> normals;    // x, y, z per vertex, unit length
    std::vector<uint32_t> indices; // three per triangle, counter-clockwise as drawn

    size_t vertexCount() const { return positions.size() / 3; }
    size_t triangleCount() const { return indices.size() / 3; }
};

// One frame's geometry in model space (the creature's frame, the camera taken out).
struct FrameMesh {
    std::vector<MeshPiece> pieces; // one per diffuse colour, in order of first use
    size_t zeroAreaTriangles = 0;  // sent to GL but left out: they cover nothing
    size_t duplicateTriangles = 0; // sent again over themselves (same corners, normals,
                                   // colour and winding), written once

    size_t triangleCount() const;
    // A name for the material of pieces[i], the same in every file format, made of letters,
    // digits and '-' only: "material0-33b380" for the first piece, with its colour in hex.
    std::string materialName(size_t i) const;
    // The same name for the i-th of any list of colours.
    static std::string materialName(size_t i, const float diffuse[3]);
};
