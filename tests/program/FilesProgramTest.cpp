// The snapshot and the position files as a person meets them: File menu commands answered
// in their choosers, the files they leave in the folder, and the picture in the "Model"
// window before and after.

#include "program/harness/Files.h"
#include "program/harness/ModelView.h"
#include "program/harness/Pose.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {
namespace fs = std::filesystem;

// ---- Pictures ----

// The same picture, allowing for a few pixels that a camera restored from six decimals may
// round differently.
bool looksLike(const Image& picture, const Image& reference) {
    return picture.countDifferent(reference, 8) <= picture.width * picture.height / 1000;
}
// Plainly another picture: a turned camera changes thousands of pixels, a leg moved to the
// end of its range several hundred.
bool plainlyDiffers(const Image& picture, const Image& reference) {
    return picture.countDifferent(reference, 8) > 300;
}

// ---- Position files ----

void expectSamePose(const Pose& actual, const Pose& expected) {
    for (size_t i = 0; i < expected.camera.size(); ++i)
        EXPECT_NEAR(actual.camera[i], expected.camera[i], 2e-6) << "camera number " << i + 1;
    ASSERT_EQ(actual.controls.size(), expected.controls.size());
    for (size_t i = 0; i < expected.controls.size(); ++i)
        EXPECT_NEAR(actual.controls[i], expected.controls[i], 2e-6)
            << "\"" << layout::ControlNames[i] << "\"";
}

class Files : public ::testing::Test {
protected:
    // Clicks the control's line alone and waits for its slider; returns its value box.
    Image revealAlone(const std::string& name) {
        modeler.clickControl(name);
        return modeler.waitForMain(
            layout::sliderValueBox(0), [](const Image& value) { return !value.isUniform(); },
            "the slider of \"" + name + "\"");
    }
    // Drags the first revealed slider from its middle to past one end.
    void dragSliderToEnd(bool right) {
        modeler.dragSlider(0, layout::SliderMiddle, right ? layout::SliderPane.width + 20 : -20);
    }
    Image waitForPicture(const Image& reference, const std::string& awaited) {
        waitForModel(
            modeler, [&](const Image& shown) { return looksLike(shown, reference); }, awaited);
        return steadyModel(modeler);
    }
    Image waitForChange(const Image& previous, const std::string& awaited) {
        waitForModel(
            modeler, [&](const Image& shown) { return plainlyDiffers(shown, previous); }, awaited);
        return steadyModel(modeler);
    }
    XServer server;
    Modeler modeler{server};
};

// ---- Snapshot ----

TEST_F(Files, SnapshotOfTheDefaultViewIsTheViewUpright) {
    const Image shown = steadyModel(modeler);
    files::run(modeler, files::SaveBitmap, "view.bmp");
    const std::string path = modeler.workFile("view.bmp");
    ASSERT_TRUE(files::waitForFile(path)) << "no view.bmp in the working directory";

    EXPECT_EQ(fs::file_size(path), 301974u); // 54 header bytes and 296 rows of 1020
    const Image snapshot = files::loadBmpImage(path);
    ASSERT_EQ(snapshot.width, 340);
    ASSERT_EQ(snapshot.height, 296);
    // The creature is far from symmetric top to bottom, so an image stored upside down
    // cannot pass for the view.
    ASSERT_TRUE(plainlyDiffers(files::flippedUpsideDown(shown), shown));
    EXPECT_TRUE(looksLike(snapshot, shown))
        << snapshot.countDifferent(shown, 8) << " pixels unlike the \"Model\" window";

    // Taking it changes nothing on the screen, and the save leaves no other file behind.
    EXPECT_EQ(steadyModel(modeler).countDifferent(shown), 0);
    EXPECT_EQ(namesIn(modeler.workDir()), std::vector<std::string>{"view.bmp"});
    EXPECT_EQ(modeler.stderrText(), "");
}

// While the "Model" window is minimised the program draws nothing into it, so changes made
// then are still waiting to be drawn when the snapshot is taken.
TEST_F(Files, SnapshotShowsChangesTheMinimisedViewHasNotDrawnYet) {
    const std::string path = modeler.workFile("view.bmp");
    files::run(modeler, files::SaveBitmap, "view.bmp");
    ASSERT_TRUE(files::waitForFile(path));
    const Image before = files::loadBmpImage(path);

    minimise(modeler, modeler.modelWindow());
    revealAlone("Wing Span");
    dragSliderToEnd(true);
    modeler.pickMenuItem("View", "Wireframe");
    // The second chooser starts in the working directory again; the same name replaces
    // the first file without a question.
    files::run(modeler, files::SaveBitmap, "view.bmp");
    Image snapshot;
    ASSERT_TRUE(waitUntil(
        [&] { return (snapshot = files::loadBmpImage(path)).countDifferent(before) > 0; }, 10.0))
        << "view.bmp was not replaced";

    EXPECT_TRUE(plainlyDiffers(snapshot, before));
    ASSERT_TRUE(waitUntil([&] { return server.isViewable(modeler.modelWindow()); }, 10.0))
        << "the snapshot did not bring the \"Model\" window back";
    // Drawn again on the screen, the view shows what the snapshot saved.
    waitForPicture(snapshot, "the picture of the snapshot");
    EXPECT_EQ(namesIn(modeler.workDir()), std::vector<std::string>{"view.bmp"});
    EXPECT_EQ(modeler.stderrText(), "");
}

// OpenGL draws into no more than its largest viewport (16384 pixels a side with Mesa): of a
// view beyond it only a part would be drawn, off its place, so its snapshot is refused,
// saying why, instead of saving a picture that is not the view. A large view within it is
// saved whole.
TEST_F(Files, SnapshotOfAViewBeyondWhatOpenGLDrawsIsRefused) {
    const WindowId model = modeler.modelWindow();
    auto resize = [&](int width, int height) {
        modeler.input().xdotool(
            {"windowsize", std::to_string(model), std::to_string(width), std::to_string(height)});
        return waitUntil(
            [&] {
                const Rect area = server.geometry(model);
                return area.width == width && area.height == height;
            },
            10.0);
    };
    ASSERT_TRUE(resize(17000, 300));
    const std::string path = modeler.workFile("wide.bmp");
    files::run(modeler, files::SaveBitmap, "wide.bmp");
    modeler.dismissAlert(modeler.waitForAlert());
    EXPECT_NE(modeler.stderrText().find("Error: the view is 17000 x 300 pixels, more than OpenGL "
                                        "draws (at most "),
              std::string::npos)
        << modeler.stderrText();
    EXPECT_NE(modeler.stderrText().find("), so " + path + " was not written\n"), std::string::npos)
        << modeler.stderrText();
    EXPECT_EQ(namesIn(modeler.workDir()), std::vector<std::string>{});

    ASSERT_TRUE(resize(4000, 300));
    files::run(modeler, files::SaveBitmap, "wide.bmp");
    ASSERT_TRUE(files::waitForFile(path));
    const Image saved = files::loadBmpImage(path);
    EXPECT_EQ(saved.width, 4000);
    EXPECT_EQ(saved.height, 300);
}

// ---- Every command ----

TEST_F(Files, CancellingAChooserDoesNothing) {
    const Image shown = steadyModel(modeler);
    for (const files::Command* command :
         {&files::SaveBitmap, &files::OpenPosition, &files::SavePosition}) {
        SCOPED_TRACE(command->item);
        files::cancel(modeler, *command);
        EXPECT_EQ(steadyModel(modeler).countDifferent(shown), 0);
        EXPECT_TRUE(server.windowsTitled("").empty()) << "an alert is showing";
    }
    EXPECT_TRUE(modeler.running());
    EXPECT_EQ(namesIn(modeler.workDir()), std::vector<std::string>{});
    EXPECT_EQ(modeler.stderrText(), "");
}

TEST_F(Files, SaveIntoAMissingFolderShowsAnAlertAndWritesNothing) {
    for (const auto& [command, name] :
         {std::pair{&files::SaveBitmap, "view.bmp"}, std::pair{&files::SavePosition, "pose.pos"}}) {
        SCOPED_TRACE(command->item);
        const std::string path = modeler.workFile("missing/") + name;
        const size_t printed = modeler.stderrText().size();
        files::run(modeler, *command, path);
        modeler.dismissAlert(modeler.waitForAlert());
        EXPECT_NE(modeler.stderrText().find(path, printed), std::string::npos)
            << "no message on stderr names " << path;
        EXPECT_EQ(namesIn(modeler.workDir()), std::vector<std::string>{});
    }
    // The program goes on, and saves where it can.
    ASSERT_TRUE(modeler.running());
    expectSamePose(savedPose(modeler, modeler.workFile("pose.pos")), Pose::initial());
    files::run(modeler, files::SaveBitmap, "view.bmp");
    EXPECT_TRUE(files::waitForFile(modeler.workFile("view.bmp")));
}

// ---- Position files ----

TEST_F(Files, SavedPositionFileRestoresThePicture) {
    const Image start = steadyModel(modeler);
    files::run(modeler, files::SavePosition, "start.pos");
    ASSERT_TRUE(files::waitForFile(modeler.workFile("start.pos")));
    EXPECT_EQ(readFile(modeler.workFile("start.pos")), Pose::initial().text());

    // A pose of the person's making: the view turned and a leg moved to its end.
    modeler.dragInView(Button::Left, {100, 150}, {190, 120});
    revealAlone("LF Tight");
    dragSliderToEnd(false);
    const Image posed = waitForChange(start, "the turned view");
    const Image posedValue = modeler.captureSliderValue(0);
    const Pose saved = savedPose(modeler, modeler.workFile("posed.pos"));
    EXPECT_GT(std::abs(saved.camera[1] - Pose::initial().camera[1]), 0.5) << "azimuth";
    EXPECT_EQ(saved.controls.at(layout::controlIndex("LF Tight")), 0.0);

    // Another pose: turned and brought nearer, the leg at its other end.
    modeler.dragInView(Button::Left, {200, 100}, {80, 200});
    modeler.dragInView(Button::Right, {170, 200}, {170, 150});
    dragSliderToEnd(true);
    waitForChange(posed, "the view turned again");

    files::run(modeler, files::OpenPosition, modeler.workFile("posed.pos"));
    waitForPicture(posed, "the saved pose again");
    EXPECT_EQ(modeler.captureSliderValue(0).countDifferent(posedValue), 0)
        << "the \"LF Tight\" slider does not show the saved value";
    expectSamePose(savedPose(modeler, modeler.workFile("again.pos")), saved);
    EXPECT_EQ(modeler.stderrText(), "");
}

// Files written here, not by the program: the reader takes what the format says.
TEST_F(Files, OpeningAPositionFileShowsThePoseItHolds) {
    const Image start = steadyModel(modeler);
    const Image startValue = revealAlone("RF Shin");
    dragSliderToEnd(true); // its maximum, 150: a value a file can give exactly
    const Image stretched = waitForChange(start, "the stretched leg");
    const Image stretchedValue = modeler.captureSliderValue(0);

    Pose turned = Pose::initial().with("LB Tight", 10).with("Head Angle", 25);
    turned.camera = {0.6, 2.2, -26, 0.3, 0.5, -0.25, 0.75};
    ASSERT_TRUE(writeFile(modeler.workFile("initial.pos"), Pose::initial().text()));
    ASSERT_TRUE(
        writeFile(modeler.workFile("stretched.pos"), Pose::initial().with("RF Shin", 150).text()));
    ASSERT_TRUE(writeFile(modeler.workFile("turned.pos"), turned.text()));

    files::run(modeler, files::OpenPosition, modeler.workFile("initial.pos"));
    waitForPicture(start, "the initial pose");
    EXPECT_EQ(modeler.captureSliderValue(0).countDifferent(startValue), 0);

    files::run(modeler, files::OpenPosition, modeler.workFile("stretched.pos"));
    waitForPicture(stretched, "the leg stretched as by the slider");
    EXPECT_EQ(modeler.captureSliderValue(0).countDifferent(stretchedValue), 0);

    files::run(modeler, files::OpenPosition, modeler.workFile("turned.pos"));
    const Image shown = waitForChange(start, "the turned pose");
    EXPECT_TRUE(plainlyDiffers(shown, stretched));
    expectSamePose(savedPose(modeler, modeler.workFile("now.pos")), turned);
    EXPECT_EQ(modeler.stderrText(), "");
}

// A file that is not a position file gets an alert; one that cannot be read, a line on
// stderr with the reason. Either way the camera and the controls stay as they were, and the
// program goes on answering: a named pipe or a device is refused without waiting for data.
TEST_F(Files, UnusablePositionFilesChangeNothing) {
    const Image start = steadyModel(modeler);
    modeler.dragInView(Button::Left, {100, 150}, {200, 170});
    revealAlone("Tail");
    dragSliderToEnd(false);
    const Image posed = waitForChange(start, "the turned view");
    savedPose(modeler, modeler.workFile("before.pos"));
    files::run(modeler, files::SaveBitmap, "view.bmp"); // an image picked by mistake

    ASSERT_TRUE(writeFile(modeler.workFile("empty.pos"), ""));
    ASSERT_TRUE(writeFile(modeler.workFile("words.pos"), "elevation azimuth dolly\n0 1.5\n"));
    ASSERT_TRUE(writeFile(modeler.workFile("six.pos"), "0.5 2 -25 0 0 0\n"));
    // A file without read permission; but root reads any file whatever its mode, and then
    // one of the kernel's write-only settings stands in.
    std::string unreadable = modeler.workFile("locked.pos");
    ASSERT_TRUE(writeFile(unreadable, Pose::initial().text()));
    chmod(unreadable.c_str(), 0);
    if (std::ifstream(unreadable)) unreadable = "/proc/sys/vm/compact_memory";
    const bool haveUnreadable = fs::exists(unreadable) && !std::ifstream(unreadable);
    // Named pipes: one that nobody writes to, and one whose writer (this test) has put a
    // pose into it and never closes it. Reading either the ordinary way waits for ever.
    ASSERT_EQ(mkfifo(modeler.workFile("pipe.pos").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(modeler.workFile("fed.pos").c_str(), 0600), 0);
    const int writer = open(modeler.workFile("fed.pos").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string pose = Pose::initial().with("Tail", 14).text();
    ASSERT_EQ(write(writer, pose.data(), pose.size()), ssize_t(pose.size()));

    struct Case {
        std::string path; // a plain name is typed into the chooser, a path pasted
        bool alert;       // an alert, or else this reason on stderr:
        std::string reason;
    };
    const std::string absent = "No such file or directory";
    const std::string pipe = "it is a named pipe, not a file";
    std::vector<Case> cases = {
        {modeler.workFile("empty.pos"), true, ""},
        {modeler.workFile("words.pos"), true, ""},
        {modeler.workFile("six.pos"), true, ""},
        {modeler.workFile("view.bmp"), true, ""},
        {modeler.workFile("absent.pos"), false, absent},
        {modeler.workFile("absent/pose.pos"), false, absent},
        {"pipe.pos", false, pipe},
        {"fed.pos", false, pipe},
        {"/dev/zero", false, "it is a device, not a file"},
    };
    if (haveUnreadable)
        cases.push_back({unreadable, false, "Permission denied"});
    else
        std::printf("no unreadable file to try on this machine\n");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path =
            c.path.find('/') == std::string::npos ? modeler.workFile(c.path) : c.path;
        const size_t printed = modeler.stderrText().size();
        files::run(modeler, files::OpenPosition, c.path);
        if (c.alert) {
            modeler.dismissAlert(modeler.waitForAlert());
            EXPECT_NE(modeler.stderrText().find(path + " is not a position file", printed),
                      std::string::npos);
        } else {
            ASSERT_TRUE(waitUntil([&] { return modeler.stderrText().size() > printed; }, 10.0))
                << "nothing on stderr";
            EXPECT_EQ(modeler.stderrText().substr(printed),
                      "Error: couldn't read position file " + path + ": " + c.reason + "\n");
            modeler.waitUntilIdle();
            EXPECT_TRUE(server.windowsTitled("").empty()) << "an alert is showing";
        }
        EXPECT_TRUE(looksLike(steadyModel(modeler), posed)) << "the picture changed";
    }
    close(writer);
    savedPose(modeler, modeler.workFile("after.pos"));
    EXPECT_TRUE(sameFile(modeler.workFile("after.pos"), modeler.workFile("before.pos")));

    modeler.closeWindow(modeler.mainWindow());
    const std::optional<ExitStatus> status = modeler.waitForExit(10.0);
    ASSERT_TRUE(status) << "the program still runs after its close button";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
}

// A display without OpenGL (a remote one, a plain VNC server): the "Model" window cannot
// show the creature, and the program says so, and why each save that needs the picture
// writes nothing; the position file, which needs none, is still saved.
TEST(FilesWithoutOpenGL, SavesOfThePictureSayTheDisplayHasNoOpenGL) {
    XServer server(XServer::WindowManager::Openbox, XServer::OpenGL::Absent);
    Modeler modeler(server);
    waitUntil([&] { return modeler.stderrText().find("no OpenGL") != std::string::npos; }, 10);
    EXPECT_NE(modeler.stderrText().find("Error: the display offers no OpenGL, so the \"Model\" "
                                        "window cannot show the creature\n"),
              std::string::npos)
        << modeler.stderrText();

    for (const auto& [command, name] :
         {std::pair{files::SaveBitmap, "view.bmp"}, std::pair{files::SaveRaytracer, "scene.ray"}}) {
        SCOPED_TRACE(command.item);
        const size_t printed = modeler.stderrText().size();
        files::run(modeler, command, name);
        modeler.dismissAlert(modeler.waitForAlert());
        const std::string line = "Error: the display offers no OpenGL, so " +
                                 modeler.workFile(name) + " was not written\n";
        EXPECT_NE(modeler.stderrText().find(line, printed), std::string::npos)
            << modeler.stderrText();
        EXPECT_EQ(namesIn(modeler.workDir()), std::vector<std::string>{});
    }

    files::run(modeler, files::SavePosition, "pose.pos");
    EXPECT_TRUE(files::waitForFile(modeler.workFile("pose.pos")));
    modeler.pickMenuItem("File", "Exit");
    const std::optional<ExitStatus> status = modeler.waitForExit();
    ASSERT_TRUE(status) << "the program still runs";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
}

} // namespace
