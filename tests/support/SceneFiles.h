#pragma once

#include "support/MeshFiles.h"

#include <string>
#include <vector>

// The triangles a glTF scene shows with its first animation at `seconds` (none: -1), in
// world space, as a reader of the file places them: every node's translation, rotation and
// scale, from the animation where it has a channel (LINEAR or STEP), applied down the tree.
// Nodes whose scale makes them vanish show nothing. The triangles come as the mesh export
// orders them: colour after colour in order of first appearance, each in drawing order, a
// triangle that two shapes draw in one place once.
bool readGlbScene(const std::string& path, float seconds, std::vector<MeshTriangle>& triangles,
                  std::string& error);

// What a glTF scene looks through at `seconds` (its first animation; -1: none), as a reader
// places it: the first node with a camera, in world space.
struct GlbCamera {
    bool found = false;
    double eye[3] = {0, 0, 0};                             // the node's origin
    double forward[3] = {0, 0, 0};                         // its −z: where the camera looks
    double up[3] = {0, 0, 0};                              // its +y
    double yfov = 0, aspectRatio = 0, znear = 0, zfar = 0; // the perspective camera's
};
// A KHR_lights_punctual light of the scene, as placed.
struct GlbLight {
    std::string name, type;
    double shines[3] = {0, 0, 0}; // its node's −z, the way the light travels
    double colour[3] = {0, 0, 0};
    double intensity = 0;
};
bool readGlbView(const std::string& path, float seconds, GlbCamera& camera,
                 std::vector<GlbLight>& lights, std::string& error);

// Empty when the two lists hold the same triangles in the same order, the same colours and
// corners and normals no further apart than `tolerance` (relative to the model's size for
// the corners); else what differs first.
std::string meshDifference(const std::vector<MeshTriangle>& expected,
                           const std::vector<MeshTriangle>& actual, double tolerance);

// The names of the scene's nodes, in the file's order.
std::vector<std::string> glbNodeNames(const std::string& path);
