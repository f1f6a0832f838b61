#include "render/export/GltfFile.h"

#include "files/MessageText.h"
#include "files/ReplacingFile.h"
#include "render/export/GltfBuffers.h"
#include "render/mesh/FrameMesh.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <streambuf>

std::string gltfText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        const size_t length = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
        if (valid && (length > 1 || c >= 0x20))
            out.append(text, i, length);
        else
            out += '_';
        i += valid ? length : 1;
    }
    return out;
}

// The writer's stream straight into the file: the file's bytes are not gathered in memory a
// second and a third time (a string stream, then its string).
class FileStreamBuffer : public std::streambuf {
public:
    explicit FileStreamBuffer(std::FILE* file) : file_(file) {}

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        return std::streamsize(std::fwrite(bytes, 1, size_t(count), file_));
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
    }

private:
    std::FILE* file_;
};

namespace {

void addPiece(tinygltf::Model& model, const FrameMesh& mesh, size_t i) {
    const MeshPiece& piece = mesh.pieces[i];
    model.materials.push_back(matteMaterial(mesh.materialName(i), piece.diffuse));

    tinygltf::Primitive primitive = addTriangles(model, piece);
    primitive.material = int(model.materials.size() - 1);
    model.meshes[0].primitives.push_back(primitive);
}
} // namespace

bool saveGltf(const char* path, const FrameMesh& mesh, const std::string& name) {
    ReplacingFile file(path);
    if (!file.stream()) return false;
    return writeGltf(file.stream(), path, mesh, name) && file.commit();
}

bool writeGltf(std::FILE* out, const char* path, const FrameMesh& mesh, const std::string& name) {
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "Orvane Modeler";
    const std::string title = gltfText(name);

    tinygltf::Node node;
    node.name = title;
    bool anyTriangles = false;
    for (const MeshPiece& piece : mesh.pieces)
        anyTriangles |= piece.triangleCount() > 0;
    if (anyTriangles) {
        model.buffers.emplace_back();
        size_t bytes = 0; // the buffer's exact size, so that it never grows past it
        for (const MeshPiece& piece : mesh.pieces)
            if (piece.triangleCount() > 0)
                bytes += (piece.positions.size() + piece.normals.size()) * sizeof(float) +
                         piece.indices.size() * sizeof(uint32_t);
        model.buffers[0].data.reserve(bytes);
        model.meshes.emplace_back();
        model.meshes[0].name = title;
        for (size_t i = 0; i < mesh.pieces.size(); ++i)
            if (mesh.pieces[i].triangleCount() > 0) addPiece(model, mesh, i);
        node.mesh = 0;
    }
    model.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.name = title;
    scene.nodes.push_back(0);
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    FileStreamBuffer buffer(out);
    std::ostream bytes(&buffer);
    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToStream(&model, bytes, false, true)) {
        std::fprintf(stderr, "Error: couldn't write %s: the glTF writer failed\n",
                     escapedText(path).c_str());
        return false; // the caller leaves the file as it was
    }
    return true; // a write error stays in the stream's flag
}
