#include "render/export/GltfFile.h"

#include "files/MessageText.h"
#include "files/ReplacingFile.h"
#include "render/export/GltfBuffers.h"
#include "render/mesh/FrameMesh.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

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

namespace {

void addPiece(tinygltf::Model& model, const FrameMesh& mesh, size_t i, BufferParts& parts) {
    const MeshPiece& piece = mesh.pieces[i];
    model.materials.push_back(matteMaterial(mesh.materialName(i), piece.diffuse));

    tinygltf::Primitive primitive = addTriangles(model, piece, &parts);
    primitive.material = int(model.materials.size() - 1);
    model.meshes[0].primitives.push_back(primitive);
}

// Puts the buffer's entry, `"buffers":[{"byteLength":bytes}]`, into the writer's JSON object
// where the writer would have put it: its keys come sorted, compact, and "buffers" goes
// before the first key of the top level that sorts after it.
void addBufferEntry(std::string& json, size_t bytes) {
    const std::string entry = "\"buffers\":[{\"byteLength\":" + std::to_string(bytes) + "}]";
    int depth = 0;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            size_t end = i + 1;
            while (json[end] != '"')
                end += json[end] == '\\' ? 2 : 1;
            if (depth == 1 && (json[i - 1] == '{' || json[i - 1] == ',') &&
                json.compare(i + 1, end - i - 1, "buffers") > 0) {
                json.insert(i, entry + ",");
                return;
            }
            i = end;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    json.insert(json.size() - 1, (json.size() > 2 ? "," : "") + entry); // before the last '}'
}

// A 32-bit number as the file holds it, least significant byte first.
void putWord(unsigned char* at, size_t value) {
    for (int k = 0; k < 4; ++k)
        at[k] = static_cast<unsigned char>(value >> (8 * k));
}

// The binary container around the JSON and the buffer's parts, as the glTF writer lays it out:
// the header, the JSON chunk padded with spaces, the binary chunk (only for a buffer of some
// bytes) padded with zeros. The parts go to the file from where they lie, the mesh's own
// arrays, without a copy.
void putContainer(std::FILE* out, const std::string& json, const BufferParts& parts) {
    size_t bin = 0;
    for (const auto& part : parts)
        bin += part.second;
    const size_t jsonPadded = (json.size() + 3) / 4 * 4, binPadded = (bin + 3) / 4 * 4;
    unsigned char head[20];
    std::memcpy(head, "glTF", 4);
    putWord(head + 4, 2);
    putWord(head + 8, 12 + 8 + jsonPadded + (bin > 0 ? 8 + binPadded : 0));
    putWord(head + 12, jsonPadded);
    std::memcpy(head + 16, "JSON", 4);
    std::fwrite(head, 1, sizeof head, out);
    std::fwrite(json.data(), 1, json.size(), out);
    std::fwrite("   ", 1, jsonPadded - json.size(), out);
    if (bin == 0) return;
    unsigned char chunk[8];
    putWord(chunk, binPadded);
    std::memcpy(chunk + 4, "BIN", 4); // with its terminating zero, the fourth byte
    std::fwrite(chunk, 1, sizeof chunk, out);
    for (const auto& part : parts)
        std::fwrite(part.first, 1, part.second, out);
    static const unsigned char zeros[3] = {0, 0, 0};
    std::fwrite(zeros, 1, binPadded - bin, out);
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
    // The model holds no buffer: the glTF writer would copy its bytes twice over, into fresh
    // memory each time. Its views point into the mesh's arrays, which go to the file as they
    // are, and its one entry in the JSON is added below.
    BufferParts parts;
    if (anyTriangles) {
        model.meshes.emplace_back();
        model.meshes[0].name = title;
        for (size_t i = 0; i < mesh.pieces.size(); ++i)
            if (mesh.pieces[i].triangleCount() > 0) addPiece(model, mesh, i, parts);
        node.mesh = 0;
    }
    model.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.name = title;
    scene.nodes.push_back(0);
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    std::ostringstream text;
    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToStream(&model, text, false, false)) {
        std::fprintf(stderr, "Error: couldn't write %s: the glTF writer failed\n",
                     escapedText(path).c_str());
        return false; // the caller leaves the file as it was
    }
    std::string json = text.str();
    json.pop_back(); // the line's end, which only the JSON file has
    if (anyTriangles) {
        size_t bytes = 0;
        for (const auto& part : parts)
            bytes += part.second;
        addBufferEntry(json, bytes);
    }
    putContainer(out, json, parts);
    return true; // a write error stays in the stream's flag
}
