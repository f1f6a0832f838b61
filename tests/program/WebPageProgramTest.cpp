// orvane-render's web page (--html) in a real browser, Debian's chromium, headless, opened
// from its file with every host name unresolvable: what it shows at load against the
// renderer's own picture of the same run, an animated page at a time against the frame of
// that time, the window's mouse gestures, and the refusals.

#include "program/harness/Browser.h"
#include "program/harness/Process.h"
#include "program/harness/Renderer.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {
const double kLeastOverlap = 0.97;

class WebPage : public RendererTest {
protected:
    Image png(const std::string& name) {
        std::string error;
        const std::optional<Image> image = readPng(file(name), error);
        EXPECT_TRUE(image.has_value()) << error;
        return image ? *image : Image();
    }

    // The page opened as a person opens it; it must draw with no error and fetch nothing.
    Image shown(const std::string& page, int width, int height, const std::string& fragment = "",
                const std::vector<std::string>& actions = {}) {
        const PageVisit visit = visitPage(file(page), width, height, fragment, actions);
        EXPECT_TRUE(visit.ran) << visit.log;
        EXPECT_TRUE(visit.errors.empty()) << visit.log;
        EXPECT_TRUE(visit.requests.empty()) << visit.log;
        EXPECT_EQ(visit.picture.width, width);
        EXPECT_EQ(visit.picture.height, height);
        return visit.picture;
    }
};

// The run's camera, picture size and switches, the frame's lights, the black background:
// the page's silhouette is the renderer's picture's.
TEST_F(WebPage, ShowsTheRunsFrameAtLoad) {
    writeFile(file("turned.pos"), "0.500000 2.400000 -16.000000 0.000000 0.400000 0.600000 "
                                  "-0.300000\n5 1.000000\n12 70.000000\n");
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    const Case cases[] = {{{}, 340, 296},
                          {{"--pose", "turned.pos", "--size", "400x300"}, 400, 300},
                          {{"--set", "Dodecahedron 0n/Off=1", "--style", "flat", "--size",
                            "240x320", "--quality", "poor"},
                           240,
                           320}};
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--html", "page.html", "--png", "frame.png"});
        SCOPED_TRACE(testing::PrintToString(args));
        renderSilently(args);
        EXPECT_GE(silhouetteOverlap(shown("page.html", c.width, c.height), png("frame.png")),
                  kLeastOverlap);
    }
}

// An animated page opened at a time shows the frame of 40 times that time, and not its
// neighbours in the cycle; opened without one it plays, until paused.
TEST_F(WebPage, AnimatedPageAtATimeShowsThatFrame) {
    renderSilently({"--animation", "0:200", "--html", "flap.html"});
    const double times[] = {0.5, 1.25, 3.4};
    std::vector<Image> frames;
    for (const double t : times) {
        char value[16];
        std::snprintf(value, sizeof value, "%d", int(40 * t + 0.5));
        renderSilently({"--set", std::string("Animation=") + value, "--png", "frame.png"});
        frames.push_back(png("frame.png"));
    }
    for (size_t i = 0; i < 3; ++i) {
        char fragment[32];
        std::snprintf(fragment, sizeof fragment, "#t=%g", times[i]);
        SCOPED_TRACE(fragment);
        const Image page = shown("flap.html", 340, 296, fragment);
        const double own = silhouetteOverlap(page, frames[i]);
        EXPECT_GE(own, kLeastOverlap);
        EXPECT_LT(silhouetteOverlap(page, frames[(i + 1) % 3]), own);
    }

    // Opened as it is, it plays; Pause holds it, the slider's clock with it.
    const PageVisit visit =
        visitPage(file("flap.html"), 340, 296, "", {"wait:500", "click:orvane-play", "wait:400"});
    ASSERT_TRUE(visit.ran) << visit.log;
    ASSERT_EQ(visit.clocks.size(), 3u) << visit.log;
    EXPECT_GT(std::stod(visit.clocks[0]), 0) << visit.clocks[0];
    EXPECT_EQ(visit.clocks[2], visit.clocks[1]);
    const PageVisit paused = visitPage(file("flap.html"), 340, 296, "#t=1.25", {"wait:300"});
    ASSERT_EQ(paused.clocks.size(), 1u) << paused.log;
    EXPECT_EQ(paused.clocks[0], "1.250 s, frame 50");
}

// A keyed page, whose keys turn the camera round the creature, at the keys' own 24 frames a
// second: opened at a time it shows the frame of that time through that frame's camera (at
// 0, the front view of the walk's first frame, not the side view of its last key).
TEST_F(WebPage, KeyedPageAtATimeShowsThatFrameThroughItsCamera) {
    std::filesystem::copy(std::string(ORVANE_TESTS_DIR) + "/../data/walk", file("walk"));
    renderSilently({"--keys", "walk/keys.txt", "--fps", "24", "--quality", "poor", "--html",
                    "walk.html", "--png", "frames/walk.png", "--jobs", "2"});
    const int frames[] = {0, 12, 30};
    for (size_t i = 0; i < 3; ++i) {
        char fragment[32], name[32];
        std::snprintf(fragment, sizeof fragment, "#t=%g", frames[i] / 24.0);
        SCOPED_TRACE(fragment);
        const Image page = shown("walk.html", 340, 296, fragment);
        std::snprintf(name, sizeof name, "frames/walk-%04d.png", frames[i]);
        const double own = silhouetteOverlap(page, png(name));
        EXPECT_GE(own, kLeastOverlap);
        std::snprintf(name, sizeof name, "frames/walk-%04d.png", frames[(i + 1) % 3]);
        EXPECT_LT(silhouetteOverlap(page, png(name)), own);
    }
    const PageVisit paused = visitPage(file("walk.html"), 340, 296, "#t=0.5", {"wait:300"});
    ASSERT_EQ(paused.clocks.size(), 1u) << paused.log;
    EXPECT_EQ(paused.clocks[0], "0.500 s, frame 12");
}

// Left orbits, middle pans, right moves nearer, by the "Model" window's amounts per pixel:
// the page after a drag shows what the renderer draws from the camera the window's drag
// would leave.
TEST_F(WebPage, MouseButtonsMoveTheCameraAsTheModelWindow) {
    renderSilently({"--html", "page.html"});
    struct Case {
        const char* drag;
        const char* camera; // elevation, azimuth, dolly, twist, look-at point
    };
    const Case cases[] = {
        {"left:45:18", "0.400000 2.641593 -20.000000 0.000000 0.000000 0.000000 0.000000"},
        {"middle:30:0", "0.200000 3.141593 -20.000000 0.000000 -0.900000 0.000000 0.000000"},
        {"right:0:-50", "0.200000 3.141593 -16.000000 0.000000 0.000000 0.000000 0.000000"}};
    const Image still = shown("page.html", 340, 296);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drag);
        writeFile(file("moved.pos"), std::string(c.camera) + "\n");
        renderSilently({"--pose", "moved.pos", "--png", "moved.png"});
        const Image page = shown("page.html", 340, 296, "", {c.drag});
        EXPECT_GE(silhouetteOverlap(page, png("moved.png")), kLeastOverlap);
        EXPECT_LT(silhouetteOverlap(page, still), kLeastOverlap); // it did move
    }
}

// The fragment's camera: elevation, azimuth, dolly, twist, look-at point.
std::vector<double> fragmentCamera(const std::string& hash) {
    std::vector<double> camera;
    const size_t at = hash.find("camera=");
    if (at == std::string::npos) return camera;
    std::istringstream numbers(hash.substr(at + 7, hash.find('&', at) - at - 7));
    for (std::string number; std::getline(numbers, number, ',');)
        camera.push_back(std::stod(number));
    return camera;
}

// The sliders re-pose the creature as the modeler's do, in each style: the page shows what
// the renderer draws for the same controls, saves the position file the renderer writes for
// them, and its address reopens the pose. The switches switch.
TEST_F(WebPage, SlidersReposeTheCreatureAndSaveItsPositionFile) {
    renderSilently({"--html", "page.html", "--size", "300x260"});
    const std::vector<std::pair<std::string, std::string>> set = {
        {"Head Angle", "25"},  {"Wing Flap", "60"},  {"LF Tight", "10"},
        {"Tail Base", "-9.5"}, {"Fire 0n/Off", "1"}, {"Dodecahedron 0n/Off", "1"}};
    std::vector<std::string> actions, args;
    for (const auto& [name, value] : set) {
        actions.push_back("set:" + name + "=" + value);
        args.insert(args.end(), {"--set", name + "=" + value});
    }
    const Image start = shown("page.html", 300, 260);
    for (const char* style : {"normal", "flat", "wireframe"}) {
        SCOPED_TRACE(style);
        std::vector<std::string> styled = actions;
        styled.insert(styled.end(), {std::string("select:orvane-style=") + style, "save"});
        const PageVisit visit = visitPage(file("page.html"), 300, 260, "", styled);
        ASSERT_TRUE(visit.ran) << visit.log;
        EXPECT_TRUE(visit.errors.empty()) << visit.log;
        EXPECT_TRUE(visit.requests.empty()) << visit.log;
        std::vector<std::string> renderArgs = args;
        renderArgs.insert(renderArgs.end(), {"--style", style, "--size", "300x260", "--png",
                                             "posed.png", "--pos", "posed.pos"});
        renderSilently(renderArgs);
        EXPECT_GE(silhouetteOverlap(visit.picture, png("posed.png")), kLeastOverlap);
        EXPECT_LT(silhouetteOverlap(visit.picture, start), kLeastOverlap); // it did move
        ASSERT_EQ(visit.saved.size(), 1u) << visit.log;
        EXPECT_EQ(visit.saved[0], readFile(file("posed.pos")));
        if (std::string(style) != "normal") continue;
        // The fragment reopens the same pose, with its camera.
        ASSERT_FALSE(visit.hashes.empty());
        const Image reopened = shown("page.html", 300, 260, visit.hashes.back());
        EXPECT_GE(silhouetteOverlap(reopened, png("posed.png")), kLeastOverlap);
    }
}

// A 90-pixel drag of the left button turns the azimuth by one radian the other way, by the
// modeler's own camera; Home puts the camera back. "Animation" writes the flap's pose into
// the other sliders, as in the modeler.
TEST_F(WebPage, DragTurnsTheAzimuthByTheModelersFactor) {
    renderSilently({"--html", "page.html"});
    const PageVisit visit =
        visitPage(file("page.html"), 340, 296, "", {"left:90:0", "key:Home", "set:Animation=30"});
    ASSERT_TRUE(visit.ran) << visit.log;
    ASSERT_EQ(visit.hashes.size(), 3u) << visit.log;
    // Wing Flap 70 - 30, Tail Base 2 - 30 / 12.5, Chest Angle 3 - 2.5, the legs' fixed pose.
    EXPECT_EQ(visit.values[2], "0.0,0.0,0.0,30,0,0,0.5,-0.5,0,-1.5,-0.4,10,40,40,135,4,40,135,4,45,"
                               "135,6,45,135,6");
    const std::vector<double> turned = fragmentCamera(visit.hashes[0]);
    const std::vector<double> home = fragmentCamera(visit.hashes[1]);
    ASSERT_EQ(turned.size(), 7u) << visit.hashes[0];
    ASSERT_EQ(home.size(), 7u) << visit.hashes[1];
    EXPECT_NEAR(turned[1] - home[1], -1, 1e-5);
    EXPECT_NEAR(home[1], 3.1415927, 1e-6);
    EXPECT_NEAR(turned[0], home[0], 1e-6); // no vertical motion, no change of elevation
}

// "Open Position File" shows the file's values and camera; a file that is not a position
// file, or one far too large to be one, gets one line that says so and changes nothing; the
// menu of sample poses opens the installed ones.
TEST_F(WebPage, OpenPositionFileTakesUpTheFileOrSaysWhyNot) {
    renderSilently({"--html", "page.html"});
    const std::string pose = file("dance.pos");
    writeFile(pose, readFile(std::string(ORVANE_TESTS_DIR) + "/../data/poses/dance.pos"));
    writeFile(file("notes.pos"), "a shopping list\n");
    writeFile(file("huge.pos"), std::string(2 << 20, '1'));
    const PageVisit visit = visitPage(file("page.html"), 340, 296, "",
                                      {"open:" + pose, "shot", "open:" + file("notes.pos"),
                                       "open:" + file("huge.pos"), "select:orvane-poses=fire"});
    ASSERT_TRUE(visit.ran) << visit.log;
    EXPECT_TRUE(visit.errors.empty()) << visit.log;
    ASSERT_EQ(visit.shots.size(), 1u);
    ASSERT_EQ(visit.messages.size(), 5u) << visit.log;
    renderSilently({"--pose", pose, "--png", "dance.png", "--pos", "saved.pos"});
    EXPECT_GE(silhouetteOverlap(visit.shots[0], png("dance.png")), kLeastOverlap);
    EXPECT_EQ(visit.messages[0], "Opened dance.pos");
    // The values as the file holds them, the camera as its first line.
    std::istringstream saved(readFile(file("saved.pos")));
    std::string cameraLine;
    std::getline(saved, cameraLine);
    std::vector<double> camera;
    std::istringstream cameraNumbers(cameraLine);
    for (double value; cameraNumbers >> value;)
        camera.push_back(value);
    const std::vector<double> shownCamera = fragmentCamera(visit.hashes[0]);
    ASSERT_EQ(shownCamera.size(), camera.size());
    for (size_t i = 0; i < camera.size(); ++i)
        EXPECT_NEAR(shownCamera[i], camera[i], 1e-6) << i;
    std::string values;
    std::istringstream valuesText(visit.values[0]);
    int index;
    double value;
    for (std::string shownValue;
         saved >> index >> value && std::getline(valuesText, shownValue, ',');)
        EXPECT_NEAR(std::stod(shownValue), value, 0.051) << "control " << index;

    EXPECT_EQ(visit.messages[2], "Error: notes.pos is not a position file (it does not begin "
                                 "with the seven camera numbers)");
    EXPECT_EQ(visit.messages[3],
              "Error: huge.pos is not a position file (it is larger than 1 MiB)");
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(visit.values[i], visit.values[1]);
        EXPECT_EQ(visit.hashes[i], visit.hashes[1]);
    }
    // The sample poses' menu opens the installed files as "Open Position File" does.
    EXPECT_EQ(visit.messages[4], "Opened fire.pos");
    renderSilently(
        {"--pose", std::string(ORVANE_TESTS_DIR) + "/../data/poses/fire.pos", "--png", "fire.png"});
    EXPECT_GE(silhouetteOverlap(visit.picture, png("fire.png")), kLeastOverlap);
}

// Key poses set in the page play with the renderer's interpolation, and the files that
// "Save Keys" downloads make orvane-render --keys render what the page shows between them.
TEST_F(WebPage, KeysSavedFromThePageRenderAsThePageShowsThem) {
    renderSilently({"--html", "page.html"});
    const PageVisit visit = visitPage(
        file("page.html"), 340, 296, "",
        {"set:Head Angle=-25", "set:Wing Flap=25", "set:RF Tight=80", "click:orvane-set-key",
         "set:Head Angle=28", "set:Wing Flap=68", "set:RF Tight=5", "left:40:12",
         "value:orvane-key-frame=24", "click:orvane-set-key", "value:orvane-key-frame=9", "shot",
         "save:orvane-save-keys:keys.txt,key-0.pos,key-24.pos"});
    ASSERT_TRUE(visit.ran) << visit.log;
    EXPECT_TRUE(visit.errors.empty()) << visit.log;
    ASSERT_EQ(visit.messages.size(), 13u) << visit.log;
    EXPECT_EQ(visit.messages[3], "Key at frame 0 (1 key)");
    EXPECT_EQ(visit.messages[9], "Key at frame 24 (2 keys)");
    ASSERT_EQ(visit.saved.size(), 3u) << visit.log;
    ASSERT_EQ(visit.shots.size(), 1u);
    writeFile(file("keys.txt"), visit.saved[0]);
    writeFile(file("key-0.pos"), visit.saved[1]);
    writeFile(file("key-24.pos"), visit.saved[2]);
    EXPECT_NE(visit.saved[0].find("\n0 key-0.pos\n24 key-24.pos\n"), std::string::npos)
        << visit.saved[0];
    renderSilently({"--keys", "keys.txt", "--animation", "9:9", "--png", "between.png"});
    renderSilently({"--pose", "key-0.pos", "--png", "first.png"});
    const Image between = png("between-0000.png"); // the run's first frame, key frame 9
    EXPECT_GE(silhouetteOverlap(visit.shots[0], between), kLeastOverlap);
    EXPECT_LT(silhouetteOverlap(visit.shots[0], png("first.png")), kLeastOverlap);
}

TEST_F(WebPage, IsRefusedWithShardsAndIsOneFileWithNothingBesideIt) {
    expectRenderFailure({"a page split into shards",
                         [](const std::string&) {},
                         {"--animation", "0:10", "--shard", "1/2", "--html", "p.html"},
                         2,
                         "Error: --html writes one file for the whole run and cannot be split "
                         "with --shard"});
    renderSilently({"--animation", "0:10", "--html", "p.html", "--gltf-scene", "p.glb"});
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"p.glb", "p.html"}));
}
} // namespace
