// orvane-render under random command lines, as the modeler is under the event storm: options
// with good and bad values mixed, outputs named where markers lie (files, new folders,
// devices, a pipe no program reads, a folder, an input, another output), and after every run
// the same promises: success in silence, or one "Error:" line and every file and folder as
// it was; never a temporary left behind.
//
// The cases follow from the seed, which is printed; ORVANE_RENDER_STORM_SEED=N replays a run
// or tries another.

#include "program/harness/Renderer.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// A position file the renderer reads: the start-up camera, "Tail" bent.
const char* const kPose = "0 0 -20 0 0 0 0\n9 30\n";

unsigned seedFromEnvironment() {
    const char* text = std::getenv("ORVANE_RENDER_STORM_SEED");
    return text && *text ? unsigned(std::strtoul(text, nullptr, 10)) : 20270102u;
}

// The folder every case starts in: inputs, markers where outputs may go.
void prepare(const std::string& folder) {
    writeFile(folder + "/k.pos", kPose);
    writeFile(folder + "/huge.pos", "1e308 0 -20 0 0 0 0\n");
    writeFile(folder + "/far.pos", "0 0 -20 0 0 0 0\n12 1e300\n");
    writeFile(folder + "/bad.pos", "not a pose\n");
    writeFile(folder + "/keys.txt", "0 k.pos\n2 k.pos\n");
    writeFile(folder + "/nul.txt", std::string("0 k.pos\n1 k\0.pos\n", 17));
    for (const char* marker : {"o.png", "o.bmp", "o.ray", "o.glb", "o.obj", "o.mtl", "o.pos",
                               "s.glb", "p.html", "f-0000.png", "f-0001.glb", "f-0002.pos"})
        writeFile(folder + "/" + marker, std::string("marker ") + marker);
    fs::create_directory(folder + "/dir");
    mkfifo((folder + "/pipe").c_str(), 0600);
}

class Storm {
public:
    explicit Storm(unsigned seed) : random_(seed) {}

    // One command line: a few outputs, and some of the other options.
    std::vector<std::string> commandLine() {
        std::vector<std::string> args;
        const char* outputs[][2] = {{"--png", ".png"},        {"--bmp", ".bmp"},  {"--ray", ".ray"},
                                    {"--gltf", ".glb"},       {"--obj", ".obj"},  {"--pos", ".pos"},
                                    {"--gltf-scene", ".glb"}, {"--html", ".html"}};
        const int count = 1 + pick(3);
        for (int i = 0; i < count; ++i) {
            const auto& output = outputs[pick(8)];
            args.push_back(output[0]);
            args.push_back(place(output[1]));
        }
        if (chance(4)) add(args, "--size", {"32x24", "48x32"}, {"0x5", "99999x2", "abc"});
        add(args, "--quality", {"poor", "poor", "low"}, {"ultra"});
        if (chance(4)) add(args, "--style", {"flat", "wireframe", "normal"}, {"blurry"});
        if (chance(3))
            add(args, "--set", {"Tail=5", "Wing Flap=45", "Wing Flap=1e9"},
                {"Wing Flap=1e308", "Nope=1", "Tail=abc"});
        if (chance(4))
            add(args, "--pose", {"k.pos"}, {"missing.pos", "bad.pos", "huge.pos", "far.pos"});
        switch (pick(6)) {
        case 0:
            add(args, "--animation", {"0:2", "0:1", "2:0"}, {"5:1:0", "0:300"});
            break;
        case 1:
            add(args, "--keys", {"keys.txt"}, {"nul.txt", "missing.txt"});
            break;
        case 2:
            args.insert(args.end(),
                        {"--key", "0=k.pos", "--key", chance(5) ? "2=far.pos" : "2=k.pos"});
            break;
        default:
            break;
        }
        if (chance(4)) add(args, "--jobs", {"1", "2"}, {"0"});
        if (chance(6)) add(args, "--samples", {"2", "4"}, {"3"});
        if (chance(6)) add(args, "--camera", {"20,150,-25", "-10,30,-40"}, {"1e308,0,0", "x"});
        if (chance(8)) args.push_back("--fit");
        if (chance(8)) args.push_back("--skip-existing");
        return args;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int oneIn) { return pick(oneIn) == 0; }
    // The option with one of its good values, or now and then one of its bad ones.
    void add(std::vector<std::string>& args, const char* option,
             const std::vector<std::string>& good, const std::vector<std::string>& bad) {
        const std::vector<std::string>& values = chance(10) ? bad : good;
        args.push_back(option);
        args.push_back(values[size_t(pick(int(values.size())))]);
    }
    // Where an output goes: mostly over a marker or somewhere new, sometimes somewhere it
    // cannot be written.
    std::string place(const std::string& extension) {
        const std::string places[] = {
            "o" + extension,
            "o" + extension,
            "o" + extension,
            "o" + extension,
            "f" + extension,
            "f" + extension,
            "new/a/o" + extension,
            "new/f" + extension,
            "new/../f" + extension, // another name of f's files, through a folder not there
            "./o" + extension,
            "/dev/full",
            "/dev/null",
            "pipe",
            "dir",
            "k.pos"};
        return places[size_t(pick(int(std::size(places))))];
    }

    std::mt19937 random_;
};

std::string shown(const std::vector<std::string>& args) {
    std::string text = "orvane-render";
    for (const std::string& arg : args)
        text += " '" + arg + "'";
    return text;
}

TEST(RenderStorm, EveryCommandLineSucceedsSilentlyOrFailsInOneLineLeavingEverything) {
    const unsigned seed = seedFromEnvironment();
    const int cases = 60;
    std::printf("render storm: seed %u, %d command lines (replay: ORVANE_RENDER_STORM_SEED=%u)\n",
                seed, cases, seed);
    SCOPED_TRACE("render storm seed " + std::to_string(seed));
    Storm storm(seed);
    int failures = 0;
    for (int i = 0; i < cases; ++i) {
        const std::vector<std::string> args = storm.commandLine();
        SCOPED_TRACE("case " + std::to_string(i) + ": " + shown(args));
        TempDir folder("orvane-render-storm");
        prepare(folder.path());
        const auto before = folderContents(folder.path());
        const RenderRun run = runRenderer(args, folder.path(), {}, {}, 120);
        const auto after = folderContents(folder.path());
        for (const auto& [name, kind] : after)
            EXPECT_EQ(name.find(".orvane-"), std::string::npos) << name << " was left behind";
        if (run.succeeded()) {
            EXPECT_EQ(run.err, "");
            continue;
        }
        ++failures;
        ASSERT_TRUE(run.status.exited) << run.describe();
        EXPECT_TRUE(run.status.code == 1 || run.status.code == 2) << run.describe();
        EXPECT_EQ(run.err.rfind("Error: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        expectSameContents(before, after);
    }
    // Both kinds are there, or the storm tests little.
    EXPECT_GT(failures, cases / 4);
    EXPECT_LT(failures, cases);
}
} // namespace
