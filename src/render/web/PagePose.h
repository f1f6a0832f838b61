#pragma once

#include <vector>

struct SceneCatalogue;

// What the web page draws, computed by the creature's own code: the page's module runs this
// compiled to WebAssembly, and orvane-render runs it natively when it writes the page, so
// that both hold the same shapes in the same order.

// Every shape the creature can draw, in the order the page holds their triangles: the
// start pose with both switches on, at each quality from High to Poor (no control moves a
// shape or changes its size). The controls and the detail level are left as they were.
void pageShapeCatalogue(SceneCatalogue& catalogue);

// One drawing pass of the creature with the controls as they are (the flap applied when
// "Animation" is not 0, as a frame applies it), as the page draws it: for each shape, in
// drawing order, kPoseRecordStride numbers: the shape's index in the catalogue (shapes new
// to it are added), its diffuse red, green and blue, and the 16 numbers, column by column,
// of the matrix from its own coordinates to the model's.
const int kPoseRecordStride = 20;
void recordPose(SceneCatalogue& catalogue, std::vector<double>& record);
