/*
 * Builds the two texts of an OBJ export from a captured mesh: the return value is the OBJ file,
 * and `materials` is overwritten with the library it refers to. Both take their material names
 * from mesh.materialName(i), so the newmtl and usemtl lines agree. The OBJ text goes over the
 * pieces three times, for positions, normals and faces, so the vertex numbering runs on from piece
 * to piece.
 */
#pragma once

#include "render/scene/FrameCapture.h"

#include <cstdio>
#include <string>

// The OBJ text of a mesh as printf writes it, number by number ("%.9g", "%zu"): the text
// that saveObj must write to the byte, made the slow, plain way.
inline std::string printfObj(const FrameMesh& mesh, const std::string& name,
                             const std::string& mtlName, std::string& materials) {
    std::string text;
    char line[256];
    auto add = [&](std::string& to, int length) { to.append(line, size_t(length)); };
    materials = "# Orvane Modeler: diffuse colours of the pieces\n";
    for (size_t i = 0; i < mesh.pieces.size(); ++i) {
        const float* c = mesh.pieces[i].diffuse;
        add(materials,
            std::snprintf(line, sizeof line,
                          "\nnewmtl %s\nKa 0 0 0\nKd %.9g %.9g %.9g\nKs 0 0 0\nd 1\nillum 1\n",
                          mesh.materialName(i).c_str(), c[0], c[1], c[2]));
    }
    text =
        "# Orvane Modeler: model units (metres), +y up\nmtllib " + mtlName + "\no " + name + "\n";
    for (const MeshPiece& piece : mesh.pieces)
        for (size_t v = 0; v < piece.vertexCount(); ++v) {
            const float* p = &piece.positions[3 * v];
            add(text, std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", p[0], p[1], p[2]));
        }
    for (const MeshPiece& piece : mesh.pieces)
        for (size_t v = 0; v < piece.vertexCount(); ++v) {
            const float* n = &piece.normals[3 * v];
            add(text, std::snprintf(line, sizeof line, "vn %.9g %.9g %.9g\n", n[0], n[1], n[2]));
        }
    // OBJ counts vertices from 1 through the whole file, while a piece's indices start at 0 again.
    // If the first piece has 4 vertices, `first` is 5 for the second, and its index 2 is written
    // as 7.
    size_t first = 1;
    for (size_t i = 0; i < mesh.pieces.size(); ++i) {
        const MeshPiece& piece = mesh.pieces[i];
        text += "usemtl " + mesh.materialName(i) + "\n";
        for (size_t t = 0; t < piece.triangleCount(); ++t) {
            const size_t a = first + piece.indices[3 * t], b = first + piece.indices[3 * t + 1],
                         c = first + piece.indices[3 * t + 2];
            // Position and normal share one number, since both loops above write one line a vertex
            // in the same order.
            add(text, std::snprintf(line, sizeof line, "f %zu//%zu %zu//%zu %zu//%zu\n", a, a, b, b,
                                    c, c));
        }
        first += piece.vertexCount();
    }
    return text;
}
