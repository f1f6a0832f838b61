/*
 * Brings a mesh in memory, a GLB file and an OBJ file to one common form, a flat list of
 * MeshTriangle, so that what was exported can be compared with what was captured. GLB data goes
 * from readGlb through primitiveArrays to gltfElements, which checks an accessor before copying
 * it; OBJ data is parsed line by line, with colours looked up in the material file it names. Both
 * readers append as they go, so a failed read can leave part of the list behind. The rest runs the
 * glTF validator as a child process and draws such a list with OpenGL.
 */
#include "support/MeshFiles.h"

#include "drawing/DrawSettings.h"

#include <FL/gl.h>
#include <tiny_gltf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

// Compares bits, not values: the struct is 21 floats with no padding, so memcmp sees only data.
// 0.0 and -0.0 therefore differ, which is stricter than comparing the floats would be.
bool MeshTriangle::operator==(const MeshTriangle& other) const {
    return std::memcmp(this, &other, sizeof *this) == 0;
}

// Undoes the indexing: each corner gets its own copy of its vertex. Indices count from the start
// of their piece, so they are looked up in that piece's arrays; with indices 0 1 2 2 1 3, triangle
// 1 takes vertices 2, 1 and 3, and vertex 3 starts at float 9.
std::vector<MeshTriangle> trianglesOf(const FrameMesh& mesh) {
    std::vector<MeshTriangle> triangles;
    for (const MeshPiece& piece : mesh.pieces)
        for (size_t t = 0; t < piece.triangleCount(); ++t) {
            MeshTriangle triangle;
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = piece.indices[3 * t + k];
                std::memcpy(triangle.position[k], &piece.positions[3 * v], 3 * sizeof(float));
                std::memcpy(triangle.normal[k], &piece.normals[3 * v], 3 * sizeof(float));
            }
            std::memcpy(triangle.diffuse, piece.diffuse, sizeof triangle.diffuse);
            triangles.push_back(triangle);
        }
    return triangles;
}

// T is not checked against componentType, so the caller must pass a pair of the same size. Four
// elements of width 3 as floats make 4 * 3 * 4 = 48 bytes, copied in one go.
template <typename T>
bool gltfElements(const tinygltf::Model& model, int index, int componentType, int width,
                  std::vector<T>& out, std::string& error) {
    // tinygltf gives an absent accessor, such as the indices of an unindexed primitive, the index
    // -1, which ends here.
    if (index < 0 || size_t(index) >= model.accessors.size()) return error = "no accessor", false;
    const tinygltf::Accessor& a = model.accessors[index];
    if (a.componentType != componentType || tinygltf::GetNumComponentsInType(a.type) != width)
        return error = "accessor " + std::to_string(index) + " has an unexpected type", false;
    const tinygltf::BufferView& view = model.bufferViews[a.bufferView];
    const std::vector<unsigned char>& data = model.buffers[view.buffer].data;
    const size_t bytes = a.count * width * sizeof(T);
    // A stride of 0 means tightly packed in glTF, and a stride equal to the element size says the
    // same. Another stride would make the single memcpy below pick up bytes between the elements.
    if ((view.byteStride && view.byteStride != width * sizeof(T)) ||
        view.byteOffset + a.byteOffset + bytes > data.size())
        return error = "accessor " + std::to_string(index) + " does not fit its buffer", false;
    out.resize(a.count * width);
    std::memcpy(out.data(), data.data() + view.byteOffset + a.byteOffset, bytes);
    return true;
}

// The template's body is in this source file, so other files can link only to the element types
// instantiated here. A new type needs its own line.
template bool gltfElements(const tinygltf::Model&, int, int, int, std::vector<float>&,
                           std::string&);
template bool gltfElements(const tinygltf::Model&, int, int, int, std::vector<uint32_t>&,
                           std::string&);

bool primitiveArrays(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                     std::vector<float>& positions, std::vector<float>& normals,
                     std::vector<uint32_t>& indices, std::string& error) {
    // The chain stops at the first array that fails, so `error` tells of that one and the later
    // arrays are not filled.
    return gltfElements(model, primitive.attributes.at("POSITION"), TINYGLTF_COMPONENT_TYPE_FLOAT,
                        3, positions, error) &&
           gltfElements(model, primitive.attributes.at("NORMAL"), TINYGLTF_COMPONENT_TYPE_FLOAT, 3,
                        normals, error) &&
           gltfElements(model, primitive.indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, 1, indices,
                        error);
}

// Takes the meshes in file order and ignores the nodes, so positions come back as stored, without
// any node's transform. The list is cleared once the file has loaded; if loading fails it keeps
// its old content.
bool readGlb(const std::string& path, std::vector<MeshTriangle>& triangles, std::string& error) {
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string warning;
    if (!loader.LoadBinaryFromFile(&model, &error, &warning, path)) return false;
    triangles.clear();
    for (const tinygltf::Mesh& mesh : model.meshes)
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            if (primitive.mode != TINYGLTF_MODE_TRIANGLES) return error = "not triangles", false;
            std::vector<float> positions, normals;
            std::vector<uint32_t> indices;
            if (!primitiveArrays(model, primitive, positions, normals, indices, error))
                return false;
            // The base colour has four components; the loop below takes red, green and blue and
            // drops alpha.
            const std::vector<double>& colour =
                model.materials.at(primitive.material).pbrMetallicRoughness.baseColorFactor;
            // Written as t + 2 < size because size - 2 would wrap round for an empty list.
            for (size_t t = 0; t + 2 < indices.size(); t += 3) {
                MeshTriangle triangle;
                for (int k = 0; k < 3; ++k) {
                    const size_t v = indices[t + k];
                    if (3 * v + 2 >= positions.size()) return error = "index out of range", false;
                    std::memcpy(triangle.position[k], &positions[3 * v], 3 * sizeof(float));
                    std::memcpy(triangle.normal[k], &normals[3 * v], 3 * sizeof(float));
                }
                for (int i = 0; i < 3; ++i)
                    triangle.diffuse[i] = float(colour[i]);
                triangles.push_back(triangle);
            }
        }
    return true;
}

namespace {
// Keeps the name of the last newmtl while reading on, so a Kd line belongs to the material above
// it and is an error before the first one. Other keywords are skipped. A material without a Kd
// gets no entry, and using it in the OBJ then fails.
bool readMaterials(const std::string& path, std::map<std::string, std::vector<float>>& colours,
                   std::string& error) {
    std::ifstream in(path);
    if (!in) return error = "cannot open " + path, false;
    std::string line, name;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "newmtl") {
            words >> name;
        } else if (keyword == "Kd") {
            std::vector<float> rgb(3);
            if (!(words >> rgb[0] >> rgb[1] >> rgb[2]) || name.empty())
                return error = "bad Kd line: " + line, false;
            colours[name] = rgb;
        }
    }
    return true;
}
} // namespace

bool readObj(const std::string& path, std::vector<MeshTriangle>& triangles, std::string& error) {
    std::ifstream in(path);
    if (!in) return error = "cannot open " + path, false;
    // Material files are looked for beside the OBJ: "out/a.obj" gives "out/". Without a slash
    // rfind returns npos, npos + 1 is 0, and the folder is empty.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    std::map<std::string, std::vector<float>> colours;
    std::vector<float> positions, normals;
    const std::vector<float>* diffuse = nullptr;
    triangles.clear();
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "mtllib") {
            std::string name;
            // The rest of the line is the name, so it may contain spaces.
            std::getline(words >> std::ws, name);
            if (!readMaterials(folder + name, colours, error)) return false;
        } else if (keyword == "v" || keyword == "vn") {
            float x, y, z;
            if (!(words >> x >> y >> z)) return error = "bad line: " + line, false;
            std::vector<float>& to = keyword == "v" ? positions : normals;
            to.insert(to.end(), {x, y, z});
        } else if (keyword == "usemtl") {
            std::string name;
            words >> name;
            if (!colours.count(name)) return error = "unknown material " + name, false;
            // The pointer stays valid when a later mtllib adds colours, because inserting into a
            // std::map does not move its elements.
            diffuse = &colours[name];
        } else if (keyword == "f") {
            if (!diffuse) return error = "a face before any usemtl", false;
            MeshTriangle triangle;
            std::string corner, extra;
            for (int k = 0; k < 3; ++k) {
                size_t v = 0, n = 0;
                // OBJ numbers start at 1 and run through the whole file. With 12 floats read so
                // far, vertex 4 passes (3 * 4 = 12) and vertex 5 does not, so a face can use only
                // vertices above it.
                if (!(words >> corner) || std::sscanf(corner.c_str(), "%zu//%zu", &v, &n) != 2 ||
                    v < 1 || n < 1 || 3 * v > positions.size() || 3 * n > normals.size())
                    return error = "bad face: " + line, false;
                std::memcpy(triangle.position[k], &positions[3 * (v - 1)], 3 * sizeof(float));
                std::memcpy(triangle.normal[k], &normals[3 * (n - 1)], 3 * sizeof(float));
            }
            // A fourth corner is an error; otherwise a quad would pass as its first triangle.
            if (words >> extra) return error = "not a triangle: " + line, false;
            std::memcpy(triangle.diffuse, diffuse->data(), sizeof triangle.diffuse);
            triangles.push_back(triangle);
        }
    }
    return true;
}

// The script's stderr is merged into the pipe, so its complaints end up in `text` too. Lines of
// the form "RESULT 0 2 1 0" are added up as errors, warnings, infos and hints.
GltfReport validateGltf(const std::vector<std::string>& paths) {
    GltfReport report;
    std::string command = "node '" ORVANE_GLTF_VALIDATE_SCRIPT "' '" ORVANE_GLTF_VALIDATOR "'";
    for (const std::string& path : paths)
        command += " '" + path + "'";
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return report;
    char line[4096];
    size_t results = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        int counts[4];
        if (std::sscanf(line, "RESULT %d %d %d %d", &counts[0], &counts[1], &counts[2],
                        &counts[3]) == 4) {
            report.errors += counts[0];
            report.warnings += counts[1];
            report.infos += counts[2];
            report.hints += counts[3];
            ++results;
        }
        report.text += line;
    }
    // An exit status of 0 is not enough: there must also be one RESULT line per path, so that a
    // run that skipped a file does not count.
    report.ran = pclose(pipe) == 0 && results == paths.size();
    return report;
}

// Puts neighbouring triangles of one colour into one glBegin/glEnd pair; colours A A B A make
// three pairs. The pair is closed before the material changes, since GL allows few calls inside
// it.
void drawTriangles(const std::vector<MeshTriangle>& triangles) {
    const float* current = nullptr;
    bool open = false;
    for (const MeshTriangle& t : triangles) {
        if (!current || std::memcmp(current, t.diffuse, sizeof t.diffuse) != 0) {
            if (open) glEnd();
            current = t.diffuse;
            materialDiffuse(t.diffuse[0], t.diffuse[1], t.diffuse[2]);
            applyShadeMode();
            glBegin(GL_TRIANGLES);
            open = true;
        }
        for (int k = 0; k < 3; ++k) {
            // The normal goes first: glVertex takes the normal that is current when it is called.
            glNormal3fv(t.normal[k]);
            glVertex3fv(t.position[k]);
        }
    }
    if (open) glEnd();
}
