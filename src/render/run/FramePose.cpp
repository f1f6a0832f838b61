/*
 * Reduces a posed frame to a vector of bit patterns, so that frames that draw alike are found by
 * comparing vectors. The search poses the frames one after another on the shared scene and looks
 * each pose up in a map, so it saves the controls and camera first and puts them back last.
 */
#include "render/run/FramePose.h"

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "creature/CreatureView.h"
#include "render/run/FrameWriter.h"
#include "render/scene/HeadlessScene.h"
#include "viewing/OrbitCamera.h"

#include <cstring>
#include <map>

namespace {
// Bits rather than values: 0.0 and -0.0 count as different, and a NaN matches its own bits, which
// keeps the map's ordering valid.
uint64_t bitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint64_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

FramePose currentPose(HeadlessScene& scene, bool withCamera) {
    FramePose pose;
    const ModelerApplication* app = ModelerApplication::Get();
    // The flap's pose is the one its first step writes, from the "Animation" value's place in
    // its cycle; past that, the frame reads of the value only whether it is 0.
    const bool animated = app->ReadControl(control::Animation) != 0;
    // Has to run before the loop below, which reads the controls that this step writes.
    if (animated) scene.view().applyAnimation();
    for (int i = 0; i < app->ControlCount(); ++i)
        pose.bits.push_back(i == control::Animation ? uint64_t(animated)
                                                    : bitsOf(app->ReadControl(i)));
    if (withCamera) {
        const OrbitCamera& camera = *scene.view().camera;
        const Vector3 lookAt = camera.getLookAt();
        for (const float value : {camera.getElevation(), camera.getAzimuth(), camera.getDolly(),
                                  camera.getTwist(), lookAt.x, lookAt.y, lookAt.z})
            pose.bits.push_back(bitsOf(value));
    }
    return pose;
}

std::vector<size_t> firstOfEachPose(HeadlessScene& scene, const RenderOptions& options,
                                    const std::vector<int>& frames, bool withCamera) {
    ModelerApplication* app = ModelerApplication::Get();
    std::vector<double> controls(size_t(app->ControlCount()));
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i] = app->ReadControl(int(i));
    const OrbitCamera camera = *scene.view().camera;

    std::map<std::vector<uint64_t>, size_t> first;
    std::vector<size_t> firsts;
    for (size_t i = 0; i < frames.size(); ++i) {
        poseFrame(scene, options, frames[i]);
        // emplace leaves an existing entry alone, so a repeated pose yields the earlier index:
        // poses A, B, A give 0, 1, 0.
        firsts.push_back(first.emplace(currentPose(scene, withCamera).bits, i).first->second);
    }
    for (size_t i = 0; i < controls.size(); ++i)
        scene.setControl(int(i), controls[i]);
    *scene.view().camera = camera;
    return firsts;
}
