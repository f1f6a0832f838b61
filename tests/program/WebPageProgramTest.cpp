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
