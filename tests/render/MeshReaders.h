#pragma once

#include "render/FrameCapture.h"

#include <string>
#include <vector>

// One triangle of an exported mesh, as a file gives it back.
struct MeshTriangle {
    float position[3][3];
    float normal[3][3];
    float diffuse[3];
    bool operator==(const MeshTriangle& other) const;
};

// The triangles of a mesh in order: piece after piece, as the files store them.
std::vector<MeshTriangle> trianglesOf(const FrameMesh& mesh);

// Readers of the files the exporters write; on failure, error says why.
bool readGlb(const std::string& path, std::vector<MeshTriangle>& triangles, std::string& error);
bool readObj(const std::string& path, std::vector<MeshTriangle>& triangles, std::string& error);

// Runs the Khronos glTF validator on the files and adds up its errors and warnings; report
// holds what it printed. False if it could not be run (it is installed by the test set-up).
bool validateGltf(const std::vector<std::string>& paths, int& errors, int& warnings,
                  std::string& report);

// Draws the triangles under the current modelview matrix with the material setters.
void drawTriangles(const std::vector<MeshTriangle>& triangles);
