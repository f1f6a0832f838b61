// orvane-render with key poses, run as a person runs it: a keyed sequence over worker
// processes, its in-betweens checked through the position files and ray scenes it writes,
// and every key it refuses.

#include "program/harness/Pose.h"
#include "program/harness/Renderer.h"
#include "support/FileContents.h"
#include "support/PngPixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

class Keys : public RendererTest {};

std::string cameraLine(double elevation, double azimuth, double dolly) {
    char line[128];
    std::snprintf(line, sizeof line, "%f %f %f 0 0.5 0 0\n", elevation, azimuth, dolly);
    return line;
}

// Three keys, every number on a straight line through them, so that even the smooth
// in-betweens are known exactly; each key sets only some of the controls.
void writeKeys(const std::string& folder) {
    fs::create_directories(folder);
    writeFile(folder + "/a.pos", cameraLine(0.2, 3.0, -20) + "12 30\n5 0\n8 40\n");
    writeFile(folder + "/b.pos", cameraLine(0.4, 4.0, -16) + "12 50\n5 1\n");
    writeFile(folder + "/c.pos", cameraLine(0.6, 5.0, -12) + "12 70\n5 1\n");
    writeFile(folder + "/keys.txt", "# a wing beat\n0 a.pos\n4 b.pos\n\n8 c.pos\n");
}
} // namespace

// Frames 0 to 8 from three keys over three workers. Frame 2's position file holds its
// in-between; its ray scene is the scene of that position file rendered alone; and the
// files are the very bytes of one worker's run.
TEST_F(Keys, KeyedSequenceInJobsWritesTheInBetweens) {
    writeKeys(file("walk"));
    // The start values under the keys: --pose gives "Tail", which no key sets, and --set
    // holds "Head Angle" on every frame, over the key that sets it.
    writeFile(file("start.pos"), cameraLine(0.3, 1.0, -30) + "9 -3\n");
    const std::vector<std::string> run = {"--pose",    "start.pos",     "--keys", "walk/keys.txt",
                                          "--set",     "Head Angle=12", "--size", "48x36",
                                          "--quality", "poor"};
    auto render = [&](const std::string& folder, const std::vector<std::string>& more) {
        std::vector<std::string> args = run;
        for (const char* type : {"png", "ray", "pos"}) {
            args.push_back(std::string("--") + type);
            args.push_back(folder + "/f." + type);
        }
        args.insert(args.end(), more.begin(), more.end());
        renderSilently(args);
    };
    render("three", {"--jobs", "3"});
    std::vector<std::string> names;
    for (int i = 0; i <= 8; ++i)
        for (const char* type : {".png", ".pos", ".ray"})
            names.push_back("f-000" + std::to_string(i) + type);
    ASSERT_EQ(entriesUnder(file("three")), names);

    Pose frame2 = Pose::initial()
                      .with("Wing Flap", 40)
                      .with("Tail", -3)
                      .with("Head Angle", 12)
                      .with("Fire 0n/Off", 0);
    frame2.camera = {0.3, 3.5, -18, 0, 0.5, 0, 0};
    EXPECT_EQ(readFile(file("three/f-0002.pos")), frame2.text());
    // The switch changes on the frame of the key that changes it.
    EXPECT_EQ(Pose::parse(readFile(file("three/f-0003.pos"))).controls.at(5), 0);
    EXPECT_EQ(Pose::parse(readFile(file("three/f-0004.pos"))).controls.at(5), 1);
    // The last key holds its own values, bar the --set.
    Pose last = Pose::initial()
                    .with("Wing Flap", 70)
                    .with("Tail", -3)
                    .with("Head Angle", 12)
                    .with("Fire 0n/Off", 1);
    last.camera = {0.6, 5, -12, 0, 0.5, 0, 0};
    EXPECT_EQ(readFile(file("three/f-0008.pos")), last.text());

    // The in-between's scene is the scene of its position file.
    renderSilently({"--pose", "three/f-0002.pos", "--ray", "alone.ray"});
    EXPECT_TRUE(sameFile(file("three/f-0002.ray"), file("alone.ray")));
    EXPECT_FALSE(sameBytes(readFile(file("three/f-0002.ray")), readFile(file("three/f-0003.ray"))));

    render("one", {"--jobs", "1"});
    render("shards", {"--shard", "0/2", "--jobs", "2"});
    render("shards", {"--shard", "1/2"});
    ASSERT_EQ(entriesUnder(file("one")), names);
    ASSERT_EQ(entriesUnder(file("shards")), names);
    for (const std::string& name : names) {
        EXPECT_TRUE(sameFile(file("one/" + name), file("three/" + name))) << name;
        EXPECT_TRUE(sameFile(file("shards/" + name), file("three/" + name))) << name;
    }
}

// --camera and --fit hold one camera over the whole keyed run, in place of the keys' own;
// the controls are still the keys'. --fit frames the keyed poses, not the start pose.
TEST_F(Keys, CameraAndFitHoldOverTheKeysCameras) {
    writeKeys(file("walk"));
    const std::vector<std::string> keyed = {"--keys", "walk/keys.txt", "--size",
                                            "48x36",  "--quality",     "poor"};
    auto run = [&](const std::string& folder, const std::vector<std::string>& more) {
        std::vector<std::string> args = keyed;
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {"--pos", folder + "/f.pos"});
        renderSilently(args);
        std::vector<Pose> poses;
        for (int i = 0; i <= 8; ++i)
            poses.push_back(
                Pose::parse(readFile(file(folder + "/f-000" + std::to_string(i) + ".pos"))));
        return poses;
    };
    renderSilently({"--camera", "30,40,-25", "--pos", "alone.pos"});
    const Pose alone = Pose::parse(readFile(file("alone.pos")));
    const std::vector<Pose> set = run("set", {"--camera", "30,40,-25"});
    for (const Pose& pose : set)
        EXPECT_EQ(pose.camera, alone.camera);
    EXPECT_EQ(set[2].controls.at(12), 40); // "Wing Flap", halfway from its first key to the next

    const std::vector<Pose> fitted = run("fit", {"--fit"});
    for (const Pose& pose : fitted)
        EXPECT_EQ(pose.camera, fitted[0].camera);
    EXPECT_NE(fitted[0].camera, run("keys", {})[0].camera);
    // Fitted to the keyed poses (the last one's fire among them), not to the start pose,
    // which the same fit without keys frames.
    renderSilently({"--fit", "--size", "48x36", "--quality", "poor", "--pos", "start.pos"});
    EXPECT_NE(fitted[0].camera, Pose::parse(readFile(file("start.pos"))).camera);
    EXPECT_EQ(fitted[8].controls.at(12), 70);
}

// "Animation" is keyed like any control: from 0 on frame 0 to 100 on frame 100 it plays one
// flapping cycle, each frame the flap of its own value. --animation picks the frames.
TEST_F(Keys, KeyedAnimationValuePlaysTheFlap) {
    writeFile(file("rest.pos"), Pose::initial().text());
    writeFile(file("up.pos"), Pose::initial().with("Animation", 100).text());
    renderSilently({"--key", "0=rest.pos", "--key", "100=up.pos", "--interpolation", "linear",
                    "--animation", "28:30", "--ray", "flap/f.ray", "--pos", "flap/f.pos"});
    ASSERT_EQ(entriesUnder(file("flap")),
              (std::vector<std::string>{"f-0000.pos", "f-0000.ray", "f-0001.pos", "f-0001.ray",
                                        "f-0002.pos", "f-0002.ray"}));
    EXPECT_EQ(readFile(file("flap/f-0001.pos")), Pose::initial().with("Animation", 29).text());
    renderSilently({"--pose", "rest.pos", "--set", "Animation=29", "--ray", "alone.ray"});
    EXPECT_TRUE(sameFile(file("flap/f-0001.ray"), file("alone.ray")));
    EXPECT_FALSE(sameBytes(readFile(file("flap/f-0001.ray")), readFile(file("flap/f-0002.ray"))));
}

// A key refused: one line naming it, a non-zero status, and nothing written.
TEST_F(Keys, RefusedKeysNameTheKeyAndWriteNothing) {
    const std::string camera = cameraLine(0.2, 3, -20);
    auto keysFile = [camera](const std::string& lines) {
        return [camera, lines](const std::string& folder) {
            writeKeys(folder + "/walk");
            writeFile(folder + "/walk/list.txt", lines);
        };
    };
    auto none = [](const std::string&) {};
    const RenderFailure cases[] = {
        {"two keys on one frame",
         keysFile("0 a.pos\n4 b.pos\n4 c.pos\n"),
         {"--keys", "walk/list.txt", "--png", "x.png"},
         2,
         "Error: walk/list.txt:3: a second key on frame 4 (the first is walk/list.txt:2)"},
        {"a key on the command line and one in the file on one frame",
         keysFile("0 a.pos\n"),
         {"--key", "0=walk/b.pos", "--keys", "walk/list.txt", "--png", "x.png"},
         2,
         "Error: walk/list.txt:1: a second key on frame 0 (the first is --key 0=walk/b.pos)"},
        {"a negative frame",
         keysFile("0 a.pos\n-4 b.pos\n"),
         {"--keys", "walk/list.txt", "--png", "x.png"},
         2,
         "Error: walk/list.txt:2: the frame -4 is negative: frames count from 0"},
        {"a fractional frame",
         none,
         {"--key", "2.5=a.pos", "--png", "x.png"},
         2,
         "Error: --key 2.5=a.pos: the frame \"2.5\" is not a whole number of 0 or more"},
        {"an unknown interpolation",
         keysFile("0 a.pos\n"),
         {"--keys", "walk/list.txt", "--interpolation", "bezier", "--png", "x.png"},
         2,
         "Error: --interpolation \"bezier\" is not one of smooth, linear, step"},
        {"a key file that is not there",
         keysFile("0 a.pos\n8 gone.pos\n"),
         {"--keys", "walk/list.txt", "--png", "x.png"},
         1,
         "Error: walk/list.txt:2: couldn't read position file walk/gone.pos: No such file or "
         "directory"},
        {"a key file that is not a position file",
         keysFile("0 a.pos\n8 list.txt\n"),
         {"--keys", "walk/list.txt", "--png", "x.png"},
         1,
         "Error: walk/list.txt:2: walk/list.txt is not a position file (it does not begin with "
         "the seven camera numbers)"},
        {"a keys file that is not there",
         none,
         {"--keys", "none.txt", "--png", "x.png"},
         2,
         "Error: couldn't read keys file none.txt: No such file or directory"},
        {"a frame's output over a key file",
         [camera](const std::string& folder) {
             writeKeys(folder + "/walk");
             writeFile(folder + "/walk/f-0004.pos", camera);
         },
         {"--key", "0=walk/a.pos", "--key", "6=walk/f-0004.pos", "--png", "x.png", "--pos",
          "walk/f.pos"},
         1,
         "Error: --pos walk/f-0004.pos is the position file of --key 6=walk/f-0004.pos, which "
         "the run reads"},
        {"a frame's output over the keys file, by another name",
         [](const std::string& folder) {
             writeKeys(folder + "/walk");
             writeFile(folder + "/walk/k-0001.txt", "0 a.pos\n2 b.pos\n");
         },
         {"--keys", "walk/k-0001.txt", "--ray", "walk/../walk/k.txt"},
         1,
         "Error: --ray walk/../walk/k-0001.txt is the --keys file walk/k-0001.txt, which the run "
         "reads"},
        {"the output over the pose file",
         [camera](const std::string& folder) { writeFile(folder + "/p.pos", camera); },
         {"--pose", "p.pos", "--png", "x.png", "--pos", "p.pos"},
         1,
         "Error: --pos p.pos is the --pose file p.pos, which the run reads"},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);
}

// The walk example as its keys file says to render it: on every frame the whole creature,
// its tail too, is inside the picture, with nothing drawn on the picture's edge. (At half
// the size, which frames it the same way.)
TEST_F(Keys, TheWalkExampleKeepsTheWholeCreatureInThePicture) {
    fs::copy(std::string(ORVANE_TESTS_DIR) + "/../data/walk", file("walk"));
    renderSilently({"--keys", "walk/keys.txt", "--size", "170x148", "--quality", "poor",
                    "--background", "transparent", "--png", "frames/walk.png", "--jobs", "2"});
    for (int frame = 0; frame <= 36; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/walk-%04d.png", frame);
        PngPixels pixels;
        std::string error;
        ASSERT_TRUE(readPngPixels(file(name), 4, pixels, error)) << error;
        int drawn = 0, onEdge = 0;
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x) {
                if (pixels.bytes[size_t(y * pixels.width + x) * 4 + 3] == 0) continue;
                ++drawn;
                onEdge += x == 0 || y == 0 || x == pixels.width - 1 || y == pixels.height - 1;
            }
        EXPECT_GT(drawn, 2000) << name;
        EXPECT_EQ(onEdge, 0) << name << ": pixels drawn on the picture's edge";
    }
}

// Keys either side of the horizon, as the sample poses give them (wings-up.pos stores its
// elevation as 6.149852, 2π − 0.133): the in-betweens keep near the horizon, never turning
// the view over the creature; --angles-as-stored goes the long way round, through 3.26.
TEST_F(Keys, SamplePosesKeyedEitherSideOfTheHorizonTakeTheShortWay) {
    fs::copy(std::string(ORVANE_TESTS_DIR) + "/../data/poses", file("poses"));
    const std::vector<std::string> keys = {
        "--key",       "0=poses/dance.pos", "--key", "40=poses/wings-up.pos",
        "--animation", "0:40:10",           "--pos"};
    std::vector<std::string> shortWay = keys, storedWay = keys;
    shortWay.push_back("short/p.pos");
    storedWay.insert(storedWay.end(), {"stored/p.pos", "--angles-as-stored"});
    renderSilently(shortWay);
    renderSilently(storedWay);
    const double kTurn = 6.283185307179586;
    for (const int frame : {0, 10, 20, 30, 40}) {
        char name[32];
        std::snprintf(name, sizeof name, "p-%04d.pos", frame / 10);
        double shortElevation = 0, storedElevation = 0;
        ASSERT_EQ(std::sscanf(readFile(file("short/") + name).c_str(), "%lf", &shortElevation), 1);
        ASSERT_EQ(std::sscanf(readFile(file("stored/") + name).c_str(), "%lf", &storedElevation),
                  1);
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Stored as the modeler stores it, from 0 to 2π; seen, within the two keys.
        EXPECT_GE(shortElevation, 0);
        EXPECT_LT(shortElevation, kTurn);
        const double seen = std::remainder(shortElevation, kTurn);
        EXPECT_GE(seen, 6.149852 - kTurn - 1e-6);
        EXPECT_LE(seen, 0.366667 + 1e-6);
        // The long way: what the stored numbers give, evenly from key to key.
        EXPECT_NEAR(storedElevation, 0.366667 + (6.149852 - 0.366667) * frame / 40, 1e-5);
    }
}
