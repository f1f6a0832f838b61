#pragma once

#include <string>
#include <vector>

struct FrameMesh;
struct SceneCatalogue;
class SceneTimeline;

// Where one frame looks from, as the orbit camera places its eye: world coordinates.
struct SceneEye {
    float eye[3];
    float lookAt[3];
    float up[3]; // the camera's up vector, (0, ±1, 0): it flips over the poles
};

// The camera the run's frames are drawn through, frame by frame.
struct SceneCamera {
    double aspectRatio = 1;     // the picture's width / height
    std::vector<SceneEye> eyes; // one per frame of the timeline
};

// The frames' node tree as binary glTF 2.0 (.glb). Its nodes are the timeline's, in drawing
// order, named as the drawing names them, with the transformation of the first frame; each
// distinct shape's triangles are stored once (shapes[i] for catalogue.shapes[i], in the
// shape's own coordinates) and every node that shows the shape refers to them, with the
// material of its colour, as the frame's mesh export makes it. A timeline of more than one
// frame adds one animation called name, with a sample per frame at framesPerSecond, LINEAR,
// for each node and path that changes; a node that some frames do not draw has a scale of
// 0 in those frames, which STEP holds. The scene and its root node are called name.
// Beside the root, with camera.eyes given: a node "camera" with the view's perspective
// camera, placed at each frame's eye and looking at its look-at point (animated with the
// parts when it moves), and the frame's two lights as KHR_lights_punctual directional
// lights, "light 0" and "light 1", fixed in the world as the view's are.
// False after one line on stderr naming the file.
bool gltfSceneBytes(const char* path, const SceneTimeline& timeline,
                    const SceneCatalogue& catalogue, const std::vector<FrameMesh>& shapes,
                    const SceneCamera& camera, const std::string& name, double framesPerSecond,
                    std::string& bytes);

// The scene's bytes, saved.
bool saveGltfScene(const char* path, const SceneTimeline& timeline, const SceneCatalogue& catalogue,
                   const std::vector<FrameMesh>& shapes, const SceneCamera& camera,
                   const std::string& name, double framesPerSecond);
