// The sample poses that ship in data/poses are position files the modeler itself saved: each
// test poses the creature with the sliders and the mouse as a person would, saves it with
// "Save Position File", and finds the shipped file. With ORVANE_REFRESH_POSES=1 it writes its
// file there instead (after a change to the controls or the camera), to be looked at, for
// example with orvane-render --pose, and committed.

#include "app/ControlSpec.h"
#include "app/Controls.h"
#include "program/harness/Files.h"
#include "program/harness/ModelView.h"
#include "program/harness/Pane.h"
#include "program/harness/Pose.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

struct SliderSetting {
    std::string control;
    double value; // reached from the nearer end of the slider in steps of the slider's step
};
struct Orbit {
    Button button;
    Point from, to; // view coordinates
};
struct SamplePose {
    std::string file;
    std::vector<SliderSetting> sliders;
    std::vector<Orbit> orbits; // after the sliders
};

// What GoogleTest shows of a sample in a test's name.
void PrintTo(const SamplePose& sample, std::ostream* out) {
    *out << sample.file;
}

// clang-format off
const std::vector<SamplePose> Samples = {
    // Prancing: head up and turned, tail raised, wings half open, a foreleg lifted high and a
    // hind leg kicked back.
    {"dance.pos",
     {{"Head Angle", 20}, {"Neck Angle", 6}, {"Chest Angle", 4}, {"Tail", 12},
      {"Tail Base", 10}, {"Wing Span", 60}, {"Wing Flap", 50}, {"RF Tight", 90},
      {"RF Shin", 140}, {"LB Tight", 10}, {"LB Shin", 60}},
     {{Button::Left, {170, 150}, {230, 165}}}},
    // Rearing up with both wings raised as far as they go, seen from below.
    {"wings-up.pos",
     {{"Chest Angle", 10}, {"Neck Angle", 10}, {"Wing Span", 70}, {"Wing Flap", 23},
      {"Tail", 15}},
     {{Button::Left, {170, 150}, {120, 120}}, {Button::Right, {170, 100}, {170, 160}}}},
    // Folded up: head and neck low, wings folded down, tail curled under, legs drawn in.
    {"resting.pos",
     {{"Neck Angle", -15}, {"Head Angle", -30}, {"Wing Span", 10}, {"Wing Flap", 70},
      {"Tail", -14}, {"Tail Base", -14}, {"RF Shin", 150}, {"LF Shin", 150},
      {"RB Shin", 150}, {"LB Shin", 150}},
     {{Button::Left, {170, 150}, {100, 160}}}},
    // The dodecahedron and the fire on, the eye drawn back so that the flames fit.
    {"fire.pos",
     {{"Dodecahedron 0n/Off", 1}, {"Fire 0n/Off", 1}, {"Wing Span", 50}},
     {{Button::Right, {170, 80}, {170, 210}}, {Button::Left, {170, 150}, {120, 150}}}},
};
// clang-format on

fs::path shippedPoses() {
    return fs::path(ORVANE_TESTS_DIR) / ".." / "data" / "poses";
}

bool refreshing() {
    const char* value = std::getenv("ORVANE_REFRESH_POSES");
    return value && *value && std::string(value) != "0";
}

// Reveals the control alone, drags its slider past the nearer end and steps it from there
// with the arrow keys: the value is then exactly the one asked for, whatever the slider's
// width in pixels.
void setSlider(Modeler& modeler, const ControlSpec& control, double value) {
    modeler.clickControl(control.name);
    const bool fromTop = control.maximum - value < value - control.minimum;
    modeler.dragSlider(0, layout::SliderMiddle, fromTop ? layout::SliderPane.width + 20 : -20);
    const double from = fromTop ? control.maximum : control.minimum;
    const long steps = std::lround(std::fabs(value - from) / control.step);
    for (long i = 0; i < steps; ++i)
        modeler.pressKey(modeler.mainWindow(), fromTop ? "Left" : "Right");
}

class SamplePoses : public ::testing::TestWithParam<SamplePose> {};

TEST_P(SamplePoses, AreWhatTheModelerSaves) {
    const SamplePose& sample = GetParam();
    std::vector<ControlSpec> table(control::Count);
    buildControlTable(table.data());

    XServer server;
    Modeler modeler(server);
    Pose expected = Pose::initial();
    for (const SliderSetting& setting : sample.sliders) {
        const int index = layout::controlIndex(setting.control);
        setSlider(modeler, table[index], setting.value);
        expected.controls[index] = setting.value;
    }
    for (const Orbit& orbit : sample.orbits)
        modeler.dragInView(orbit.button, orbit.from, orbit.to);
    const Pose saved = savedPose(modeler, sample.file);
    EXPECT_EQ(modeler.stderrText(), "");

    // The sliders reached their values, and every other control kept its start value.
    ASSERT_EQ(saved.controls.size(), expected.controls.size());
    for (size_t i = 0; i < expected.controls.size(); ++i)
        EXPECT_NEAR(saved.controls[i], expected.controls[i], 1e-6)
            << "\"" << layout::ControlNames[i] << "\"";
    // The drags turned the camera.
    EXPECT_NE(saved.camera, Pose::initial().camera);

    const fs::path shipped = shippedPoses() / sample.file;
    const std::string text = readFile(modeler.workFile(sample.file));
    if (refreshing()) {
        std::ofstream(shipped, std::ios::binary) << text;
        return;
    }
    ASSERT_TRUE(fs::exists(shipped)) << shipped << " (ORVANE_REFRESH_POSES=1 writes it)";
    const Pose kept = Pose::parse(readFile(shipped));
    // The camera follows a drag from its press to its release however many motion events
    // arrive on the way; how they split it changes only the last digits of the floats.
    for (size_t i = 0; i < kept.camera.size(); ++i)
        EXPECT_NEAR(saved.camera[i], kept.camera[i], 1e-5) << "camera number " << i + 1;
    EXPECT_EQ(saved.controls, kept.controls) << shipped;
}

INSTANTIATE_TEST_SUITE_P(Shipped, SamplePoses, ::testing::ValuesIn(Samples),
                         [](const ::testing::TestParamInfo<SamplePose>& info) {
                             std::string name;
                             for (const char c :
                                  info.param.file.substr(0, info.param.file.size() - 4))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Every shipped pose has its test, so none is a file written by hand.
TEST(SamplePoses, EveryShippedPoseIsMadeByATest) {
    std::vector<std::string> shipped, made;
    for (const fs::directory_entry& entry : fs::directory_iterator(shippedPoses()))
        shipped.push_back(entry.path().filename().string());
    for (const SamplePose& sample : Samples)
        made.push_back(sample.file);
    std::sort(shipped.begin(), shipped.end());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(shipped, made);
}

} // namespace
