#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Records the triangles that a frame sends to OpenGL, as OpenGL itself assembles them from
// the frame's quad strips, fans, quads and triangles: transform feedback captures every
// vertex after the modelview and normal matrices have been applied, with the current
// material's diffuse colour (or the current colour where the shade mode sends colours
// instead of materials). Nothing is rasterised while it records, so the frame buffer keeps
// what it held. The frame's own drawing code runs unchanged, which is what keeps the mesh
// from drifting away from the picture: there is no second description of the shapes.
//
// Needs a current context of OpenGL 3.0 or later in its compatibility profile (Mesa gives
// 4.5). Restores the program, buffer and discard state it changes.
class FrameCapture {
public:
    // Runs drawFrame once, recording its triangles in chunks of at most chunkTriangles, and
    // only if a chunk did not fit (a shape that sends more than GLU's quadrics can, or what
    // the frame draws past its shapes), once again with room for it. camera is the viewing
    // transformation that the frame loads before its model (column-major, as glGetDoublev returns
    // it); its inverse takes eye coordinates back to model space. False, with one line on stderr,
    // if the context cannot record.
    static bool capture(const std::function<void()>& drawFrame, const double camera[16],
                        FrameMesh& mesh, size_t chunkTriangles = kChunkTriangles);
    // The room of each of the two recording buffers: 9.4 MB, about twenty chunks of a High
    // frame.
    static constexpr size_t kChunkTriangles = 65536;
};
