#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class HeadlessScene;
struct RenderOptions;

// What a frame is drawn from, as the scene holds it once the frame is posed and the flap's
// first step has written its pose: every control value and the camera, bit for bit, with of
// "Animation" only whether it is 0 (the flap's frame k + 100 is frame k). Drawing is a
// function of these (and of the run's settings, the same for all its frames): frames of
// equal poses draw the same picture, the same ray pass and the same mesh. Their position
// files (the controls before drawing) may differ.
struct FramePose {
    std::vector<uint64_t> bits; // the controls' values, then the camera's numbers

    bool operator==(const FramePose& other) const { return bits == other.bits; }
};

// The scene's pose now, once the flap's step is written (as drawing would write it first);
// the controls alone (the mesh, recorded through a camera of its own, does not depend on
// the view's) or with the camera.
FramePose currentPose(HeadlessScene& scene, bool withCamera);

// For each of `frames`, the index in `frames` of the first one with the same pose (its own
// index when it is the first). Poses the scene for each frame, and leaves its controls and
// camera as they were.
std::vector<size_t> firstOfEachPose(HeadlessScene& scene, const RenderOptions& options,
                                    const std::vector<int>& frames, bool withCamera);
