/*
 * Carries a pose between the camera and sliders on one side and a Position on the other.
 */
#include "app/Posing.h"

#include "app/ModelerApplication.h"
#include "viewing/OrbitCamera.h"

Position positionOf(const OrbitCamera& camera) {
    Position position{camera.getElevation(), camera.getAzimuth(), camera.getDolly(),
                      camera.getTwist(),     camera.getLookAt(),  {}};
    const ModelerApplication* app = ModelerApplication::Get();
    // Every control is recorded, even one at its start value, so applying the result later
    // restores them all.
    for (int i = 0; i < app->ControlCount(); ++i)
        position.controls.push_back({i, app->ReadControl(i)});
    return position;
}

void applyPosition(const Position& position, OrbitCamera& camera) {
    camera.setElevation(position.elevation);
    camera.setAzimuth(position.azimuth);
    camera.setDolly(position.dolly);
    camera.setTwist(position.twist);
    camera.setLookAt(position.lookAt);
    ModelerApplication* app = ModelerApplication::Get();
    // Controls not listed keep their values. Indices must already be below ControlCount(), and the
    // caller redraws the view.
    for (const auto& [index, value] : position.controls)
        app->WriteControl(index, value);
}
