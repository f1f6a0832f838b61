// Camera gestures in the "Model" window as a person makes them, read back through a saved
// position file.

#include "program/harness/Files.h"
#include "program/harness/Scene.h"
#include "support/FileContents.h"
#include "viewing/OrbitCamera.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// The camera line of a position file: elevation, azimuth, dolly, twist, look-at point.
struct CameraLine {
    double elevation = 0, azimuth = 0, dolly = 0, twist = 0, x = 0, y = 0, z = 0;
};

CameraLine savedCamera(Modeler& modeler, const std::string& name) {
    files::run(modeler, files::SavePosition, name);
    const std::string path = modeler.workFile(name);
    if (!files::waitForFile(path)) harnessFail("\"Save Position File\" wrote no " + path);
    std::istringstream in(readFile(path));
    CameraLine c;
    if (!(in >> c.elevation >> c.azimuth >> c.dolly >> c.twist >> c.x >> c.y >> c.z))
        harnessFail(path + " has no camera line");
    return c;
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
        const CameraLine saved = savedCamera(modeler, std::string(g.name) + ".pos");
        EXPECT_NEAR(saved.elevation, expected.getElevation(), 1e-4);
        EXPECT_NEAR(saved.azimuth, expected.getAzimuth(), 1e-4);
        EXPECT_NEAR(saved.dolly, expected.getDolly(), 1e-4);
        EXPECT_NEAR(saved.x, expected.getLookAt().x, 1e-4);
        EXPECT_NEAR(saved.y, expected.getLookAt().y, 1e-4);
        EXPECT_NEAR(saved.z, expected.getLookAt().z, 1e-4);
        // The next gesture is judged on its own, from where the program's camera is.
        expected.setElevation(float(saved.elevation));
        expected.setAzimuth(float(saved.azimuth));
        expected.setDolly(float(saved.dolly));
        expected.setLookAt(Vector3(float(saved.x), float(saved.y), float(saved.z)));
    }
    EXPECT_EQ(modeler.stderrText(), "");
}

} // namespace
