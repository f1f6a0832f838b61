// orvane-render failing as a careful program fails: a frame's files all written or none, an
// input never overwritten, one line for each problem whatever the names hold, a worker's
// death noticed at once and cleaned up after, memory checked before a picture is begun,
// and the standard output holding the files alone.

#include "program/harness/Files.h"
#include "program/harness/Image.h"
#include "program/harness/Process.h"
#include "program/harness/Renderer.h"
#include "program/harness/Wait.h"
#include "support/FileContents.h"
#include "support/Sanitizer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

void earlier(const std::string& path) {
    writeFile(path, "earlier");
}

// A position file that the renderer reads: the start-up camera, "Tail" bent.
const char* const kPose = "0.000000 0.000000 -20.000000 0.000000 0.000000 0.000000 0.000000\n"
                          "9 30.000000\n";

// The hidden temporaries a save leaves beside its file when it is killed.
std::vector<std::string> temporariesIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : entriesUnder(folder))
        if (name.find(".orvane-") != std::string::npos) found.push_back(name);
    return found;
}

// The frames a message lists ("4, 8-11 and 20"), one by one.
std::set<int> framesListed(std::string text) {
    for (char& c : text)
        if (c == ',') c = ' ';
    std::istringstream words(text);
    std::set<int> frames;
    for (std::string word; words >> word;) {
        if (word == "and") continue;
        const std::string::size_type dash = word.find('-');
        const int first = std::stoi(word.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(word.substr(dash + 1));
        for (int frame = first; frame <= last; ++frame)
            frames.insert(frame);
    }
    return frames;
}

// The renderer's command under sh, its standard output sent by `redirection`.
std::vector<std::string> shellRun(const std::string& redirection,
                                  const std::vector<std::string>& args, const std::string& home) {
    std::vector<std::string> argv = {"bash", "-c", "set -o pipefail; \"$@\" " + redirection, "run"};
    for (const std::string& arg : rendererCommand(args, home))
        argv.push_back(arg);
    return argv;
}

// One output that cannot be written leaves every other output of the frame as it was: none
// is put in place before all are written.
TEST(RenderFailure, AFrameIsWrittenWholeOrLeavesEveryFileAsItWas) {
    const RenderFailure cases[] = {
        {"a full device after a picture",
         [](const std::string& folder) { earlier(folder + "/old.png"); },
         {"--png", "old.png", "--ray", "/dev/full"},
         1,
         "Error: couldn't write /dev/full: No space left on device"},
        {"a pipe that no program reads after a picture",
         [](const std::string& folder) { ASSERT_EQ(mkfifo((folder + "/p").c_str(), 0600), 0); },
         {"--png", "new.png", "--gltf", "p"},
         1,
         "Error: couldn't write p: No such device or address (no program reads from this pipe)"},
        {"a full device after a mesh and its materials",
         [](const std::string& folder) {
             earlier(folder + "/m.obj");
             earlier(folder + "/m.mtl");
         },
         {"--obj", "m.obj", "--bmp", "/dev/full"},
         1,
         "Error: couldn't write /dev/full: No space left on device"},
        {"the disk full in the last file, the first one kept",
         [](const std::string& folder) { earlier(folder + "/old.bmp"); },
         {"--size", "32x32", "--bmp", "old.bmp", "--ray", "big.ray"},
         1,
         "Error: couldn't write big.ray: File too large",
         {"prlimit", "--fsize=20000"}},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);
}
// The run is one transaction: the scene and the page are ready before any frame is put in
// place, and the frames before they are, so a failure of either leaves every file of the
// other (a marker in each place) as it was, and no folder the run made.
TEST(RenderFailure, AWholeRunFileThatFailsLeavesEveryFrameAsItWas) {
    auto markers = [](std::vector<std::string> names, bool pipe = false) {
        return [names, pipe](const std::string& folder) {
            for (const std::string& name : names)
                earlier(folder + "/" + name);
            if (pipe) {
                ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0600), 0);
            }
        };
    };
    auto keyed = [](const std::string& folder) {
        writeFile(folder + "/k.pos", kPose);
        earlier(folder + "/f-0000.pos");
    };
    const std::string unread = " No such device or address (no program reads from this pipe)";
    const RenderFailure cases[] = {
        {"the page to a pipe that no program reads",
         markers({"x.png"}, true),
         {"--png", "x.png", "--html", "pipe"},
         1,
         "Error: couldn't write pipe:" + unread},
        {"the page to a full device after the scene",
         markers({"s.glb"}),
         {"--gltf-scene", "s.glb", "--html", "/dev/full"},
         1,
         "Error: couldn't write /dev/full: No space left on device"},
        {"a keyed scene to a full device",
         keyed,
         {"--key", "0=k.pos", "--key", "2=k.pos", "--pos", "f.pos", "--gltf-scene", "/dev/full"},
         1,
         "Error: couldn't write /dev/full: No space left on device"},
        {"the page beyond the file size limit, the picture within it",
         markers({"x.png", "p.html"}),
         {"--png", "x.png", "--html", "p.html"},
         1,
         "Error: couldn't write p.html: File too large",
         {"prlimit", "--fsize=200000"}},
        {"the frame to a pipe that no program reads, the page in new folders",
         markers({}, true),
         {"--html", "a/b/c/p.html", "--png", "pipe"},
         1,
         "Error: couldn't write pipe:" + unread},
        {"a sequence's frame to a full device, the scene and earlier frames kept",
         markers({"s.glb", "f-0000.ray"}),
         {"--animation", "0:1", "--gltf-scene", "s.glb", "--ray", "f.ray", "--png", "/dev/full"},
         1,
         "Error: --png /dev/full is not a regular file, and a sequence writes its frames as "
         "numbered files beside its name (- is the standard output)"},
        {"the frame to a full device, the scene kept",
         markers({"s.glb"}),
         {"--gltf-scene", "s.glb", "--png", "/dev/full"},
         1,
         "Error: couldn't write /dev/full: No space left on device"},
        {"a keyed sequence's frame onto a device",
         keyed,
         {"--key", "0=k.pos", "--key", "2=k.pos", "--pos", "/dev/full"},
         1,
         "Error: --pos /dev/full is not a regular file, and a sequence writes its frames as "
         "numbered files beside its name (- is the standard output)"},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);
}

// The inputs are read before the names of every frame are looked at: a missing key of a
// sequence of a million frames is told at once, and an output that is an input found at its
// last frame without a look at the frames that cannot be one.
TEST(RenderFailure, TheInputsAreReadBeforeEveryFramesNamesAreChecked) {
    auto inputs = [](const std::string& folder) {
        writeFile(folder + "/k.pos", kPose);
        writeFile(folder + "/f-999999.txt", "0 k.pos\n1000000 k.pos\n");
    };
    const RenderFailure cases[] = {
        {"a missing key before a million frames' names",
         inputs,
         {"--key", "0=missing.pos", "--key", "1000000=k.pos", "--bmp", "q/o.bmp"},
         1,
         "Error: --key 0=missing.pos: couldn't read position file missing.pos: No such file or "
         "directory"},
        {"the keys file as the last of a million frames",
         inputs,
         {"--keys", "f-999999.txt", "--ray", "f.txt", "--bmp", "q/f.bmp"},
         1,
         "Error: --ray f-999999.txt is the --keys file f-999999.txt, which the run reads"},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);
}

// A whole-run file is one file, whatever the frames: a device takes it, as it takes one
// frame's.
// A disk that fills part-way through a sequence keeps the frames already in place, and the
// one line names them: the run goes on from there with --skip-existing.
TEST(RenderFailure, ASequenceThatFailsPartWayNamesTheFramesItWrote) {
    TempDir folder("orvane-render-full");
    fs::create_directories(folder.path("disk"));
    // A disk of 1 MiB of its own, in a mount namespace of the run's; what it holds at the
    // end is listed on the standard output before it goes.
    const std::vector<std::string> smallDisk = {
        "unshare",
        "--mount",
        "sh",
        "-c",
        "mount -t tmpfs -o size=1m none disk && \"$@\"; s=$?; ls -A disk; exit $s",
        "small-disk"};
    // Each picture is 302 454 bytes: three fit, the fourth does not.
    const RenderRun run = runRenderer({"--animation", "0:9", "--jobs", "1", "--bmp", "disk/f.bmp"},
                                      folder.path(), smallDisk);
    EXPECT_TRUE(run.status.exited && run.status.code == 1) << run.describe();
    EXPECT_EQ(run.err, "Error: couldn't write disk/f-0003.bmp: No space left on device (frames "
                       "0-2 were written)\n");
    EXPECT_EQ(run.out, "f-0000.bmp\nf-0001.bmp\nf-0002.bmp\n");
}

TEST(RenderFailure, AWholeRunFileOfASequenceMayBeADevice) {
    TempDir folder("orvane-render-device");
    const RenderRun run = runRenderer(
        {"--quality", "poor", "--animation", "0:3", "--html", "/dev/null"}, folder.path());
    EXPECT_TRUE(run.succeeded()) << run.describe();
    EXPECT_TRUE(entriesUnder(folder.path()).empty());
}

// Names and values with control characters in them (a newline, a tab, a terminal's escape)
// still give one line each, from the option reader, the pose reader, the checks and a
// worker's write alike, with the characters shown as "\n" and "\xNN".
TEST(RenderFailure, EveryProblemIsOneLineWhateverTheNamesHold) {
    auto none = [](const std::string&) {};
    const RenderFailure cases[] = {
        {"an option with a newline",
         none,
         {"--fro\nb", "--png", "x.png"},
         2,
         "Error: The following argument was not expected: --fro\\nb (see --help)"},
        {"a value with a terminal's escape",
         none,
         {"--set", "Tail=\x1b[2J", "--png", "x.png"},
         2,
         "Error: --set \"Tail=\\x1b[2J\": \"\\x1b[2J\" is not a number"},
        {"a missing pose file with a newline",
         none,
         {"--pose", "no\nsuch.pos", "--png", "x.png"},
         1,
         "Error: couldn't read position file no\\nsuch.pos: No such file or directory"},
        {"a pose file with a newline that is none",
         [](const std::string& folder) { writeFile(folder + "/bad\n.pos", "camera? no\n"); },
         {"--pose", "bad\n.pos", "--png", "x.png"},
         1,
         "Error: bad\\n.pos is not a position file ..."},
        {"a file with a newline where the folder should be",
         [](const std::string& folder) { writeFile(folder + "/a\nb", "keep"); },
         {"--png", "a\nb/x.png"},
         1,
         "Error: couldn't make the folder a\\nb for a\\nb/x.png: Not a directory"},
        {"one file under two names with a newline",
         none,
         {"--png", "x\n.png", "--bmp", "./x\n.png"},
         1,
         "Error: --bmp ./x\\n.png and --png x\\n.png are the same file"},
        {"a worker's failed write, a tab and an escape in the name",
         none,
         {"--ray", "big\t\x1b[31m.ray"},
         1,
         "Error: couldn't write big\\x09\\x1b[31m.ray: File too large",
         {"prlimit", "--fsize=20000"}},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);
}
// The --pose file is read by every frame: an output that names it, by any name, is
// refused before anything is read or written.
TEST(RenderFailure, AnOutputThatIsTheInputIsRefusedFirst) {
    auto pose = [](const std::string& name) {
        return [name](const std::string& folder) {
            fs::create_directories(fs::path(folder + "/" + name).parent_path());
            writeFile(folder + "/" + name, kPose);
        };
    };
    const RenderFailure cases[] = {
        {"the same name with ./",
         pose("in.pos"),
         {"--pose", "in.pos", "--png", "x.png", "--ray", "./in.pos"},
         1,
         "Error: --ray ./in.pos is the --pose file in.pos, which the run reads"},
        {"through a folder and back",
         pose("sub/in.pos"),
         {"--pose", "sub/in.pos", "--bmp", "sub/../sub/in.pos"},
         1,
         "Error: --bmp sub/../sub/in.pos is the --pose file sub/in.pos, which the run reads"},
        {"a link to it",
         [](const std::string& folder) {
             writeFile(folder + "/in.pos", kPose);
             fs::create_symlink("in.pos", folder + "/link.png");
         },
         {"--pose", "in.pos", "--png", "link.png"},
         1,
         "Error: --png link.png is the --pose file in.pos, which the run reads"},
        {"a hard link of it",
         [](const std::string& folder) {
             writeFile(folder + "/in.pos", kPose);
             fs::create_hard_link(folder + "/in.pos", folder + "/hard.glb");
         },
         {"--pose", "in.pos", "--gltf", "hard.glb"},
         1,
         "Error: --gltf hard.glb is the --pose file in.pos, which the run reads"},
        {"one frame of a sequence",
         pose("f-0002.ray"),
         {"--pose", "f-0002.ray", "--animation", "0:3", "--ray", "f.ray"},
         1,
         "Error: --ray f-0002.ray is the --pose file f-0002.ray, which the run reads"},
        {"the materials of a mesh",
         pose("m.mtl"),
         {"--pose", "m.mtl", "--obj", "m.obj"},
         1,
         "Error: the materials of --obj m.mtl is the --pose file m.mtl, which the run reads"},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);
}

// A sequence writes a file for each frame beside its output's name: a device, a pipe or a
// folder there is refused (it would make /dev/stdout-0000.png and so on in /dev).
TEST(RenderFailure, ASequenceOntoAnythingButAFileNameIsRefused) {
    auto none = [](const std::string&) {};
    const std::string tail =
        " is not a regular file, and a sequence writes its frames as numbered files beside its "
        "name (- is the standard output)";
    const RenderFailure cases[] = {
        {"the standard output's device",
         none,
         {"--animation", "0:3", "--png", "/dev/stdout"},
         1,
         "Error: --png /dev/stdout" + tail},
        {"a full device",
         none,
         {"--animation", "0:3", "--ray", "/dev/full"},
         1,
         "Error: --ray /dev/full" + tail},
        {"a named pipe",
         [](const std::string& folder) { ASSERT_EQ(mkfifo((folder + "/p").c_str(), 0600), 0); },
         {"--animation", "0:3", "--bmp", "f.bmp", "--png", "p"},
         1,
         "Error: --png p" + tail},
        {"a folder",
         [](const std::string& folder) { fs::create_directory(folder + "/frames"); },
         {"--animation", "0:3", "--png", "frames"},
         1,
         "Error: --png frames" + tail},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);
    EXPECT_FALSE(fs::exists("/dev/stdout-0000.png"));
    EXPECT_FALSE(fs::exists("/dev/full-0000.ray"));
}

// "-" is the standard output: one frame's file, or a sequence's files one after another
// (what `ffmpeg -f image2pipe` reads), and nothing else, not even what a library prints.
TEST(RenderFailure, TheStandardOutputHoldsTheFilesAlone) {
    TempDir folder("orvane-render-stdout");
    auto render = [&](const std::vector<std::string>& args) {
        const RenderRun run = runRenderer(args, folder.path(), {}, {"EGL_LOG_LEVEL=debug"});
        EXPECT_TRUE(run.succeeded()) << run.describe();
        EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
        return run.out;
    };
    ASSERT_TRUE(
        render({"--size", "64x48", "--png", "one.png", "--bmp", "one.bmp", "--ray", "one.ray"})
            .empty());
    EXPECT_TRUE(
        sameBytes(render({"--size", "64x48", "--png", "-"}), readFile(folder.path("one.png"))));
    EXPECT_TRUE(sameBytes(render({"--size", "64x48", "--bmp", "-", "--ray", "two.ray"}),
                          readFile(folder.path("one.bmp"))));
    EXPECT_TRUE(sameFile(folder.path("two.ray"), folder.path("one.ray")));
    EXPECT_TRUE(
        sameBytes(render({"--size", "64x48", "--ray", "-"}), readFile(folder.path("one.ray"))));
    EXPECT_FALSE(fs::exists(folder.path("-"))); // not a file of that name

    // Frames drawn by three workers come out in order.
    const std::vector<std::string> sequence = {"--animation", "0:12:2", "--size",
                                               "64x48",       "--jobs", "3"};
    std::vector<std::string> args = sequence;
    args.insert(args.end(), {"--png", "f/f.png"});
    ASSERT_TRUE(render(args).empty());
    std::string frames;
    for (int i = 0; i < 7; ++i)
        frames += readFile(folder.path("f/f-000" + std::to_string(i) + ".png"));
    args = sequence;
    args.insert(args.end(), {"--png", "-"});
    const std::string stream = render(args);
    EXPECT_EQ(stream, frames);
    writeFile(folder.path("stream"), stream);
    const CommandResult decoded =
        runCommand({"ffmpeg", "-v", "error", "-f", "image2pipe", "-c:v", "png", "-i",
                    folder.path("stream"), "-f", "framemd5", "-"},
                   {}, 60);
    ASSERT_TRUE(decoded.succeeded()) << decoded.output;
    int decodedFrames = 0;
    std::istringstream lines(decoded.output);
    for (std::string line; std::getline(lines, line);)
        decodedFrames += !line.empty() && line[0] != '#';
    EXPECT_EQ(decodedFrames, 7) << decoded.output;

    // A terminal would show the bytes as garbage: refused, as `script` gives it one.
    std::string command;
    for (const std::string& arg : rendererCommand({"--png", "-"}, folder.path()))
        command += (command.empty() ? "" : " ") + arg;
    const CommandResult terminal =
        runCommand({"script", "-qec", command, "/dev/null"}, {"TERM=dumb"}, 60);
    EXPECT_TRUE(terminal.status.exited && terminal.status.code == 1) << terminal.output;
    EXPECT_EQ(terminal.output, "Error: --png -: the standard output is a terminal; send it to a "
                               "file or a program (> out, | ffmpeg ...)\r\n");

    // A standard output that takes nothing: one line, and the frame's other file kept.
    for (const char* redirection : {"> /dev/full", "| true"}) {
        SCOPED_TRACE(redirection);
        earlier(folder.path("kept.ray"));
        const CommandResult failed = runCommand(
            shellRun(redirection, {"--size", "400x400", "--bmp", "-", "--ray", "kept.ray"},
                     folder.path()),
            {}, 60);
        EXPECT_TRUE(failed.status.exited && failed.status.code == 1) << failed.status.describe();
        EXPECT_EQ(failed.output,
                  std::string("Error: couldn't write the standard output: ") +
                      (redirection[0] == '>' ? "No space left on device\n" : "Broken pipe\n"));
        EXPECT_EQ(readFile(folder.path("kept.ray")), "earlier");
        EXPECT_EQ(temporariesIn(folder.path()), std::vector<std::string>{});
    }
}

// A worker killed part-way: the others stop at once instead of rendering their share, its
// hidden temporaries go, and the one line names exactly the frames missing. A run of the
// same command with --skip-existing removes what a killed run left behind and renders just
// those frames, leaving the files that are there untouched.
TEST(RenderFailure, AKilledWorkerStopsTheRunAndTheRunResumes) {
    TempDir folder("orvane-render-killed");
    const std::vector<std::string> args = {"--animation", "0:200", "--quality", "high",   "--png",
                                           "f.png",       "--ray", "f.ray",     "--jobs", "3"};
    LaunchOptions launch;
    launch.workDir = folder.path();
    launch.stderrPath = folder.path("../" + fs::path(folder.path()).filename().string() + ".err");
    Process process(rendererCommand(args, folder.path()), launch);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(folder.path("f-0001.png")); }, 60));
    // The renderer runs under env, which execs it; its children are the workers.
    std::ifstream children("/proc/" + std::to_string(process.pid()) + "/task/" +
                           std::to_string(process.pid()) + "/children");
    std::vector<pid_t> workers;
    for (pid_t pid; children >> pid;)
        workers.push_back(pid);
    ASSERT_EQ(workers.size(), 3u);
    ASSERT_EQ(kill(workers[1], SIGKILL), 0);
    const std::optional<ExitStatus> status = process.waitForExit(60);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 1) << status->describe();
    const std::string err = readFile(launch.stderrPath);
    fs::remove(launch.stderrPath);

    std::set<int> missing;
    for (int frame = 0; frame <= 200; ++frame) {
        char name[16];
        std::snprintf(name, sizeof name, "f-%04d", frame);
        const bool png = fs::exists(folder.path(std::string(name) + ".png"));
        const bool ray = fs::exists(folder.path(std::string(name) + ".ray"));
        if (png && ray) {
            std::string error;
            EXPECT_TRUE(readPng(folder.path(std::string(name) + ".png"), error)) << error;
        } else {
            missing.insert(frame);
        }
    }
    // The two others finished the frame they were drawing, and began no other.
    EXPECT_GT(missing.size(), 150u);
    const std::string start = "Error: a worker process ended by signal 9 (Killed); frames ";
    const std::string end = " were not written\n";
    ASSERT_EQ(err.rfind(start, 0), 0u) << err;
    ASSERT_GT(err.size(), start.size() + end.size());
    ASSERT_EQ(err.compare(err.size() - end.size(), end.size(), end), 0) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(framesListed(err.substr(start.size(), err.size() - start.size() - end.size())),
              missing)
        << err;
    EXPECT_EQ(temporariesIn(folder.path()), std::vector<std::string>{});

    // What a run killed outright (the parent too) leaves: temporaries of its names, which
    // go, and one of another file's, which stays.
    earlier(folder.path(".f-0199.png.orvane-Ab3dE9"));
    earlier(folder.path(".f-0199.ray.orvane-000000"));
    earlier(folder.path(".mine.png.orvane-Ab3dE9"));
    // The frames whose files are all there (a frame cut short between its renames has one
    // of them, and is rendered again).
    std::map<std::string, ino_t> before;
    for (int frame = 0; frame <= 200; ++frame) {
        if (missing.count(frame)) continue;
        for (const char* type : {".png", ".ray"}) {
            char name[16];
            std::snprintf(name, sizeof name, "f-%04d%s", frame, type);
            struct stat info;
            ASSERT_EQ(stat(folder.path(name).c_str(), &info), 0);
            before[name] = info.st_ino;
        }
    }
    std::vector<std::string> resumed = args;
    resumed.push_back("--skip-existing");
    const RenderRun run = runRenderer(resumed, folder.path());
    ASSERT_TRUE(run.succeeded()) << run.describe();
    EXPECT_EQ(run.err + run.out, "");
    EXPECT_EQ(temporariesIn(folder.path()), std::vector<std::string>{".mine.png.orvane-Ab3dE9"});
    EXPECT_EQ(entriesUnder(folder.path()).size(), 2u * 201 + 1);
    for (const auto& [name, inode] : before) {
        struct stat info;
        ASSERT_EQ(stat(folder.path(name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_ino, inode) << name << " was written again";
    }
    // Everything there: nothing to do.
    const RenderRun again = runRenderer(resumed, folder.path());
    EXPECT_TRUE(again.succeeded()) << again.describe();
    EXPECT_EQ(again.err, "");
}
// A worker killed while it measures --fit: the run fails at once with the fit's one line,
// every file as it was, and no worker left waiting for the camera.
TEST(RenderFailure, AMeasurerKilledFailsTheFitAndLeavesEveryFileAsItWas) {
    TempDir folder("orvane-render-measurer-killed");
    writeFile(folder.path("a.pos"), kPose);
    writeFile(folder.path("b.pos"), "0.000000 0.000000 -20.000000 0.000000 0.000000 0.000000 "
                                    "0.000000\n9 -30.000000\n");
    earlier(folder.path("f-0000.png"));
    LaunchOptions launch;
    launch.workDir = folder.path();
    launch.stderrPath = folder.path("../" + fs::path(folder.path()).filename().string() + ".err");
    // Thirty thousand poses to measure: seconds of it.
    Process process(rendererCommand({"--key", "0=a.pos", "--key", "30000=b.pos", "--fit", "--png",
                                     "f.png", "--jobs", "2"},
                                    folder.path()),
                    launch);
    const std::string list = "/proc/" + std::to_string(process.pid()) + "/task/" +
                             std::to_string(process.pid()) + "/children";
    std::vector<pid_t> workers;
    ASSERT_TRUE(waitUntil(
        [&] {
            std::ifstream children(list);
            workers.clear();
            for (pid_t pid; children >> pid;)
                workers.push_back(pid);
            return workers.size() == 2;
        },
        60));
    ASSERT_EQ(kill(workers[0], SIGKILL), 0);
    const std::optional<ExitStatus> status = process.waitForExit(20);
    ASSERT_TRUE(status) << "the run went on waiting";
    EXPECT_TRUE(status->exited && status->code == 1) << status->describe();
    EXPECT_EQ(readFile(launch.stderrPath),
              "Error: a process fitting the camera ended by signal 9\n");
    fs::remove(launch.stderrPath);
    EXPECT_EQ(readFile(folder.path("f-0000.png")), "earlier");
    EXPECT_EQ(entriesUnder(folder.path()),
              (std::vector<std::string>{"a.pos", "b.pos", "f-0000.png"}));
}

// The limit on a worker's address space that a 16384 x 16384 picture does not fit in, but a
// run of no picture does: what the driver takes (it grows with the processors, each of its
// threads with a stack and an allocation arena) and a GiB.
// The driver starts a thread of its own for each processor it may run on, each with its
// stack and heap: the runs under a limit fix their number, so that what fits is the same
// on every machine.
const int kDriverThreads = 2;
const std::vector<std::string> kFixedDriverThreads = {"LP_NUM_THREADS=" +
                                                      std::to_string(kDriverThreads)};

std::string addressSpaceLimit() {
    return "--as=" + std::to_string((1280 + 144 * kDriverThreads) * 1024L * 1024L);
}

// Pictures that cannot fit are refused before anything is drawn, with the need and the
// limit; an allocation that fails anyway is one line too, never an abort.
TEST(RenderFailure, PicturesThatCannotFitInMemoryAreRefusedUpFront) {
    auto none = [](const std::string&) {};
    const RenderFailure all = {
        "the memory of all the workers together",
        none,
        {"--size", "16384x16384", "--animation", "0:200", "--jobs", "256", "--png", "f/f.png"},
        1,
        "Error: --size 16384x16384 with --jobs 201 needs about ..."};
    expectRenderFailure(all);
    const RenderRun allRun = runRenderer(all.args, TempDir("orvane-render-memory").path());
    EXPECT_NE(allRun.err.find(" of memory for its pictures; the limit is "), std::string::npos)
        << allRun.err;
    // The address sanitizer starts by reserving terabytes for its shadow memory, which no
    // limit on the address space or the heap allows: the renderer of that build cannot run
    // under one.
    if (kSanitizerBuild) GTEST_SKIP() << "no limit on the address space or the heap";

    const std::string kHeapLimit = "--data=" + std::to_string(300L * 1024 * 1024);
    const RenderFailure cases[] = {
        {"the address space of each worker",
         [](const std::string& folder) { earlier(folder + "/big.png"); },
         {"--size", "16384x16384", "--png", "big.png", "--ray", "big.ray"},
         1,
         "Error: --size 16384x16384 needs about ...",
         {"prlimit", addressSpaceLimit()},
         kFixedDriverThreads},
        // Past the estimate: the driver's heap runs out while the picture is drawn or read
        // back (here, the buffer it is read into). A small picture draws under the same limit.
        {"a heap too small for the picture",
         none,
         {"--size", "4096x4096", "--png", "heap.png"},
         1,
         "Error: ...",
         {"prlimit", kHeapLimit},
         kFixedDriverThreads},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);

    TempDir folder("orvane-render-memory");
    const RenderRun small = runRenderer({"--size", "256x256", "--png", "small.png"}, folder.path(),
                                        {"prlimit", kHeapLimit}, kFixedDriverThreads);
    EXPECT_TRUE(small.succeeded()) << small.describe();
    const RenderRun refused =
        runRenderer({"--size", "16384x16384", "--bmp", "big.bmp"}, folder.path(),
                    {"prlimit", addressSpaceLimit()}, kFixedDriverThreads);
    EXPECT_NE(refused.err.find("of address space in each worker process; the limit is "),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find(" GiB (RLIMIT_AS)\n"), std::string::npos) << refused.err;

    // A run of no picture makes no picture's surface: under the same limit it is written,
    // and its files are those of a run of any size with a picture.
    const RenderRun meshes =
        runRenderer({"--size", "16384x16384", "--ray", "big/s.ray", "--gltf", "big/s.glb", "--obj",
                     "big/s.obj"},
                    folder.path(), {"prlimit", addressSpaceLimit()}, kFixedDriverThreads);
    ASSERT_TRUE(meshes.succeeded()) << meshes.describe();
    EXPECT_EQ(meshes.err, "");
    ASSERT_TRUE(runRenderer({"--size", "200x100", "--ray", "small/s.ray", "--gltf", "small/s.glb",
                             "--obj", "small/s.obj", "--png", "small/s.png"},
                            folder.path())
                    .succeeded());
    for (const char* name : {"s.ray", "s.glb", "s.obj", "s.mtl"})
        EXPECT_TRUE(sameFile(folder.path(std::string("big/") + name),
                             folder.path(std::string("small/") + name)))
            << name;
}
// Meshes, scenes and pages are weighed before anything is drawn as pictures are, each in the
// process that makes it, and so is the drawing library itself, whose threads take heap and
// address space of their own: refused with one line saying what needs what, never a crash.
TEST(RenderFailure, EveryOutputThatCannotFitInMemoryIsRefusedUpFront) {
    if (kSanitizerBuild) GTEST_SKIP() << "no limit on the address space or the heap";
    auto markers = [](const std::string& folder) {
        for (const char* name : {"m.glb", "m.obj", "m.mtl", "s.glb", "p.html", "h.png"})
            earlier(folder + "/" + name);
    };
    auto heap = [](long mebibytes) {
        return std::vector<std::string>{"prlimit",
                                        "--data=" + std::to_string(mebibytes * 1024 * 1024)};
    };
    const std::vector<std::string> manyThreads = {"LP_NUM_THREADS=15"};
    const std::string tail = " of heap in each worker process; the limit is ";
    const RenderFailure cases[] = {
        {"the drawing library's heap for a mesh",
         markers,
         {"--gltf", "m.glb"},
         1,
         "Error: the drawing library with its 2 threads (LP_NUM_THREADS) needs about ...",
         heap(140),
         kFixedDriverThreads},
        {"the drawing library's fifteen threads for a small picture",
         markers,
         {"--size", "256x256", "--png", "h.png"},
         1,
         "Error: the drawing library with its 15 threads (LP_NUM_THREADS) needs about ...",
         heap(100),
         manyThreads},
        {"the drawing library's fifteen threads' address space for a scene",
         markers,
         {"--gltf-scene", "s.glb"},
         1,
         "Error: the drawing library with its 15 threads (LP_NUM_THREADS) needs about ...",
         {"prlimit", "--as=" + std::to_string(1024L * 1024 * 1024)},
         manyThreads},
        {"the meshes of a frame at high quality",
         markers,
         {"--quality", "high", "--gltf", "m.glb", "--obj", "m.obj"},
         1,
         "Error: --gltf needs about ...",
         heap(170),
         kFixedDriverThreads},
        {"the scene at high quality",
         markers,
         {"--quality", "high", "--gltf-scene", "s.glb", "--png", "h.png"},
         1,
         "Error: --gltf-scene needs about ...",
         heap(170),
         kFixedDriverThreads},
        {"the page at high quality",
         markers,
         {"--quality", "high", "--html", "p.html"},
         1,
         "Error: --html needs about ...",
         heap(170),
         kFixedDriverThreads},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);

    TempDir folder("orvane-render-memory");
    const RenderRun refused =
        runRenderer({"--size", "256x256", "--png", "h.png"}, folder.path(), heap(100), manyThreads);
    EXPECT_NE(refused.err.find(tail + "100 MiB (RLIMIT_DATA)\n"), std::string::npos) << refused.err;
    const RenderRun scene = runRenderer({"--quality", "high", "--html", "p.html"}, folder.path(),
                                        heap(170), kFixedDriverThreads);
    EXPECT_NE(scene.err.find(" of heap in the process that writes the scene; the limit is 170 "
                             "MiB (RLIMIT_DATA)\n"),
              std::string::npos)
        << scene.err;
    // What fits is written: every output of a frame at high quality under 300 MiB.
    const RenderRun fits = runRenderer({"--quality", "high", "--gltf", "m.glb", "--obj", "m.obj",
                                        "--gltf-scene", "s.glb", "--html", "p.html"},
                                       folder.path(), heap(300), kFixedDriverThreads);
    EXPECT_TRUE(fits.succeeded()) << fits.describe();
    for (const char* name : {"m.glb", "m.obj", "m.mtl", "s.glb", "p.html"})
        EXPECT_TRUE(fs::exists(folder.path(name))) << name;
}
} // namespace
