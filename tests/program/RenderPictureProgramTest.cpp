// orvane-render's picture options as a person uses them: the camera set from the command
// line, the creature framed to fill the picture, smoothed edges and backgrounds, judged by
// the pixels of the files written (read with libpng).

#include "program/harness/Image.h"
#include "program/harness/Renderer.h"
#include "support/FileContents.h"
#include "support/PngPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// A camera and a pose unlike the start-up ones; the camera is replaced below.
const std::string kPoseControls = "4 1.000000\n5 1.000000\n8 20.000000\n9 -4.000000\n"
                                  "11 60.000000\n12 50.000000\n17 80.000000\n22 10.000000\n";
const std::string kPose =
    "0.450000 2.600000 -17.000000 0.000000 0.300000 0.400000 -0.200000\n" + kPoseControls;

// RGBA pixels, top row first.
struct RgbaImage {
    int width = 0, height = 0;
    bool hasAlpha = false; // in the file itself
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    int alpha(int x, int y) const { return at(x, y)[3]; }
};

RgbaImage readRgba(const std::string& path) {
    RgbaImage result;
    PngPixels pixels;
    std::string error;
    if (!readPngPixels(path, 4, pixels, error)) {
        ADD_FAILURE() << error;
        return result;
    }
    result.width = pixels.width;
    result.height = pixels.height;
    result.hasAlpha = pixels.hasAlpha;
    result.rgba = std::move(pixels.bytes);
    return result;
}

Image readRgb(const std::string& path) {
    std::string error;
    const std::optional<Image> image = readPng(path, error);
    if (!image) ADD_FAILURE() << error;
    return image ? *image : Image();
}

// The smallest rectangle holding every pixel that is not the background; inclusive edges.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < left; }
    void add(int x, int y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    void add(const Box& other) {
        if (other.empty()) return;
        add(other.left, other.top);
        add(other.right, other.bottom);
    }
};

// Drawn pixels have alpha over a transparent background: the creature has parts as black
// as the modeler's background.
Box drawnBox(const RgbaImage& image) {
    Box box;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.alpha(x, y) > 0) box.add(x, y);
    return box;
}

// The free columns or rows left of and right of (or above and below) the box.
struct Gaps {
    int before, after;
};
Gaps horizontal(const Box& box, int width) {
    return {box.left, width - 1 - box.right};
}
Gaps vertical(const Box& box, int height) {
    return {box.top, height - 1 - box.bottom};
}

// The margin is 5 % of the smaller side. A triangle's corner exactly on it covers the
// pixels whose centres lie inside, so a gap that touches it is within a pixel or two of it
// (a sharp tip may miss the nearest centre); a gap inside it is never a pixel smaller.
void expectFramed(const Box& box, int width, int height, bool touching, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(box.empty());
    const double margin = 0.05 * std::min(width, height);
    const Gaps across = horizontal(box, width), down = vertical(box, height);
    for (const int gap : {across.before, across.after, down.before, down.after})
        EXPECT_GE(gap, margin - 1) << "margin " << margin;
    if (!touching) return;
    auto touches = [&](Gaps gaps) { return gaps.before <= margin + 2 && gaps.after <= margin + 2; };
    EXPECT_TRUE(touches(across) || touches(down))
        << "gaps " << across.before << ", " << across.after << " across and " << down.before << ", "
        << down.after << " down; margin " << margin;
    // The other direction is centred.
    const Gaps loose = touches(across) ? down : across;
    EXPECT_LE(std::abs(loose.before - loose.after), 2) << loose.before << " and " << loose.after;
}

std::string frameName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "f-%04d.png", index);
    return name;
}

class RenderPicture : public RendererTest {};

// Degrees and model units, over the pose's camera: the very picture of a position file that
// holds that camera, and the start-up camera written in degrees is the start-up picture.
TEST_F(RenderPicture, CameraIsSetOverThePosesCamera) {
    writeFile(file("a.pos"), kPose);
    // 0.5 rad, 2 rad, dolly -25; the look-at point (1, 2, 0.5), or the pose's.
    writeFile(file("b.pos"),
              "0.500000 2.000000 -25.000000 0.000000 1.000000 2.000000 0.500000\n" + kPoseControls);
    writeFile(file("c.pos"), "0.500000 2.000000 -25.000000 0.000000 0.300000 0.400000 -0.200000\n" +
                                 kPoseControls);
    const std::vector<std::string> size = {"--size", "120x90"};
    auto picture = [&](std::vector<std::string> args, const std::string& name) {
        args.insert(args.end(), size.begin(), size.end());
        args.push_back("--png");
        args.push_back(name);
        renderSilently(args);
        return readFile(file(name));
    };
    const std::string degrees = "28.64788975654116,114.59155902616465,-25";
    EXPECT_TRUE(
        sameBytes(picture({"--pose", "a.pos", "--camera", degrees + ",1,2,0.5"}, "over-a.png"),
                  picture({"--pose", "b.pos"}, "b.png")));
    EXPECT_TRUE(sameBytes(picture({"--pose", "a.pos", "--camera", degrees}, "angles-over-a.png"),
                          picture({"--pose", "c.pos"}, "c.png")));
    EXPECT_FALSE(sameBytes(readFile(file("b.png")), readFile(file("c.png"))));
    EXPECT_TRUE(sameBytes(picture({"--camera", "11.459155902616466,180,-20,0,0,0"}, "start.png"),
                          picture({}, "default.png")));
}

// One frame: inside the margin everywhere, reaching it on two opposite sides, centred
// across the other direction; whatever the camera's dolly and look-at point, only its
// direction counts.
TEST_F(RenderPicture, FitFramesTheCreatureWithinTheMargin) {
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    const Case cases[] = {
        {{}, 340, 296},
        {{"--camera", "30,140,-20"}, 320, 100},
        {{"--camera", "-20,250,-60,5,-3,2", "--set", "Wing Span=80"}, 100, 240},
        {{"--camera", "89,180,-20", "--style", "wireframe"}, 200, 200},
        {{"--camera", "-90,30,-5"}, 200, 150},        // straight up from below
        {{"--camera", "90,120,-20,2,1,3"}, 150, 200}, // straight down
        {{"--camera", "10,200,-8"}, 160, 120},        // the eye close in at first
    };
    for (const Case& c : cases) {
        const std::string name =
            "fit-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        std::vector<std::string> args = c.args;
        for (const std::string& more :
             {std::string("--fit"), std::string("--size"),
              std::to_string(c.width) + "x" + std::to_string(c.height), std::string("--background"),
              std::string("transparent"), std::string("--png"), name})
            args.push_back(more);
        renderSilently(args);
        const RgbaImage picture = readRgba(file(name));
        ASSERT_EQ(picture.width, c.width);
        expectFramed(drawnBox(picture), c.width, c.height, true, testing::PrintToString(args));
    }

    // The same direction from far away and from another look-at point.
    renderSilently({"--camera", "30,140,-20", "--fit", "--size", "320x100", "--png", "near.png"});
    renderSilently(
        {"--camera", "30,140,-90,10,-4,7", "--fit", "--size", "320x100", "--png", "far.png"});
    const Image near = readRgb(file("near.png"));
    EXPECT_LE(near.countDifferent(readRgb(file("far.png")), 2), near.width * near.height / 500);
}

// A sequence: one camera for all its frames, so the union of the frames reaches the margin
// and no frame leaves it; the same camera, and so the same files, whatever the jobs and
// shards.
TEST_F(RenderPicture, FitFramesAWholeSequenceWithOneCamera) {
    const std::vector<std::string> sequence = {
        "--animation", "0:200:25", "--fit",     "--size",       "160x120",     "--quality",
        "low",         "--camera", "5,180,-20", "--background", "transparent", "--png"};
    auto run = [&](const std::string& path, std::vector<std::string> more) {
        std::vector<std::string> args = sequence;
        args.push_back(path);
        args.insert(args.end(), more.begin(), more.end());
        renderSilently(args);
    };
    run("all/f.png", {"--jobs", "3"});
    run("shard/f.png", {"--shard", "1/3"});

    Box together;
    std::vector<Box> boxes;
    for (int i = 0; i < 9; ++i) {
        const RgbaImage frame = readRgba(file("all/" + frameName(i)));
        boxes.push_back(drawnBox(frame));
        expectFramed(boxes.back(), 160, 120, false, "frame " + std::to_string(i));
        together.add(boxes.back());
    }
    expectFramed(together, 160, 120, true, "all the frames");
    // The creature moves within the picture: the frames are not each fitted.
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const Box& box) {
        return box.top > boxes[0].top + 3 || box.bottom < boxes[0].bottom - 3;
    }));

    EXPECT_EQ(entriesUnder(file("shard")),
              (std::vector<std::string>{frameName(1), frameName(4), frameName(7)}));
    for (const std::string& name : entriesUnder(file("shard")))
        EXPECT_TRUE(sameFile(file("shard/" + name), file("all/" + name))) << name;
}

// The camera --fit finds for the flap (whose cycles repeat their poses, measured once) and
// for the keyed walk, as the measuring of every frame's whole mesh found it; and the same
// files whatever the jobs: each count shares the poses out to its own number of measuring
// workers, which leave out of their recordings different shapes (those well within what
// their earlier poses gave), and the scene, which holds the camera's place in full, is the
// same to the bit; so is the scene of a run that draws no frame, measured by processes of
// its own.
TEST_F(RenderPicture, FitCameraOfTheFlapAndTheWalkStaysPut) {
    struct Case {
        std::vector<std::string> run;
        const char* camera; // the first line of the position file
    };
    const std::string walk = std::string(ORVANE_TESTS_DIR) + "/../data/walk/keys.txt";
    const Case cases[] = {
        {{"--animation", "0:200:10"},
         "0.200000 3.141593 -23.095228 0.000000 0.000000 0.244312 -3.246130\n"},
        {{"--keys", walk, "--animation", "0:36:4"},
         "0.200000 3.141593 -17.645353 0.000000 0.000000 -0.865363 -2.602777\n"},
    };
    // The jobs, and whether the run draws frames (without, it writes the scene alone).
    const std::pair<const char*, bool> runs[] = {
        {"1", true}, {"2", true}, {"5", true}, {"2", false}};
    for (const Case& c : cases)
        for (const auto& [jobs, frames] : runs) {
            const std::string folder = c.run[0].substr(2) + jobs + (frames ? "" : "-scene");
            std::vector<std::string> args = {"--quality", "low",          "--size",
                                             "80x60",     "--fit",        "--jobs",
                                             jobs,        "--gltf-scene", folder + "/s.glb"};
            if (frames) args.insert(args.end(), {"--pos", folder + "/f.pos"});
            args.insert(args.end(), c.run.begin(), c.run.end());
            renderSilently(args);
            if (frames) {
                const std::string pose = readFile(file(folder + "/f-0000.pos"));
                EXPECT_EQ(pose.substr(0, pose.find('\n') + 1), c.camera) << c.run[1] << " " << jobs;
            }
            EXPECT_TRUE(sameFile(file(folder + "/s.glb"), file(c.run[0].substr(2) + "1/s.glb")))
                << c.run[1] << " " << jobs << " " << frames;
        }
}

// The fit is measured in the workers' own contexts, before they draw: a worker that measured
// draws the same picture as one that did not, in every look. Nine frames of one pose over
// three jobs: one pose is a single worker's to measure, and every worker draws one frame.
TEST_F(RenderPicture, FitMeasuredInAWorkerLeavesItsPicturesAsAnyOthers) {
    writeFile(file("k.pos"), kPose);
    const std::vector<std::vector<std::string>> looks = {
        {"--style", "normal"},
        {"--style", "flat"},
        {"--style", "wireframe", "--samples", "4"},
        {"--background", "transparent", "--quality", "high"},
    };
    for (size_t look = 0; look < looks.size(); ++look) {
        const std::string folder = "look" + std::to_string(look);
        std::vector<std::string> args = {"--key",          "0=k.pos", "--key",  "8=k.pos", "--fit",
                                         "--jobs",         "3",       "--size", "96x72",   "--png",
                                         folder + "/f.png"};
        args.insert(args.end(), looks[look].begin(), looks[look].end());
        renderSilently(args);
        const std::string first = readFile(file(folder + "/" + frameName(0)));
        EXPECT_FALSE(first.empty()) << looks[look][1];
        for (int frame = 1; frame < 9; ++frame)
            EXPECT_TRUE(readFile(file(folder + "/" + frameName(frame))) == first)
                << looks[look][1] << ", frame " << frame;
    }
}

// Without the options, or with their defaults given, the modeler's own pixels; a colour
// shows where nothing is drawn and leaves every drawn pixel as it was; transparent gives
// alpha 0 there and 255 on the creature, with its colours unchanged.
TEST_F(RenderPicture, BackgroundsKeepTheCreaturesPixels) {
    const std::vector<std::string> pose = {"--set", "Wing Span=70", "--size", "160x120"};
    auto render = [&](std::vector<std::string> more, const std::string& name) {
        std::vector<std::string> args = pose;
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("--png");
        args.push_back(name);
        renderSilently(args);
    };
    render({}, "default.png");
    render({"--samples", "1", "--background", "0,0,0"}, "black.png");
    EXPECT_TRUE(sameFile(file("black.png"), file("default.png")));
    render({"--background", "#1e3c5a"}, "colour.png");
    render({"--background", "transparent"}, "clear.png");

    const Image plain = readRgb(file("default.png"));
    const Image colour = readRgb(file("colour.png"));
    const RgbaImage clear = readRgba(file("clear.png"));
    ASSERT_TRUE(clear.hasAlpha);
    ASSERT_EQ(clear.width, 160);
    int drawn = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const uint8_t* c = clear.at(x, y);
            ASSERT_TRUE(c[3] == 0 || c[3] == 255) << x << ", " << y; // no smoothing asked for
            const Rgb straight{c[0], c[1], c[2]};
            if (c[3] == 255) {
                ++drawn;
                EXPECT_EQ(straight, plain.pixel(x, y)) << x << ", " << y;
                EXPECT_EQ(colour.pixel(x, y), plain.pixel(x, y)) << x << ", " << y;
            } else {
                EXPECT_EQ(plain.pixel(x, y), Rgb{}) << x << ", " << y;
                EXPECT_EQ(colour.pixel(x, y), (Rgb{0x1e, 0x3c, 0x5a})) << x << ", " << y;
            }
        }
    EXPECT_GT(drawn, 160 * 120 / 20);
    EXPECT_LT(drawn, 160 * 120 / 2);
    for (const auto& [x, y] : {std::pair{0, 0}, {159, 0}, {0, 119}, {159, 119}})
        EXPECT_EQ(clear.alpha(x, y), 0);
    EXPECT_EQ(clear.alpha(80, 60), 255); // the chest
}

// More samples smooth the edges: pixels between the creature and the background, with
// more steps the more samples; the inside keeps its shading. A transparent picture keeps
// its colour straight: laid over black or white it is the picture drawn on that colour.
TEST_F(RenderPicture, SamplesSmoothTheEdges) {
    const std::vector<std::string> base = {"--size", "160x120", "--png"};
    auto render = [&](const std::string& name, std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.push_back(name);
        args.insert(args.end(), more.begin(), more.end());
        renderSilently(args);
    };
    render("one.png", {"--background", "transparent"});
    const RgbaImage one = readRgba(file("one.png"));
    for (const int samples : {4, 16}) {
        SCOPED_TRACE(std::to_string(samples) + " samples");
        const std::string n = std::to_string(samples);
        render("clear" + n + ".png", {"--samples", n, "--background", "transparent"});
        render("black" + n + ".png", {"--samples", n});
        render("white" + n + ".png", {"--samples", n, "--background", "white"});
        const RgbaImage clear = readRgba(file("clear" + n + ".png"));
        const Image black = readRgb(file("black" + n + ".png"));
        const Image white = readRgb(file("white" + n + ".png"));
        ASSERT_EQ(clear.width, 160);

        std::set<int> partial;
        int edges = 0, compositeOff = 0, inside = 0, insideKept = 0;
        for (int y = 1; y < 119; ++y)
            for (int x = 1; x < 159; ++x) {
                const uint8_t* c = clear.at(x, y);
                const int a = c[3];
                if (a > 0 && a < 255) {
                    ++edges;
                    partial.insert(a);
                }
                // Over black and over white, by the straight colour, as a viewer lays it.
                const Rgb overBlack = black.pixel(x, y), overWhite = white.pixel(x, y);
                const uint8_t onBlack[3] = {overBlack.r, overBlack.g, overBlack.b};
                const uint8_t onWhite[3] = {overWhite.r, overWhite.g, overWhite.b};
                for (int k = 0; k < 3; ++k) {
                    const double laid = c[k] * a / 255.0;
                    if (std::abs(laid - onBlack[k]) > 2 ||
                        std::abs(laid + 255 - a - onWhite[k]) > 2)
                        ++compositeOff;
                }
                // Inside the creature the shading is as with one sample: the steps of the
                // parts' edges there are smoothed within their pixels, so the average over
                // 3 x 3 pixels mostly stays.
                bool deep = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        deep = deep && one.alpha(x + dx, y + dy) == 255;
                if (!deep) continue;
                ++inside;
                int worst = 0;
                for (int k = 0; k < 3; ++k) {
                    int sum = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            sum += clear.at(x + dx, y + dy)[k] - one.at(x + dx, y + dy)[k];
                    worst = std::max(worst, std::abs(sum) / 9);
                }
                if (worst <= 8) ++insideKept;
            }
        EXPECT_EQ(compositeOff, 0);
        EXPECT_GT(edges, 300); // the silhouette is some 800 pixels long
        EXPECT_GE(int(partial.size()), samples == 4 ? 3 : 8);
        EXPECT_GT(inside, 1000);
        EXPECT_GT(insideKept, inside * 85 / 100) << inside;
    }
}

// Refused before anything is drawn: a transparent BMP; a framing the view's depth cannot
// hold; more samples than can be drawn at that size.
TEST_F(RenderPicture, RefusalsAreOneLineAndNoFile) {
    auto none = [](const std::string&) {};
    const RenderFailure cases[] = {
        {"a transparent BMP",
         none,
         {"--background", "transparent", "--png", "x.png", "--bmp", "x.bmp"},
         2,
         "Error: --bmp cannot hold a transparent background: use --png for it, or give "
         "--background a colour"},
        {"a picture too narrow to frame the creature within the view's depth",
         none,
         {"--fit", "--size", "1x2000", "--png", "x.png"},
         1,
         "Error: --fit: at 1 x 2000 pixels the creature would reach from ..."},
        {"too many samples for the size",
         none,
         {"--samples", "16", "--size", "9000x10", "--png", "x.png"},
         1,
         "Error: --samples 16 at 9000 x 10 pixels: this OpenGL draws at most ..."},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);
}

} // namespace
