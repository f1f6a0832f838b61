// orvane-render run as a person runs it, on a machine without a display: against the
// modeler's own "Save Bitmap File" and "Save Raytracer File" for the same position file,
// over animation ranges split into jobs and shards, and on every way a run can fail.

#include "program/harness/Files.h"
#include "program/harness/Modeler.h"
#include "program/harness/Renderer.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// A camera turned away from the start and a pose unlike the start-up one, both switches on.
const std::string kPose = "0.450000 2.600000 -17.000000 0.000000 0.300000 0.400000 -0.200000\n"
                          "4 1.000000\n5 1.000000\n8 20.000000\n9 -4.000000\n11 60.000000\n"
                          "12 50.000000\n17 80.000000\n22 10.000000\n";
// Every control named, since the controls a position file leaves out keep their values: the
// start-up values with an "Animation" value, which poses the creature as it is drawn.
const std::string kAnimatedPose =
    "0.200000 3.141593 -20.000000 0.000000 0.000000 0.000000 0.000000\n"
    "0 0\n1 0\n2 0\n3 37\n4 0\n5 0\n6 -13\n7 -13\n8 0\n9 5\n10 0\n11 35\n12 30\n13 30\n"
    "14 100\n15 -70\n16 60\n17 40\n18 -70\n19 60\n20 40\n21 -70\n22 50\n23 100\n24 -70\n";

class Render : public RendererTest {};

// The modeler under Xvfb saves its pictures and scenes; the renderer, with no display,
// must give the same bytes for the same position file and settings. The files are compared
// whole, BMP headers included; the PNG must hold the BMP's very pixels.
TEST_F(Render, GivesTheModelersPicturesAndSceneFilesByteForByte) {
    XServer server;
    Modeler modeler(server);
    writeFile(modeler.workFile("pose.pos"), kPose);
    writeFile(modeler.workFile("animated.pos"), kAnimatedPose);
    auto snapshot = [&](const std::string& name) {
        files::run(modeler, files::SaveBitmap, name);
        ASSERT_TRUE(files::waitForFile(modeler.workFile(name))) << name;
        modeler.waitUntilIdle();
    };

    snapshot("start.bmp");
    files::exportRayFile(modeler, "start.ray");
    files::run(modeler, files::OpenPosition, "pose.pos");
    snapshot("pose.bmp");
    files::exportRayFile(modeler, "pose.ray");
    modeler.pickMenuItem("View", "Flat Shaded");
    snapshot("flat.bmp");
    modeler.pickMenuItem("View", "Wireframe");
    modeler.pickMenuItem("View", "High Quality");
    snapshot("wireframe-high.bmp");
    modeler.pickMenuItem("View", "Normal");
    modeler.pickMenuItem("View", "Poor Quality");
    files::run(modeler, files::OpenPosition, "animated.pos");
    snapshot("animated-poor.bmp");
    files::exportRayFile(modeler, "animated.ray");

    fs::copy_file(modeler.workFile("pose.pos"), file("pose.pos"));
    fs::copy_file(modeler.workFile("animated.pos"), file("animated.pos"));
    renderSilently({"--bmp", "start.bmp", "--ray", "start.ray"});
    renderSilently(
        {"--pose", "pose.pos", "--bmp", "pose.bmp", "--ray", "pose.ray", "--png", "pose.png"});
    renderSilently({"--pose", "pose.pos", "--style", "flat", "--bmp", "flat.bmp"});
    renderSilently({"--pose", "pose.pos", "--style", "wireframe", "--quality", "high", "--bmp",
                    "wireframe-high.bmp"});
    renderSilently({"--pose", "animated.pos", "--quality", "poor", "--bmp", "animated-poor.bmp",
                    "--ray", "animated.ray"});

    for (const char* name : {"start.bmp", "start.ray", "pose.bmp", "pose.ray", "flat.bmp",
                             "wireframe-high.bmp", "animated-poor.bmp", "animated.ray"})
        EXPECT_TRUE(sameFile(file(name), modeler.workFile(name)));

    std::string error;
    const std::optional<Image> png = readPng(file("pose.png"), error);
    ASSERT_TRUE(png) << error;
    const Image bmp = files::loadBmpImage(file("pose.bmp"));
    ASSERT_EQ(bmp.width, 340);
    EXPECT_EQ(png->countDifferent(bmp), 0);
    // The pose really is another picture than the start-up one.
    EXPECT_GT(files::loadBmpImage(file("start.bmp")).countDifferent(bmp), 1000);
}

// The file names follow the frame index, and each frame holds the pose of its "Animation"
// value: the same scene as a single frame rendered at that value. Whatever was drawn
// before, a frame at 0 shows the position file's own pose.
TEST_F(Render, AnimationWritesNumberedFramesEachInItsOwnPose) {
    writeFile(file("start.pos"), kPose);
    renderSilently({"--pose", "start.pos", "--animation", "0:60:15", "--size", "64x48", "--png",
                    "anim/f.png", "--ray", "anim/f.ray"});
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i)
        for (const char* type : {".png", ".ray"})
            expected.push_back("f-000" + std::to_string(i) + type);
    EXPECT_EQ(entriesUnder(work.path("anim")), expected);

    for (int i = 0; i < 5; ++i) {
        const std::string value = std::to_string(15 * i);
        SCOPED_TRACE("\"Animation\" " + value);
        renderSilently({"--pose", "start.pos", "--set", "Animation=" + value, "--ray",
                        "single-" + value + ".ray"});
        EXPECT_TRUE(sameFile(file("anim/f-000" + std::to_string(i) + ".ray"),
                             file("single-" + value + ".ray")));
        if (i > 0) {
            EXPECT_FALSE(sameBytes(readFile(file("anim/f-000" + std::to_string(i) + ".ray")),
                                   readFile(file("anim/f-000" + std::to_string(i - 1) + ".ray"))));
        }
        std::string error;
        const std::optional<Image> picture =
            readPng(file("anim/f-000" + std::to_string(i) + ".png"), error);
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(picture->width, 64);
        EXPECT_EQ(picture->height, 48);
    }

    // Counting down, the frame at 0 comes after four animated ones.
    renderSilently({"--pose", "start.pos", "--animation", "60:0:-15", "--ray", "down/f.ray"});
    EXPECT_TRUE(sameFile(file("down/f-0004.ray"), file("anim/f-0000.ray")));
    EXPECT_TRUE(sameFile(file("down/f-0000.ray"), file("anim/f-0004.ray")));
    renderSilently({"--pose", "start.pos", "--ray", "unanimated.ray"});
    EXPECT_TRUE(sameFile(file("down/f-0004.ray"), file("unanimated.ray")));
}

// Worker processes, and shards run apart, write exactly the files of one job.
TEST_F(Render, JobsAndTheUnionOfShardsWriteTheFilesOfOneJob) {
    const std::vector<std::string> sequence = {"--animation", "0:11", "--size", "48x36",
                                               "--quality",   "poor", "--set",  "Fire 0n/Off=1"};
    auto run = [&](const std::string& folder, std::vector<std::string> more) {
        std::vector<std::string> args = sequence;
        for (const char* type : {"png", "bmp", "ray"}) {
            args.push_back(std::string("--") + type);
            args.push_back(folder + "/f." + type);
        }
        args.insert(args.end(), more.begin(), more.end());
        renderSilently(args);
    };
    run("one", {});
    run("four", {"--jobs", "4"});
    run("shard0", {"--shard", "0/3"});
    EXPECT_EQ(entriesUnder(file("shard0")),
              (std::vector<std::string>{"f-0000.bmp", "f-0000.png", "f-0000.ray", "f-0003.bmp",
                                        "f-0003.png", "f-0003.ray", "f-0006.bmp", "f-0006.png",
                                        "f-0006.ray", "f-0009.bmp", "f-0009.png", "f-0009.ray"}));
    run("shards", {"--shard", "0/3", "--jobs", "2"});
    run("shards", {"--shard", "1/3", "--jobs", "2"});
    run("shards", {"--shard", "2/3"});

    const std::vector<std::string> names = entriesUnder(file("one"));
    ASSERT_EQ(names.size(), 36u);
    EXPECT_EQ(entriesUnder(file("four")), names);
    EXPECT_EQ(entriesUnder(file("shards")), names);
    for (const std::string& name : names) {
        EXPECT_TRUE(sameFile(file("four/" + name), file("one/" + name)));
        EXPECT_TRUE(sameFile(file("shards/" + name), file("one/" + name)));
    }
    // A shard past the end of a one-frame sequence has nothing to do.
    renderSilently({"--shard", "1/2", "--png", "nothing.png"});
    EXPECT_FALSE(fs::exists(file("nothing.png")));
}

// Frames that draw what an earlier frame drew are written from it: the flap's frame k + 100
// and the keys' held frames, in one worker and in two, are the very files that frames run
// alone (a shard each, with no twin to be written from) give, every output, the meshes (which
// name themselves) and the position files (which hold their own "Animation") included.
TEST_F(Render, TwinFramesAreTheFilesOfFramesRunAlone) {
    fs::create_directories(file("keys"));
    writeFile(file("keys/a.pos"), "0.2 3 -20 0 0.5 0 0\n12 30\n");
    writeFile(file("keys/b.pos"), "0.4 4 -16 0 0.5 0 0\n12 50\n");
    writeFile(file("keys/keys.txt"), "1 a.pos\n3 b.pos\n");
    struct Case {
        std::vector<std::string> run;
        int frames;
    };
    const Case cases[] = {
        {{"--animation", "0:200:25"}, 9},                       // 25 and 125, ..., 100 and 200
        {{"--keys", "keys/keys.txt", "--animation", "0:6"}, 7}, // held: 0-2, 4-6
    };
    for (const Case& c : cases) {
        auto run = [&](const std::string& folder, std::vector<std::string> more) {
            std::vector<std::string> args = c.run;
            args.insert(args.end(), {"--size", "32x24", "--quality", "poor"});
            for (const char* type : {"png", "bmp", "ray", "pos", "glb", "obj"}) {
                args.push_back(std::string("--") + (type == std::string("glb") ? "gltf" : type));
                args.push_back(folder + "/f." + type);
            }
            args.insert(args.end(), more.begin(), more.end());
            renderSilently(args);
        };
        fs::remove_all(file("one"));
        fs::remove_all(file("two"));
        fs::remove_all(file("alone"));
        run("one", {});
        run("two", {"--jobs", "2"});
        const std::string count = std::to_string(c.frames);
        for (int k = 0; k < c.frames; ++k)
            run("alone", {"--shard", std::to_string(k) + "/" + count});
        const std::vector<std::string> names = entriesUnder(file("alone"));
        EXPECT_EQ(names.size(), size_t(7 * c.frames)) << c.run[1]; // the OBJ's materials too
        EXPECT_EQ(entriesUnder(file("one")), names) << c.run[1];
        EXPECT_EQ(entriesUnder(file("two")), names) << c.run[1];
        for (const std::string& name : names) {
            EXPECT_TRUE(sameFile(file("one/" + name), file("alone/" + name))) << c.run[1];
            EXPECT_TRUE(sameFile(file("two/" + name), file("alone/" + name))) << c.run[1];
        }
    }
}

// Every failure: one line naming the problem, a non-zero status, and no file written or
// changed, not even a temporary one.
TEST_F(Render, EveryErrorIsOneLineAStatusAndNoFile) {
    auto none = [](const std::string&) {};
    const RenderFailure cases[] = {
        {"unknown option",
         none,
         {"--frobnicate", "--png", "x.png"},
         2,
         "Error: The following argument was not expected: --frobnicate (see --help)"},
        {"malformed size",
         none,
         {"--size", "640by480", "--png", "x.png"},
         2,
         "Error: --size \"640by480\" is not WIDTHxHEIGHT in pixels, such as 640x480"},
        {"malformed range",
         none,
         {"--animation", "0-10", "--png", "x.png"},
         2,
         "Error: --animation \"0-10\" is not FROM:TO or FROM:TO:STEP in whole numbers, such as "
         "0:200"},
        {"unknown control",
         none,
         {"--set", "Wings=3", "--png", "x.png"},
         2,
         "Error: --set: no control is named \"Wings\"; the controls are \"X Position\", ..."},
        {"missing pose file",
         none,
         {"--pose", "gone.pos", "--png", "x.png"},
         1,
         "Error: couldn't read position file gone.pos: No such file or directory"},
        {"malformed pose file",
         [](const std::string& folder) { writeFile(folder + "/bad.pos", "camera? no\n"); },
         {"--pose", "bad.pos", "--png", "x.png", "--ray", "x.ray"},
         1,
         "Error: bad.pos is not a position file ..."},
        {"a file where the folder should be",
         [](const std::string& folder) { writeFile(folder + "/plain", "keep"); },
         {"--bmp", "ok.bmp", "--png", "plain/x.png"},
         1,
         "Error: couldn't make the folder plain for plain/x.png: ..."},
        {"a folder where the file should be",
         [](const std::string& folder) { fs::create_directory(folder + "/taken.png"); },
         {"--png", "taken.png"},
         1,
         "Error: couldn't write taken.png: Is a directory"},
        {"a name that ends in a slash",
         none,
         {"--bmp", "ok.bmp", "--png", "nodir/"},
         2,
         "Error: --png \"nodir/\" names a folder, not a file"},
        {"a folder where the file should be, after another output's new folders",
         [](const std::string& folder) { fs::create_directory(folder + "/taken.png"); },
         {"--bmp", "new/deeper/x.bmp", "--png", "taken.png"},
         1,
         "Error: couldn't write taken.png: Is a directory"},
        {"one frame's name taken by a folder",
         [](const std::string& folder) { fs::create_directories(folder + "/f-0002.png"); },
         {"--animation", "0:4", "--png", "f.png"},
         1,
         "Error: couldn't write f-0002.png: Is a directory"},
        {"a folder the user may not write",
         [](const std::string& folder) {
             fs::create_directory(folder + "/locked");
             writeFile(folder + "/locked/x.png", "earlier");
             chmod(folder.c_str(), 0777);
             chmod((folder + "/locked").c_str(), 0755);
         },
         {"--png", "locked/x.png"},
         1,
         "Error: couldn't write locked/x.png: Permission denied",
         kUnprivileged},
        {"the disk full part-way",
         [](const std::string& folder) { writeFile(folder + "/big.bmp", "earlier"); },
         {"--size", "400x400", "--bmp", "big.bmp"},
         1,
         "Error: couldn't write big.bmp: File too large",
         {"prlimit", "--fsize=100000"}},
        {"the disk full part-way through a PNG file",
         [](const std::string& folder) { writeFile(folder + "/big.png", "earlier"); },
         {"--size", "400x400", "--png", "big.png"},
         1,
         "Error: couldn't write big.png: File too large",
         {"prlimit", "--fsize=10000"}},
        {"the disk full part-way through a ray file",
         none,
         {"--ray", "big.ray"},
         1,
         "Error: couldn't write big.ray: File too large",
         {"prlimit", "--fsize=20000"}},
        {"one file under two names",
         none,
         {"--png", "x.png", "--bmp", "./x.png"},
         1,
         "Error: --bmp ./x.png and --png x.png are the same file"},
        {"an output and a link to it",
         [](const std::string& folder) {
             writeFile(folder + "/x.png", "earlier");
             fs::create_symlink("x.png", folder + "/link.ray");
         },
         {"--png", "x.png", "--ray", "link.ray"},
         1,
         "Error: --png x.png and --ray link.ray are the same file"},
        {"two hard links of one file",
         [](const std::string& folder) {
             writeFile(folder + "/a.bmp", "earlier");
             fs::create_hard_link(folder + "/a.bmp", folder + "/b.png");
         },
         {"--bmp", "a.bmp", "--png", "b.png"},
         1,
         "Error: --bmp a.bmp and --png b.png are the same file"},
        {"frames under two names",
         none,
         {"--animation", "0:2", "--png", "f.png", "--ray", "new/../f.png"},
         1,
         "Error: --png f-0000.png and --ray new/../f-0000.png are the same file"},
    };
    for (const RenderFailure& c : cases)
        expectRenderFailure(c);
}

// A named pipe that a program reads, as `cat pipe > copy` does, gets the whole picture. The
// reader stops at the first end of its input, so the pipe is opened once, to write.
TEST_F(Render, WritesIntoANamedPipeAProgramReads) {
    renderSilently({"--png", "plain.png"});
    const std::string pipe = file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    LaunchOptions options;
    options.stdoutPath = file("copy.png");
    Process reader({"cat", pipe}, options);
    // cat is blocked opening the pipe until a writer comes.
    ASSERT_TRUE(waitUntil(
        [&] {
            std::ifstream in("/proc/" + std::to_string(reader.pid()) + "/syscall");
            long number = -1;
            return in >> number && (number == SYS_openat || number == SYS_open);
        },
        20));

    renderSilently({"--png", "pipe"});
    const std::optional<ExitStatus> status = reader.waitForExit(20);
    ASSERT_TRUE(status);
    EXPECT_TRUE(sameFile(file("copy.png"), file("plain.png")));
}

// Stopped part-way, a run finishes the frames it is writing and begins no other: every file
// left is whole, and no temporary file is. Ctrl-C goes to the renderer alone here (as kill
// sends it); a hang-up goes to it and its workers, as a terminal sends it when it is closed.
TEST_F(Render, InterruptedRunLeavesOnlyWholeFiles) {
    struct Stop {
        const char* jobs;
        int signal;
        bool wholeGroup;
    };
    for (const Stop& stop :
         {Stop{"1", SIGINT, false}, Stop{"3", SIGINT, false}, Stop{"3", SIGHUP, true}}) {
        const char* jobs = stop.jobs;
        SCOPED_TRACE(std::string("--jobs ") + jobs + ", signal " + std::to_string(stop.signal) +
                     (stop.wholeGroup ? " to the whole group" : ""));
        TempDir folder("orvane-render-stop");
        const std::vector<std::string> argv = rendererCommand(
            {"--animation", "0:200", "--quality", "high", "--png", "f.png", "--jobs", jobs},
            folder.path());
        LaunchOptions options;
        options.workDir = folder.path();
        options.stderrPath = folder.path("stderr");
        Process process(argv, options);
        ASSERT_TRUE(waitUntil([&] { return fs::exists(folder.path("f-0001.png")); }, 60));
        // The renderer runs under env, which execs it: the same process, which leads the
        // group of its own that the harness starts it in.
        if (stop.wholeGroup)
            killpg(process.pid(), stop.signal);
        else
            kill(process.pid(), stop.signal);
        const std::optional<ExitStatus> status = process.waitForExit(60);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited && status->code == 128 + stop.signal) << status->describe();
        const std::string err = readFile(folder.path("stderr"));
        EXPECT_EQ(err.rfind("Error: stopped by a signal after ", 0), 0u) << err;

        int frames = 0;
        for (const std::string& name : entriesUnder(folder.path())) {
            if (name == "stderr") continue;
            ASSERT_EQ(name.rfind("f-", 0), 0u) << "a file that is no frame: " << name;
            std::string error;
            EXPECT_TRUE(readPng(folder.path(name), error)) << name << ": " << error;
            ++frames;
        }
        EXPECT_GE(frames, 2);
        EXPECT_LT(frames, 201);
    }

    // Under nohup a hang-up is ignored, and the run goes on to its end.
    TempDir folder("orvane-render-nohup");
    const std::vector<std::string> argv = rendererCommand(
        {"--animation", "0:20", "--quality", "high", "--png", "f.png", "--jobs", "3"},
        folder.path(), {"nohup"});
    LaunchOptions options;
    options.workDir = folder.path();
    options.stderrPath = folder.path("stderr");
    Process process(argv, options);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(folder.path("f-0001.png")); }, 60));
    killpg(process.pid(), SIGHUP);
    const std::optional<ExitStatus> status = process.waitForExit(60);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe() << "\n"
                                                     << readFile(folder.path("stderr"));
    EXPECT_TRUE(fs::exists(folder.path("f-0020.png")));
}

// Mesa prints notices of its own on stderr when asked to (EGL_LOG_LEVEL), and warnings on
// machines where it falls back from a driver it cannot open. They are passed on as they
// are: they fail no run, and a run that does fail still says why in its own line.
TEST_F(Render, LibraryNoticesArePassedOnAndFailNoRun) {
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const std::string folder = std::string("jobs") + jobs;
        const RenderRun run = runRenderer({"--animation", "0:3", "--size", "32x24", "--png",
                                           folder + "/f.png", "--jobs", jobs, "--quiet"},
                                          work.path(), {}, {"EGL_LOG_LEVEL=debug"});
        EXPECT_TRUE(run.succeeded()) << run.describe();
        EXPECT_EQ(
            entriesUnder(file(folder)),
            (std::vector<std::string>{"f-0000.png", "f-0001.png", "f-0002.png", "f-0003.png"}));
        EXPECT_NE(run.err.find("libEGL debug: "), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
    }

    // No driver where Mesa looks for one: its warning first, then the renderer's own line.
    const RenderRun failed =
        runRenderer({"--png", "none.png"}, work.path(), {}, {"LIBGL_DRIVERS_PATH=/nonexistent"});
    EXPECT_TRUE(failed.status.exited && failed.status.code == 1) << failed.describe();
    EXPECT_NE(failed.err.find("\nError: no offscreen OpenGL context: "), std::string::npos)
        << failed.err;
    EXPECT_FALSE(fs::exists(file("none.png")));
}

// Progress on a terminal, rewritten in place; nothing with --quiet, and nothing when stderr
// is not a terminal (every other test here checks that stderr stays empty).
TEST_F(Render, ShowsProgressOnATerminalOnly) {
    auto onTerminal = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv = rendererCommand(args, work.path());
        std::vector<char*> pointers;
        for (std::string& arg : argv)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        int terminal = -1;
        const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
        if (child == 0) {
            if (chdir(work.path().c_str()) != 0) _exit(127);
            execvp(pointers[0], pointers.data());
            _exit(127);
        }
        std::string seen;
        char buffer[4096];
        for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
            seen.append(buffer, n);
        close(terminal);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
        return seen;
    };
    const std::string shown =
        onTerminal({"--animation", "0:11", "--size", "32x24", "--png", "t/f.png"});
    EXPECT_NE(shown.find("\r1/12 frames, "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r12/12 frames, "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" frames/s, "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" s left"), std::string::npos) << shown;
    EXPECT_EQ(shown.back(), '\n');
    EXPECT_EQ(onTerminal({"--animation", "0:11", "--size", "32x24", "--png", "q/f.png", "--quiet"}),
              "");
    EXPECT_EQ(onTerminal({"--size", "32x24", "--png", "single.png"}), ""); // one frame
}

// No X server within reach at all: a private network namespace (no abstract X socket, no
// TCP) and an empty /tmp/.X11-unix, with DISPLAY naming the test's own server. An X client
// fails there; the renderer draws the same picture as anywhere.
TEST_F(Render, DrawsWithNoXServerWithinReach) {
    XServer server;
    const std::string display = server.displayName();
    const std::vector<std::string> isolated = {
        "unshare", "--mount", "--net",
        "sh",      "-c",      "mount -t tmpfs none /tmp/.X11-unix && exec \"$@\"",
        "isolated"};

    std::vector<std::string> probe = isolated;
    for (const char* arg : {"xdpyinfo", "-display"})
        probe.push_back(arg);
    probe.push_back(display);
    const CommandResult reached = runCommand(probe, {}, 20);
    ASSERT_TRUE(reached.status.exited && reached.status.code != 0)
        << "an X client still reached " << display << ":\n"
        << reached.output;
    ASSERT_NE(reached.output.find("unable to open display"), std::string::npos) << reached.output;

    std::vector<std::string> wrapper = isolated;
    const RenderRun run = runRenderer({"--png", "alone.png", "--ray", "alone.ray"}, work.path(),
                                      wrapper, {"DISPLAY=" + display});
    ASSERT_TRUE(run.succeeded()) << run.describe();
    EXPECT_EQ(run.err, "");
    renderSilently({"--png", "here.png", "--ray", "here.ray"});
    EXPECT_TRUE(sameFile(file("alone.png"), file("here.png")));
    EXPECT_TRUE(sameFile(file("alone.ray"), file("here.ray")));
}

TEST_F(Render, HelpAndVersion) {
    const RenderRun help = render({"--help"});
    EXPECT_TRUE(help.succeeded()) << help.describe();
    EXPECT_EQ(help.out.rfind("NAME\n    orvane-render - ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("\nEXAMPLES\n"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const RenderRun version = render({"--version"});
    EXPECT_TRUE(version.succeeded()) << version.describe();
    EXPECT_EQ(version.out.rfind("orvane-render ", 0), 0u) << version.out;
    EXPECT_EQ(entriesUnder(work.path()), std::vector<std::string>{});

    // The manual page is made from this text: on a full disk it must not come out cut short
    // with the run reported a success.
    for (const char* option : {"--help", "--version"}) {
        std::vector<std::string> argv = {"sh", "-c", "exec \"$@\" > /dev/full", "full"};
        for (const std::string& arg : rendererCommand({option}, work.path()))
            argv.push_back(arg);
        const CommandResult full = runCommand(argv, {}, 20);
        EXPECT_TRUE(full.status.exited && full.status.code == 1)
            << option << ": " << full.status.describe();
        EXPECT_EQ(full.output,
                  "Error: couldn't write to the standard output: No space left on device\n")
            << option;
    }
}

} // namespace
