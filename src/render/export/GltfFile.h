#pragma once

// Room export/: the mesh and scene files (glTF, OBJ and its float text, the scene graph, the
// animated scene). Includes scene/, keys/ and the modeler.

#include <cstdio>
#include <string>

struct FrameMesh;

// Saves the mesh as binary glTF 2.0 (.glb): one mesh with one primitive per piece, each with
// positions, unit normals and 32-bit triangle indices, and a metallic-roughness material
// of the piece's diffuse colour (not metallic, fully rough: the window lights it without
// highlights), shown from both sides as the window shows it. Model units are metres, +y is
// up. The scene and its one node are called name. Written through a temporary file, so a
// failure leaves no partial file; false after one line on stderr naming the file.
bool saveGltf(const char* path, const FrameMesh& mesh, const std::string& name);

// The same file's bytes into `out`, whose name `path` the line on stderr of a failure gives;
// the caller puts the file in place.
bool writeGltf(std::FILE* out, const char* path, const FrameMesh& mesh, const std::string& name);

// The text as the glTF writer takes it: UTF-8, with every byte that is not valid UTF-8, and
// every control character, replaced by '_'. The JSON writer refuses any other text, and a
// file name need not be UTF-8.
std::string gltfText(const std::string& text);
