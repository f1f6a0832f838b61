// Checks of the harness's own actions that the shell tests do not already exercise: slider
// drags, drags in the model view, the file chooser and the alert box; and its PNG files.

#include "program/harness/Files.h"
#include "program/harness/Golden.h"
#include "program/harness/Modeler.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

class Harness : public ::testing::Test {
protected:
    XServer server;
    Modeler modeler{server};
};

TEST_F(Harness, DraggingASliderChangesItsShownValue) {
    modeler.clickControl("Head Angle"); // -30..30, starts at 0: the knob in the middle
    const Image start = modeler.waitForMain(
        layout::sliderValueBox(0), [](const Image& value) { return !value.isUniform(); },
        "the \"Head Angle\" slider");
    const int middle = layout::SliderMiddle;
    const int pastLeftEnd = -20, pastRightEnd = layout::SliderPane.width + 20;
    auto valueAfterDrag = [&](int toX, const Image& previous, const std::string& awaited) {
        modeler.dragSlider(0, middle, toX);
        return modeler.waitForMain(
            layout::sliderValueBox(0),
            [&](const Image& value) { return value.countDifferent(previous) > 0; }, awaited);
    };

    const Image minimum = valueAfterDrag(pastLeftEnd, start, "a new value after a drag left");
    const Image maximum = valueAfterDrag(pastRightEnd, minimum, "a new value after a drag right");
    EXPECT_GT(maximum.countDifferent(start), 0);
    // Held at an end, the value is the same every time.
    const Image minimumAgain = valueAfterDrag(pastLeftEnd, maximum, "the value after a drag left");
    EXPECT_EQ(minimumAgain.countDifferent(minimum), 0);
}

TEST_F(Harness, DraggingInTheViewTurnsThePicture) {
    Image before;
    ASSERT_TRUE(waitUntil([&] { return !(before = modeler.captureModel()).isUniform(); }, 10.0))
        << "the model view shows nothing to turn";
    modeler.waitUntilIdle(); // every frame asked for so far is on the screen
    before = modeler.captureModel();
    modeler.dragInView(Button::Left, {100, 150}, {220, 150});
    EXPECT_TRUE(
        waitUntil([&] { return modeler.captureModel().countDifferent(before) > 500; }, 10.0))
        << "the picture did not change after a left-button drag";
}

// The ray export is the file command at hand: it writes whatever name the chooser returns.
TEST_F(Harness, FileChooserTakesATypedNameOrAPastedPathOrIsCancelled) {
    namespace fs = std::filesystem;
    files::cancel(modeler, files::SaveRaytracer);

    // Typed names replace what the field holds from the last time; "typed" begins the name
    // of a file that then exists, which the chooser offers to complete.
    const std::string pasted = modeler.workFile("pasted.ray");
    for (const std::string& name :
         std::vector<std::string>{"typed.ray", "again.ray", pasted, "typed"}) {
        files::run(modeler, files::SaveRaytracer, name);
        const std::string path = name[0] == '/' ? name : modeler.workFile(name);
        EXPECT_TRUE(waitUntil([&] { return fs::exists(path); }, 10.0)) << "no " << path;
    }

    EXPECT_EQ(namesIn(modeler.workDir()),
              (std::vector<std::string>{"again.ray", "pasted.ray", "typed", "typed.ray"}))
        << "the cancelled chooser wrote a file, or a name was garbled";
    EXPECT_TRUE(modeler.running());
}

TEST_F(Harness, AlertIsFoundAndDismissed) {
    // /proc takes no new files, even from root: the export cannot open it and says so.
    files::run(modeler, files::SaveRaytracer, "/proc/orvane-test.ray");
    modeler.dismissAlert(modeler.waitForAlert());
    // The program goes on: its windows answer as before.
    modeler.clickControl("Tail");
    modeler.waitForMain(
        layout::sliderBox(0), [](const Image& slider) { return !slider.isUniform(); },
        "the \"Tail\" slider after the alert");
    EXPECT_TRUE(modeler.running());
}

// Screenshots go out and golden pictures come in as PNG: every pixel must survive the trip,
// in its place, and a file that is no PNG must say so.
TEST(HarnessImage, PngFilesKeepEveryPixel) {
    Image image(7, 5); // an odd width: rows are not a multiple of four bytes
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.setPixel(x, y, Rgb{uint8_t(x * 36), uint8_t(y * 60), uint8_t(x * y * 9 + 1)});
    TempDir dir("orvane-png");
    ASSERT_TRUE(image.writePng(dir.path("round.png")));
    std::string error;
    std::optional<Image> back = readPng(dir.path("round.png"), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, 7);
    EXPECT_EQ(back->height, 5);
    EXPECT_EQ(back->rgb, image.rgb);

    std::optional<Image> golden = readPng(goldenFolder() + "/creature-normal.png", error);
    ASSERT_TRUE(golden) << error;
    EXPECT_EQ(golden->width, 340);
    EXPECT_EQ(golden->height, 296);

    const std::string notPng = dir.path("not.png");
    std::FILE* file = std::fopen(notPng.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("P6\n1 1\n255\n...", file);
    std::fclose(file);
    EXPECT_FALSE(readPng(notPng, error));
    EXPECT_NE(error.find(notPng), std::string::npos) << error;
    EXPECT_FALSE(readPng(dir.path("missing.png"), error));
    EXPECT_NE(error.find("missing.png"), std::string::npos) << error;
}

} // namespace
