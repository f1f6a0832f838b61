// Camera gestures in the "Model" window as a person makes them, read back through a saved
// position file.

#include "program/harness/Pane.h"
#include "program/harness/Pose.h"
#include "viewing/OrbitCamera.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// The camera of the pose saved now: elevation, azimuth, dolly, twist, look-at x, y, z.
std::array<double, 7> savedCamera(Modeler& modeler, const std::string& name) {
    const Pose pose = savedPose(modeler, name);
    if (pose.controls.size() != layout::ControlNames.size())
        harnessFail(modeler.workFile(name) + " is no whole position file");
    return pose.camera;
}

// A frame at "High Quality" with the fire burning takes long enough on software GL that the
// last motion of a quick drag and its release reach the program together. The toolkit
// then drops that motion; the gesture must still end where the button came up.
TEST(CameraGestures, EndWhereTheButtonIsReleasedEvenWhileTheProgramIsBusy) {
    XServer server;
    Modeler modeler(server);
    modeler.pickMenuItem("View", "High Quality");
    revealFirstControl(modeler, "Fire 0n/Off");
    dragFirstSliderTo(modeler, SliderEnd::Maximum);

    struct Gesture {
        const char* name;
        Button button;
        CameraAction action;
        Point from, to;
    };
    // Each drag's last step is a quarter of it: 30 to 40 pixels, far more than rounding.
    const Gesture gestures[] = {
        {"rotate", Button::Left, ActionRotate, {80, 120}, {200, 160}},
        {"pan", Button::Middle, ActionTranslate, {220, 180}, {100, 100}},
        {"dolly", Button::Right, ActionDolly, {170, 240}, {170, 100}},
    };
    const int repeats = 5;
    OrbitCamera expected; // each gesture as one drag straight to where it was released
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        for (int i = 0; i < repeats; ++i) {
            modeler.dragInViewReleasingAtOnce(g.button, g.from, g.to, 4);
            expected.mousePressed(g.action, g.from.x, g.from.y);
            expected.mouseDragged(g.to.x, g.to.y);
            expected.mouseReleased(g.to.x, g.to.y);
        }
        const std::array<double, 7> saved = savedCamera(modeler, std::string(g.name) + ".pos");
        EXPECT_NEAR(saved[0], expected.getElevation(), 1e-4);
        EXPECT_NEAR(saved[1], expected.getAzimuth(), 1e-4);
        EXPECT_NEAR(saved[2], expected.getDolly(), 1e-4);
        EXPECT_NEAR(saved[4], expected.getLookAt().x, 1e-4);
        EXPECT_NEAR(saved[5], expected.getLookAt().y, 1e-4);
        EXPECT_NEAR(saved[6], expected.getLookAt().z, 1e-4);
        // The next gesture is judged on its own, from where the program's camera is.
        expected.setElevation(float(saved[0]));
        expected.setAzimuth(float(saved[1]));
        expected.setDolly(float(saved[2]));
        expected.setLookAt(Vector3(float(saved[4]), float(saved[5]), float(saved[6])));
    }
    EXPECT_EQ(modeler.stderrText(), "");
}

} // namespace
