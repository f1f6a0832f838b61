#pragma once

#include <cstddef>
#include <functional>

class HeadlessScene;
struct RenderOptions;

// Takes the file of the output named "-" (the standard output) once all the frame's
// outputs are finished and before any other is put in place; false if it could not be
// written, which whoever writes the standard output reports.
using StandardOutputSink = std::function<bool(const char* bytes, std::size_t size)>;

// Draws frame `frame` of the run into the current GL context, as many times as its outputs
// need (a picture, a ray pass, a mesh), and writes every output asked for. False after a
// line on stderr (or the sink's failure).
bool writeFrame(HeadlessScene& scene, const RenderOptions& options, int frame,
                const StandardOutputSink& toStandardOutput);

// Gives the scene the pose of frame `frame` of the run: the keys' in-between with every --set
// on top, or the start values with "Animation" at the frame's value, or the start values.
void poseFrame(HeadlessScene& scene, const RenderOptions& options, int frame);
