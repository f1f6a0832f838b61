#pragma once

class HeadlessScene;
struct RenderOptions;

// Draws frame `frame` of the run into the current GL context, as many times as its outputs
// need (a picture, a ray pass, a mesh), and writes every output asked for. False after a
// line on stderr.
bool writeFrame(HeadlessScene& scene, const RenderOptions& options, int frame);
