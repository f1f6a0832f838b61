// orvane-render's command line: what each option turns into, and the one line that every
// malformed one gets.

#include "render/cli/CommandLine.h"

#include "app/Controls.h"
#include "render/cli/Manual.h"
#include "render/run/FrameNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// Puts the program's name in front, where a main function's arguments have it, so the tests list
// options only. The vector is taken by value, so the insertion leaves the caller's list as it was.
std::vector<std::string> commandLine(std::vector<std::string> args) {
    args.insert(args.begin(), "orvane-render");
    return args;
}

// What one run of the parser left behind: its outcome, the options it filled in and the text it
// sent to each standard stream. The options start as RenderOptions constructs them, so a field
// that no argument touches shows its default.
struct Parsed {
    ParseOutcome outcome;
    RenderOptions options;
    std::string out, err;
};

// Runs the parser with both standard streams captured, so that its messages can be compared as
// text. GoogleTest allows one capture of a stream at a time, so this must not be called while a
// test is itself capturing stdout or stderr.
Parsed parse(const std::vector<std::string>& args) {
    Parsed parsed;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    parsed.outcome = parseRenderOptions(commandLine(args), parsed.options);
    // Fetching the text also ends the capture. Both must end before returning, or the next call
    // could not start its own.
    parsed.err = testing::internal::GetCapturedStderr();
    parsed.out = testing::internal::GetCapturedStdout();
    return parsed;
}

// The line expected when a --camera value cannot be read as three or six numbers. The text goes
// between the quotes unchanged, so it suits only values without control characters, which the
// parser shows as escapes. The final newline is left to the table test that uses the line.
std::string notCamera(const std::string& text) {
    return "Error: --camera \"" + text +
           "\" is not ELEVATION,AZIMUTH,DOLLY or ELEVATION,AZIMUTH,DOLLY,X,Y,Z in numbers, such "
           "as 20,150,-25";
}

// The line expected when a --background value has none of the accepted forms. Three whole numbers
// with one out of range, such as 256,0,0, have the right form and get a different line, so rows
// for those spell it out.
std::string notColour(const std::string& text) {
    return "Error: --background \"" + text +
           "\" is not R,G,B (whole numbers from 0 to 255), #RRGGBB or transparent";
}
} // namespace

// Gives one output and nothing else, because a command line with nothing to write is refused. What
// the other fields hold is then their default, and a changed default has to be changed here too.
TEST(RenderOptions, DefaultsAreTheModelersStartUp) {
    const Parsed parsed = parse({"--png", "out.png"});
    // Stops the test when parsing fails, with the parser's own message, since checking the options
    // after that would only add noise.
    ASSERT_EQ(parsed.outcome, ParseOutcome::Render) << parsed.err;
    const RenderOptions& o = parsed.options;
    // An empty path stands for an output or input that was not asked for. The parser can rely on
    // that because it refuses an empty value given on the command line.
    EXPECT_EQ(o.posePath, "");
    EXPECT_EQ(o.width, 340);
    EXPECT_EQ(o.height, 296);
    EXPECT_EQ(o.style, Smooth);
    EXPECT_EQ(o.quality, Medium);
    EXPECT_TRUE(o.settings.empty());
    EXPECT_EQ(o.pngPath, "out.png");
    EXPECT_EQ(o.bmpPath, "");
    EXPECT_EQ(o.rayPath, "");
    EXPECT_EQ(o.gltfPath, "");
    EXPECT_EQ(o.objPath, "");
    EXPECT_FALSE(o.animated);
    // Without --animation or keys the run still has one frame, not zero.
    EXPECT_EQ(o.frameCount(), 1);
    // Shard 0 of 1 is the whole run: shards count from 0, so 0 is the only index that a count of 1
    // allows.
    EXPECT_EQ(o.shard, 0);
    EXPECT_EQ(o.shardCount, 1);
    EXPECT_EQ(o.jobs, 1);
    EXPECT_FALSE(o.quiet);
    EXPECT_FALSE(o.cameraGiven);
    EXPECT_FALSE(o.fit);
    EXPECT_EQ(o.look.samples, 1);
    EXPECT_FALSE(o.look.backgroundGiven); // the modeler's own black, untouched
    EXPECT_FALSE(o.look.transparent);
    EXPECT_FALSE(o.skipExisting);
    // Compared with the named constant, so this line follows if the default level is changed
    // there.
    EXPECT_EQ(o.pngLevel, kPngDefaultLevel);
    EXPECT_EQ(o.framesPerSecond, 40); // the modeler's Animate rate
    EXPECT_FALSE(o.anglesAsStored);   // the short way round
    // Joins both streams to check in one go that a successful parse prints nothing on either.
    EXPECT_EQ(parsed.out + parsed.err, "");
}

// Runs a table of command lines that must be accepted. A row checks the fields its arguments are
// about, and most rows carry a --png only because some output is required.
TEST(RenderOptions, GoodCommandLines) {
    struct Case {
        std::vector<std::string> args;
        // Each lambda has a type of its own; std::function lets them share one array. They receive
        // the parsed options after the loop has made sure that parsing succeeded.
        std::function<void(const RenderOptions&)> check;
    };
    // A new option needs a row here for what it turns into, and rows in the table of bad command
    // lines for the values it refuses.
    const Case cases[] = {
        {{"--pose", "a.pos", "--bmp", "a.bmp", "--png", "a.png", "--ray", "a.ray"},
         [](const RenderOptions& o) {
             EXPECT_EQ(o.posePath, "a.pos");
             EXPECT_EQ(o.bmpPath, "a.bmp");
             EXPECT_EQ(o.pngPath, "a.png");
             EXPECT_EQ(o.rayPath, "a.ray");
         }},
        {{"--size", "1920x1080", "--png", "p"},
         [](const RenderOptions& o) {
             EXPECT_EQ(o.width, 1920);
             EXPECT_EQ(o.height, 1080);
         }},
        {{"--size=1X16384", "--png", "p"},
         [](const RenderOptions& o) {
             // The value may be joined to its option with an equals sign, and the X between the
             // sides may be a capital. The sides 1 and 16384 are the two ends of the allowed
             // range, so both limits are themselves accepted.
             EXPECT_EQ(o.width, 1);
             EXPECT_EQ(o.height, 16384);
         }},
        {{"--size", "10x10", "--size", "20x30", "--png", "p"}, // the last one counts
         [](const RenderOptions& o) { EXPECT_EQ(o.width, 20); }},
        {{"--style", "flat", "--quality", "high", "--png", "p"},
         [](const RenderOptions& o) {
             // The style and quality words are matched in lower case: "Normal" is refused in the
             // table of bad command lines.
             EXPECT_EQ(o.style, Flat);
             EXPECT_EQ(o.quality, High);
         }},
        {{"--style", "wireframe", "--quality", "poor", "--png", "p"},
         [](const RenderOptions& o) {
             EXPECT_EQ(o.style, Wireframe);
             EXPECT_EQ(o.quality, Poor);
         }},
        {{"--set", "Wing Flap=45", "--set", "Dodecahedron 0n/Off=1", "--set", "Tail=-2.5e0",
          "--set", "Wing Flap=50", "--png", "p"},
         [](const RenderOptions& o) {
             ASSERT_EQ(o.settings.size(), 4u); // in order: the last for a control wins
             // Settings are kept as a list in the order given, and a repeated control is not
             // merged: Wing Flap appears at index 0 with 45 and again at index 3 with 50. Whoever
             // applies them must go from front to back for the last to win.
             EXPECT_EQ(o.settings[0].control, control::WingFlap);
             EXPECT_EQ(o.settings[0].value, 45);
             // The control's name is spelt with the digit 0 in "0n", and the argument has to match
             // that spelling exactly.
             EXPECT_EQ(o.settings[1].control, control::DodecahedronSwitch);
             EXPECT_EQ(o.settings[2].control, control::Tail);
             // The exponent form is read too: -2.5e0 is -2.5, which a binary floating-point number
             // holds exactly, so comparing for equality is sound.
             EXPECT_EQ(o.settings[2].value, -2.5);
             EXPECT_EQ(o.settings[3].value, 50);
         }},
        {{"--set", "Animation=250", "--png", "p"}, // stored as given, like a position file's
         [](const RenderOptions& o) { EXPECT_EQ(o.settings.at(0).value, 250); }},
        {{"--animation", "0:200", "--png", "p"},
         [](const RenderOptions& o) {
             // Both ends of the range are frames, so 0:200 gives 200 - 0 + 1 = 201 of them, with
             // indices 0 to 200.
             EXPECT_TRUE(o.animated);
             EXPECT_EQ(o.frameCount(), 201);
             EXPECT_EQ(o.animationValue(0), 0);
             EXPECT_EQ(o.animationValue(200), 200);
         }},
        {{"--animation", "10:20:3", "--png", "p"},
         [](const RenderOptions& o) {
             // The step need not land on the end. From 10 to 20 in threes there is room for 10 / 3
             // = 3 whole steps, which with the first frame makes 4, and 20 itself is left out.
             EXPECT_EQ(o.frameCount(), 4); // 10, 13, 16, 19
             EXPECT_EQ(o.animationValue(3), 19);
         }},
        {{"--animation", "5:1", "--png", "p"},
         [](const RenderOptions& o) {
             // With no step given, its sign follows the direction of the range: 5:1 counts down by
             // one through 5, 4, 3, 2, 1. A step that is given must point the right way itself, or
             // the range is refused.
             EXPECT_EQ(o.animationStep, -1);
             EXPECT_EQ(o.frameCount(), 5);
             EXPECT_EQ(o.animationValue(4), 1);
         }},
        {{"--animation", "7:7", "--png", "p"},
         [](const RenderOptions& o) { EXPECT_EQ(o.frameCount(), 1); }},
        {{"--animation", "0:9", "--shard", "2/3", "--jobs", "4", "--quiet", "--png", "p"},
         [](const RenderOptions& o) {
             // K/N is stored as an index from 0 and a count, so 2/3 is the last of three shards.
             EXPECT_EQ(o.shard, 2);
             EXPECT_EQ(o.shardCount, 3);
             EXPECT_EQ(o.jobs, 4);
             EXPECT_TRUE(o.quiet);
             // A shard takes every Nth frame starting at its own index: of the ten frames 0 to 9,
             // shard 2 of 3 gets 2, 2 + 3 and 2 + 6. The shards 0/3 and 1/3 would start at 0 and
             // 1, so the three do not overlap.
             EXPECT_EQ(framesOfShard(o), (std::vector<int>{2, 5, 8}));
         }},
        {{"--ray", "only.ray"}, [](const RenderOptions& o) { EXPECT_EQ(o.rayPath, "only.ray"); }},
        {{"--gltf", "a.glb", "--obj", "a.obj", "--png", "a.png"},
         [](const RenderOptions& o) {
             // Several outputs may be asked for at once, as long as no two name the same file. The
             // OBJ counts for two, because its materials file takes a name as well: here a.mtl.
             EXPECT_EQ(o.gltfPath, "a.glb");
             EXPECT_EQ(o.objPath, "a.obj");
             EXPECT_EQ(o.pngPath, "a.png");
         }},
        {{"--obj", "only"}, [](const RenderOptions& o) { EXPECT_EQ(o.objPath, "only"); }},
        {{"--pos", "only.pos"},
         [](const RenderOptions& o) {
             // A position file alone is enough output for a run. With no keys and no animation the
             // run is not numbered, and the interpolation stays at its default.
             EXPECT_EQ(o.positionPath, "only.pos");
             EXPECT_FALSE(o.numbered());
             EXPECT_EQ(o.interpolation, Interpolation::Smooth);
         }},
        {{"--key", "10=a.pos", "--key", "4=b.pos", "--interpolation", "step", "--pos", "o.pos"},
         [](const RenderOptions& o) { // every frame from the first key to the last
             // The keys stay in the order given, so the first is still the one on frame 10
             // although the second comes earlier in time. The frame range is worked out from the
             // smallest and largest key: 4 to 10 makes 10 - 4 + 1 = 7 frames. Code that walks the
             // keys in time must not take this list as sorted.
             ASSERT_EQ(o.keys.size(), 2u);
             EXPECT_EQ(o.keys[0].path, "a.pos");
             EXPECT_EQ(o.keys[1].frame, 4);
             EXPECT_EQ(o.interpolation, Interpolation::Step);
             EXPECT_TRUE(o.numbered());
             EXPECT_EQ(o.frameCount(), 7);
             // Takes a frame's index within the run and gives its place on the keys' time line, so
             // index 0 is frame 4 and index 6 is frame 10.
             EXPECT_EQ(o.keyFrame(0), 4);
             EXPECT_EQ(o.keyFrame(6), 10);
         }},
        {{"--key", "0=a.pos", "--animation", "50:300:50", "--interpolation", "linear", "--png",
          "p"},
         [](const RenderOptions& o) { // with keys, frames beyond "Animation"'s 200
             // With keys, --animation chooses which frames of the time line to write instead of
             // values of the control. From 50 to 300 in fifties that is 250 / 50 + 1 = 6 frames,
             // and they may lie beyond the last key, which is on frame 0 here.
             EXPECT_EQ(o.interpolation, Interpolation::Linear);
             EXPECT_EQ(o.frameCount(), 6);
             EXPECT_EQ(o.keyFrame(0), 50);
             EXPECT_EQ(o.keyFrame(5), 300);
         }},
        {{"--camera", "20,150,-25", "--png", "p"},
         [](const RenderOptions& o) {
             EXPECT_TRUE(o.cameraGiven);
             // Three numbers set the angles and the dolly only. The point to look at has a flag of
             // its own, so that leaving it out can be told from giving 0,0,0.
             EXPECT_EQ(o.cameraElevation, 20);
             EXPECT_EQ(o.cameraAzimuth, 150);
             EXPECT_EQ(o.cameraDolly, -25);
             EXPECT_FALSE(o.lookAtGiven);
         }},
        {{"--camera", "-30, 200.5, -1.2e1 ,1,-2,0.5e1", "--png", "p"}, // spaces, and a minus first
         [](const RenderOptions& o) {
             // A value that begins with a minus sign must be taken as the value of --camera and
             // not as another option. Spaces around the numbers are dropped, and exponents are
             // read: -1.2e1 is -12 and 0.5e1 is 5.
             EXPECT_EQ(o.cameraElevation, -30);
             EXPECT_EQ(o.cameraAzimuth, 200.5);
             EXPECT_EQ(o.cameraDolly, -12);
             EXPECT_TRUE(o.lookAtGiven);
             EXPECT_EQ(o.lookAt[0], 1);
             EXPECT_EQ(o.lookAt[1], -2);
             EXPECT_EQ(o.lookAt[2], 5);
         }},
        {{"--fit", "--samples", "16", "--png", "p"},
         [](const RenderOptions& o) {
             EXPECT_TRUE(o.fit);
             // 16 is the largest sample count accepted; the others are the smaller powers of two
             // down to 1.
             EXPECT_EQ(o.look.samples, 16);
         }},
        {{"--samples", "2", "--png", "p"},
         [](const RenderOptions& o) { EXPECT_EQ(o.look.samples, 2); }},
        {{"--png-level", "9", "--png", "p"},
         [](const RenderOptions& o) { EXPECT_EQ(o.pngLevel, 9); }},
        {{"--png-level", "0", "--png", "p"},
         [](const RenderOptions& o) { EXPECT_EQ(o.pngLevel, 0); }},
        {{"--fps", "24", "--angles-as-stored", "--gltf-scene", "s.glb"},
         [](const RenderOptions& o) {
             // The frame rate and the way angles are taken are accepted without keys or an
             // animation on the command line. The glTF scene counts as an output, so no --png is
             // needed.
             EXPECT_EQ(o.framesPerSecond, 24);
             EXPECT_TRUE(o.anglesAsStored);
         }},
        {{"--fps", "29.97", "--fps", "1000", "--html", "p.html"},
         [](const RenderOptions& o) { EXPECT_EQ(o.framesPerSecond, 1000); }},
        {{"--background", "transparent", "--png", "p"},
         [](const RenderOptions& o) {
             // Transparent sets both flags: it is a background that was asked for, and it has no
             // colour. A plain colour sets only the first.
             EXPECT_TRUE(o.look.backgroundGiven);
             EXPECT_TRUE(o.look.transparent);
         }},
        {{"--png", "-", "--ray", "r.ray"}, // the standard output
         [](const RenderOptions& o) {
             // The dash is kept in the path as it was typed, so whatever opens the output must
             // look for it. Only one output may use it.
             EXPECT_EQ(o.pngPath, "-");
             EXPECT_EQ(o.rayPath, "r.ray");
         }},
        {{"--animation", "0:9", "--gltf", "-", "--skip-existing"},
         [](const RenderOptions& o) {
             // The standard output is accepted for a run of ten frames too, and together with
             // --skip-existing.
             EXPECT_EQ(o.gltfPath, "-");
             EXPECT_TRUE(o.skipExisting);
         }},
    };
    for (const Case& c : cases) {
        // Adds the row's arguments to a failure message, which would otherwise show only the line
        // of a shared check.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Parsed parsed = parse(c.args);
        // A row that does not parse ends the whole test, so the rows after it are not tried until
        // it is mended.
        ASSERT_EQ(parsed.outcome, ParseOutcome::Render) << parsed.err;
        EXPECT_EQ(parsed.err, "");
        c.check(parsed.options);
    }
}

// Every way of writing a colour gives its three bytes.
TEST(RenderOptions, BackgroundColours) {
    // Spaces around the numbers are dropped, hexadecimal digits may be in either case, and the #
    // may be left out. In the short form each digit is doubled: #fa0 is ff, aa, 00, which gives
    // 255, 170, 0.
    const std::pair<std::string, std::vector<int>> cases[] = {
        {"12,34,56", {12, 34, 56}}, {" 0, 128 ,255 ", {0, 128, 255}},
        {"#0a0B0c", {10, 11, 12}},  {"ff8000", {255, 128, 0}},
        {"#fa0", {255, 170, 0}},    {"white", {255, 255, 255}},
        {"black", {0, 0, 0}},       {"0,0,0", {0, 0, 0}},
    };
    for (const auto& [text, colour] : cases) {
        SCOPED_TRACE(text);
        // Asks for a bitmap as well, because a plain colour must be allowed there; only a
        // transparent background is refused with --bmp.
        const Parsed parsed = parse({"--background", text, "--png", "p", "--bmp", "b"});
        ASSERT_EQ(parsed.outcome, ParseOutcome::Render) << parsed.err;
        // Black must set the flag as well, although it looks the same as the default: the flag,
        // not the colour, tells whether a background was given.
        EXPECT_TRUE(parsed.options.look.backgroundGiven);
        EXPECT_FALSE(parsed.options.look.transparent);
        const unsigned char* c = parsed.options.look.background;
        // The bytes are widened to int so that they compare with the expected list and a failure
        // prints them as numbers, not as characters.
        EXPECT_EQ((std::vector<int>{c[0], c[1], c[2]}), colour);
    }
}

// Runs a table of command lines that must be refused. The lines are compared in full, so changing
// the wording of a message, a limit or a list of accepted words means changing its row here.
TEST(RenderOptions, BadCommandLinesGetOneLineNamingTheProblem) {
    struct Case {
        std::vector<std::string> args;
        std::string line; // the whole of stderr, or its start when it ends in "..."
    };
    // For --size, text of the wrong form is quoted with an example, while a well-formed size out
    // of range is shown bare with the limits: compare 640x with 0x480. A side with too many
    // digits, such as 99999999999, counts as the wrong form. Clashing outputs include the
    // materials file that --obj implies. The range of --animation depends on the keys: 0 to 200
    // without them, 0 to 1000000 with them. In messages a newline becomes \n, other control
    // characters become \x with two hexadecimal digits, and the degree sign passes through
    // unchanged.
    const Case cases[] = {
        {{"--frobnicate", "--png", "p"},
         "Error: The following argument was not expected: --frobnicate (see --help)"},
        {{"stray", "--png", "p"},
         "Error: The following argument was not expected: stray (see --help)"},
        {{"--png"}, "Error: --png needs a value (see --help)"},
        {{"--png", ""}, "Error: --png needs a value that is not empty"},
        {{"--pose", "", "--png", "p"}, "Error: --pose needs a value that is not empty"},
        {{},
         "Error: nothing to write: give --png, --bmp, --ray, --gltf, --obj or --pos (see --help)"},
        {{"--quiet", "--jobs", "2"},
         "Error: nothing to write: give --png, --bmp, --ray, --gltf, --obj or --pos (see --help)"},
        {{"--png", "same", "--ray", "same"}, "Error: --png and --ray both name \"same\""},
        {{"--png", "-", "--ray", "-"},
         "Error: --png and --ray both name the standard output (-): one output at most may"},
        {{"--obj", "-"},
         "Error: --obj -: Wavefront OBJ comes with a second file, the materials of --obj, and the "
         "standard output takes one (give a file name)"},
        {{"--gltf", "same", "--obj", "same"}, "Error: --gltf and --obj both name \"same\""},
        {{"--obj", "a.obj", "--ray", "a.mtl"},
         "Error: --ray and the materials of --obj both name \"a.mtl\""},
        {{"--png", "p", "--bmp", "frames/"}, "Error: --bmp \"frames/\" names a folder, not a file"},
        {{"--size", "640", "--png", "p"},
         "Error: --size \"640\" is not WIDTHxHEIGHT in pixels, such as 640x480"},
        {{"--size", "640x", "--png", "p"},
         "Error: --size \"640x\" is not WIDTHxHEIGHT in pixels, such as 640x480"},
        {{"--size", "+640x480", "--png", "p"},
         "Error: --size \"+640x480\" is not WIDTHxHEIGHT in pixels, such as 640x480"},
        {{"--size", "6.5x480", "--png", "p"},
         "Error: --size \"6.5x480\" is not WIDTHxHEIGHT in pixels, such as 640x480"},
        {{"--size", "0x480", "--png", "p"},
         "Error: --size 0x480: each side must be from 1 to 16384 pixels"},
        {{"--size", "16385x10", "--png", "p"},
         "Error: --size 16385x10: each side must be from 1 to 16384 pixels"},
        {{"--size", "99999999999x10", "--png", "p"},
         "Error: --size \"99999999999x10\" is not WIDTHxHEIGHT in pixels, such as 640x480"},
        {{"--style", "Normal", "--png", "p"},
         "Error: --style \"Normal\" is not one of normal, flat, wireframe"},
        {{"--quality", "best", "--png", "p"},
         "Error: --quality \"best\" is not one of high, medium, low, poor"},
        {{"--set", "Wing Flap", "--png", "p"},
         "Error: --set \"Wing Flap\" is not NAME=VALUE, such as \"Wing Flap=45\""},
        {{"--set", "wing flap=45", "--png", "p"},
         "Error: --set: no control is named \"wing flap\"; the controls are \"X Position\", "
         "\"Y Position\", \"Z Position\", \"Animation\", \"Dodecahedron 0n/Off\", \"Fire "
         "0n/Off\", \"Chest Angle\", \"Neck Angle\", \"Head Angle\", \"Tail\", \"Tail Base\", "
         "\"Wing Span\", \"Wing Flap\", \"RF Tight\", \"RF Shin\", \"RF Ankle\", \"LF Tight\", "
         "\"LF Shin\", \"LF Ankle\", \"RB Tight\", \"RB Shin\", \"RB Ankle\", \"LB Tight\", "
         "\"LB Shin\", \"LB Ankle\""},
        {{"--set", "Tail=", "--png", "p"}, "Error: --set \"Tail=\": \"\" is not a number"},
        {{"--set", "Tail=1,5", "--png", "p"}, "Error: --set \"Tail=1,5\": \"1,5\" is not a number"},
        {{"--set", "Tail=nan", "--png", "p"}, "Error: --set \"Tail=nan\": \"nan\" is not a number"},
        {{"--set", "Tail=inf", "--png", "p"}, "Error: --set \"Tail=inf\": \"inf\" is not a number"},
        {{"--animation", "0", "--png", "p"},
         "Error: --animation \"0\" is not FROM:TO or FROM:TO:STEP in whole numbers, such as 0:200"},
        {{"--animation", "0:10:2:3", "--png", "p"},
         "Error: --animation \"0:10:2:3\" is not FROM:TO or FROM:TO:STEP in whole numbers, such "
         "as 0:200"},
        {{"--animation", "0:1.5", "--png", "p"},
         "Error: --animation \"0:1.5\" is not FROM:TO or FROM:TO:STEP in whole numbers, such as "
         "0:200"},
        {{"--animation", "-1:10", "--png", "p"},
         "Error: --animation -1:10: \"Animation\" values run from 0 to 200"},
        {{"--animation", "0:201", "--png", "p"},
         "Error: --animation 0:201: \"Animation\" values run from 0 to 200"},
        {{"--animation", "0:10:0", "--png", "p"},
         "Error: --animation 0:10:0: the step 0 does not lead from 0 to 10"},
        {{"--animation", "10:0:2", "--png", "p"},
         "Error: --animation 10:0:2: the step 2 does not lead from 10 to 0"},
        {{"--shard", "1", "--png", "p"},
         "Error: --shard \"1\" is not K/N in whole numbers, such as 0/4"},
        {{"--shard", "4/4", "--png", "p"}, "Error: --shard 4/4: K must be from 0 to N - 1"},
        {{"--shard", "0/0", "--png", "p"}, "Error: --shard 0/0: K must be from 0 to N - 1"},
        {{"--shard", "-1/4", "--png", "p"}, "Error: --shard -1/4: K must be from 0 to N - 1"},
        {{"--jobs", "0", "--png", "p"}, "Error: --jobs \"0\" is not a whole number from 1 to 256"},
        {{"--pos", "", "--png", "p"}, "Error: --pos needs a value that is not empty"},
        {{"--key", "1=a.pos", "--interpolation", "cubic", "--png", "p"},
         "Error: --interpolation \"cubic\" is not one of smooth, linear, step"},
        {{"--key", "3=a.pos", "--key", "3=b.pos", "--png", "p"},
         "Error: --key 3=b.pos: a second key on frame 3 (the first is --key 3=a.pos)"},
        {{"--key", "2.5=a.pos", "--png", "p"},
         "Error: --key 2.5=a.pos: the frame \"2.5\" is not a whole number of 0 or more"},
        {{"--key", "1=a.pos", "--animation", "-1:3", "--png", "p"},
         "Error: --animation -1:3: with keys, frames count from 0"},
        {{"--key", "1=a.pos", "--animation", "0:5000000", "--png", "p"},
         "Error: --animation 0:5000000: with keys, frames run to 1000000 at the most"},
        {{"--keys", "/nonexistent/keys.txt", "--png", "p"},
         "Error: couldn't read keys file /nonexistent/keys.txt: No such file or directory"},
        {{"--keys", "/dev/null", "--png", "p"},
         "Error: couldn't read keys file /dev/null: it is a device, not a file"},
        {{"--jobs", "257", "--png", "p"},
         "Error: --jobs \"257\" is not a whole number from 1 to 256"},
        {{"--jobs", "two", "--png", "p"},
         "Error: --jobs \"two\" is not a whole number from 1 to 256"},
        {{"--png-level", "10", "--png", "p"},
         "Error: --png-level \"10\" is not a whole number from 0 to 9"},
        {{"--png-level", "fast", "--png", "p"},
         "Error: --png-level \"fast\" is not a whole number from 0 to 9"},
        {{"--fps", "0", "--png", "p"},
         "Error: --fps \"0\" is not a number of frames a second above 0 and up to 1000, such as "
         "24"},
        {{"--fps", "1000.5", "--png", "p"},
         "Error: --fps \"1000.5\" is not a number of frames a second above 0 and up to 1000, "
         "such as 24"},
        {{"--fps", "-24", "--png", "p"},
         "Error: --fps \"-24\" is not a number of frames a second above 0 and up to 1000, such "
         "as 24"},
        {{"--fps", "24fps", "--png", "p"},
         "Error: --fps \"24fps\" is not a number of frames a second above 0 and up to 1000, "
         "such as 24"},
        {{"--fps", "nan", "--png", "p"},
         "Error: --fps \"nan\" is not a number of frames a second above 0 and up to 1000, such "
         "as 24"},
        // Control characters would break the line or drive the terminal: shown as escapes.
        {{"--size", "6\n4", "--png", "p"},
         "Error: --size \"6\\n4\" is not WIDTHxHEIGHT in pixels, such as 640x480"},
        {{"--quality", "\x1b[2Jbest", "--png", "p"},
         "Error: --quality \"\\x1b[2Jbest\" is not one of high, medium, low, poor"},
        {{"--png", "a\tb\x7f", "--ray", "a\tb\x7f"},
         "Error: --png and --ray both name \"a\\x09b\\x7f\""},
        {{"--camera", "1,2", "--png", "p"},
         "Error: --camera \"1,2\" is not ELEVATION,AZIMUTH,DOLLY or ELEVATION,AZIMUTH,DOLLY,X,Y,Z "
         "in numbers, such as 20,150,-25"},
        {{"--camera", "1,2,3,4", "--png", "p"}, notCamera("1,2,3,4")},
        {{"--camera", "1,,3", "--png", "p"}, notCamera("1,,3")},
        {{"--camera", "10,20,nan", "--png", "p"}, notCamera("10,20,nan")},
        {{"--camera", "10°,20,-5", "--png", "p"}, notCamera("10°,20,-5")},
        {{"--camera", "", "--png", "p"}, "Error: --camera needs a value that is not empty"},
        {{"--samples", "3", "--png", "p"}, "Error: --samples \"3\" is not one of 1, 2, 4, 8, 16"},
        {{"--samples", "0", "--png", "p"}, "Error: --samples \"0\" is not one of 1, 2, 4, 8, 16"},
        {{"--samples", "32", "--png", "p"}, "Error: --samples \"32\" is not one of 1, 2, 4, 8, 16"},
        {{"--background", "red", "--png", "p"},
         "Error: --background \"red\" is not R,G,B (whole numbers from 0 to 255), #RRGGBB or "
         "transparent"},
        {{"--background", "1.0,0.5,0", "--png", "p"}, notColour("1.0,0.5,0")},
        {{"--background", "1,2", "--png", "p"}, notColour("1,2")},
        {{"--background", "#12345", "--png", "p"}, notColour("#12345")},
        {{"--background", "#ggg", "--png", "p"}, notColour("#ggg")},
        {{"--background", "256,0,0", "--png", "p"},
         "Error: --background 256,0,0: red, green and blue each run from 0 to 255"},
        {{"--background", "0,-1,0", "--png", "p"},
         "Error: --background 0,-1,0: red, green and blue each run from 0 to 255"},
        {{"--background", "transparent", "--png", "p", "--bmp", "b"},
         "Error: --bmp cannot hold a transparent background: use --png for it, or give "
         "--background a colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Parsed parsed = parse(c.args);
        // Expected and not asserted, so one wrong row does not hide the results of those after it.
        EXPECT_EQ(parsed.outcome, ParseOutcome::Failed);
        // The row's line leaves out the newline, which is added here. Since the whole text is
        // compared, a second message or a missing line end would also fail.
        EXPECT_EQ(parsed.err, c.line + "\n");
        // Errors must stay off the standard output, which can carry a picture or a mesh when an
        // output is named by a dash.
        EXPECT_EQ(parsed.out, "");
    }
}

// Help and version end the run with Done, which is neither Render nor Failed, and neither needs an
// output option beside it. Their text goes to stdout because it was asked for.
TEST(RenderOptions, HelpIsTheManualAndVersionTheVersion) {
    for (const char* flag : {"--help", "-h"}) {
        const Parsed help = parse({flag});
        EXPECT_EQ(help.outcome, ParseOutcome::Done);
        // Compared with the function's own result, so this checks that the whole manual is
        // printed; what it says is checked further down.
        EXPECT_EQ(help.out, renderManual());
        EXPECT_EQ(help.err, "");
    }
    const std::string manual = renderManual();
    // The newline after each name requires it to end its line, so the same word inside a sentence
    // is not enough. The options are looked for with a newline and four spaces in front for the
    // same reason: a mention in the synopsis or an example does not count as a description.
    for (const char* section :
         {"NAME\n", "SYNOPSIS\n", "DESCRIPTION\n", "OPTIONS\n", "EXAMPLES\n", "EXIT STATUS\n"})
        EXPECT_NE(manual.find(section), std::string::npos) << section;
    // Every option of the synopsis is described.
    for (const char* option :
         {"--pose",          "--size",          "--style",     "--quality", "--set",
          "--bmp",           "--png",           "--ray",       "--pos",     "--key",
          "--keys",          "--interpolation", "--animation", "--shard",   "--jobs",
          "--quiet",         "--camera",        "--fit",       "--samples", "--background",
          "--skip-existing", "--png-level",     "-h, --help",  "--version"})
        EXPECT_NE(manual.find("\n    " + std::string(option)), std::string::npos) << option;

    // The first line is cut out with its newline and must be the version and nothing more. If
    // there were no newline at all, npos + 1 would wrap to 0, and the empty piece would fail the
    // comparison.
    const Parsed version = parse({"--version"});
    EXPECT_EQ(version.outcome, ParseOutcome::Done);
    // The version's line, then the copyright and the licence.
    EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1),
              std::string(renderVersion()) + "\n");
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the program's name.
    EXPECT_EQ(version.out.rfind("orvane-render ", 0), 0u);
    // The newlines on both sides make this a complete line of its own, and one that is not the
    // first.
    EXPECT_NE(version.out.find("\nCopyright 2026 the Orvane Modeler developers.\n"),
              std::string::npos)
        << version.out;
    EXPECT_NE(version.out.find("MIT licence"), std::string::npos) << version.out;
}

// The index goes before the last dot of the file's own name, so a.b.ray becomes a.b-0007.ray. A
// dot in a folder's name does not count, as in out.d/fly, and a dot that begins the name starts no
// extension, as in .fly; in both cases the index goes at the end.
TEST(RenderOptions, FrameFileNamesCarryTheIndexBeforeTheExtension) {
    const std::pair<std::string, std::string> cases[] = {
        {"fly.png", "fly-0007.png"}, {"frames/fly.png", "frames/fly-0007.png"},
        {"fly", "fly-0007"},         {"out.d/fly", "out.d/fly-0007"},
        {".fly", ".fly-0007"},       {"a.b.ray", "a.b-0007.ray"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(frameFileName(path, 7), name) << path;
    // Four digits is the least width, not the greatest: 7 is padded to 0007, while 12345 is
    // written in full, so that long runs keep distinct names.
    EXPECT_EQ(frameFileName("fly.png", 12345), "fly-12345.png");
}
