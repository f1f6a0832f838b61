#pragma once

#include <cstdio>
#include <string>

struct FrameMesh;

// Saves the mesh as Wavefront OBJ text with its materials in an MTL file beside it: the
// path with its extension replaced by ".mtl" (or with ".mtl" added). One "o" object called
// name; "v" positions and "vn" unit normals share their numbers, every face is a triangle
// "f a//a b//b c//c", and each piece's faces follow a "usemtl" of its diffuse colour.
// Both files go through temporary files and appear only once both are complete; false
// after one line on stderr naming the file.
bool saveObj(const char* path, const FrameMesh& mesh, const std::string& name);

// The same two files' text into `obj` and `mtl`, the geometry naming its materials file
// `mtlName`; write errors stay in the streams' flags. The caller puts the files in place.
void writeObj(std::FILE* obj, std::FILE* mtl, const std::string& mtlName, const FrameMesh& mesh,
              const std::string& name);

// The MTL file that saveObj writes beside path.
std::string mtlPathFor(const std::string& objPath);
