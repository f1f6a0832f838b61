#include "render/ObjFile.h"

#include "files/FileName.h"
#include "files/MessageText.h"
#include "files/ReplacingFile.h"
#include "render/FrameCapture.h"

#include <cstdio>
#include <filesystem>

// The extension as frame names see it, so that frame 7 of "fly.obj" (fly-0007.obj) has
// fly-0007.mtl, the name frame 7 of fly.mtl would have.
std::string mtlPathFor(const std::string& objPath) {
    return objPath.substr(0, extensionStart(objPath)) + ".mtl";
}

namespace {
// Names in OBJ end at white space.
std::string oneWord(const std::string& text) {
    std::string word = text.empty() ? "creature" : text;
    for (char& c : word)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = '_';
    return word;
}

// %.9g gives every float back exactly when it is read as a float.
void writeMaterials(std::FILE* out, const FrameMesh& mesh) {
    std::fprintf(out, "# Orvane Modeler: diffuse colours of the pieces\n");
    for (size_t i = 0; i < mesh.pieces.size(); ++i) {
        const float* c = mesh.pieces[i].diffuse;
        std::fprintf(out, "\nnewmtl %s\nKa 0 0 0\nKd %.9g %.9g %.9g\nKs 0 0 0\nd 1\nillum 1\n",
                     mesh.materialName(i).c_str(), c[0], c[1], c[2]);
    }
}

void writeGeometry(std::FILE* out, const FrameMesh& mesh, const std::string& name,
                   const std::string& mtlName) {
    std::fprintf(out, "# Orvane Modeler: model units (metres), +y up\nmtllib %s\no %s\n",
                 mtlName.c_str(), name.c_str());
    for (const MeshPiece& piece : mesh.pieces)
        for (size_t v = 0; v < piece.vertexCount(); ++v) {
            const float* p = &piece.positions[3 * v];
            std::fprintf(out, "v %.9g %.9g %.9g\n", p[0], p[1], p[2]);
        }
    for (const MeshPiece& piece : mesh.pieces)
        for (size_t v = 0; v < piece.vertexCount(); ++v) {
            const float* n = &piece.normals[3 * v];
            std::fprintf(out, "vn %.9g %.9g %.9g\n", n[0], n[1], n[2]);
        }
    size_t first = 1; // OBJ counts from 1
    for (size_t i = 0; i < mesh.pieces.size(); ++i) {
        const MeshPiece& piece = mesh.pieces[i];
        std::fprintf(out, "usemtl %s\n", mesh.materialName(i).c_str());
        for (size_t t = 0; t < piece.triangleCount(); ++t) {
            const size_t a = first + piece.indices[3 * t], b = first + piece.indices[3 * t + 1],
                         c = first + piece.indices[3 * t + 2];
            std::fprintf(out, "f %zu//%zu %zu//%zu %zu//%zu\n", a, a, b, b, c, c);
        }
        first += piece.vertexCount();
    }
}
} // namespace

bool saveObj(const char* path, const FrameMesh& mesh, const std::string& name) {
    const std::string mtlPath = mtlPathFor(path ? path : "");
    if (path && mtlPath == path) {
        std::fprintf(stderr, "Error: couldn't write %s: its materials would overwrite it\n",
                     escapedText(path).c_str());
        return false;
    }
    ReplacingFile obj(path);
    if (!obj.stream()) return false;
    ReplacingFile mtl(mtlPath.c_str());
    if (!mtl.stream()) return false;
    writeObj(obj.stream(), mtl.stream(), std::filesystem::path(mtlPath).filename().string(), mesh,
             name);
    // Neither file takes its name unless both were written whole: a write error of the
    // geometry (a full disk) shows at its flush, before the materials go into place, which
    // they do first since the geometry names them.
    if (std::fflush(obj.stream()) != 0 || std::ferror(obj.stream())) return obj.commit();
    return mtl.commit() && obj.commit();
}

void writeObj(std::FILE* obj, std::FILE* mtl, const std::string& mtlName, const FrameMesh& mesh,
              const std::string& name) {
    writeMaterials(mtl, mesh);
    writeGeometry(obj, mesh, oneWord(name), mtlName);
}
