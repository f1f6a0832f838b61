#pragma once

#include <string>
#include <vector>

struct FrameMesh;
struct SceneCatalogue;
class SceneTimeline;

// The frames' node tree as binary glTF 2.0 (.glb). Its nodes are the timeline's, in drawing
// order, named as the drawing names them, with the transformation of the first frame; each
// distinct shape's triangles are stored once (shapes[i] for catalogue.shapes[i], in the
// shape's own coordinates) and every node that shows the shape refers to them, with the
// material of its colour, as the frame's mesh export makes it. A timeline of more than one
// frame adds one animation called name, with a sample per frame at framesPerSecond, LINEAR,
// for each node and path that changes; a node that some frames do not draw has a scale of
// 0 in those frames, which STEP holds. The scene and its root node are called name.
// False after one line on stderr naming the file.
bool gltfSceneBytes(const char* path, const SceneTimeline& timeline,
                    const SceneCatalogue& catalogue, const std::vector<FrameMesh>& shapes,
                    const std::string& name, double framesPerSecond, std::string& bytes);

// The scene's bytes, saved.
bool saveGltfScene(const char* path, const SceneTimeline& timeline, const SceneCatalogue& catalogue,
                   const std::vector<FrameMesh>& shapes, const std::string& name,
                   double framesPerSecond);
