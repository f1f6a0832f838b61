// orvane-render stopped from outside: SIGTERM and SIGINT end every phase of a run (the
// frames, the fit's measuring, the scene, the page) soon, with the status the manual gives
// and every file as it was; kill -9 of the renderer ends its children with it.

#include "program/harness/Image.h"
#include "program/harness/Process.h"
#include "program/harness/Renderer.h"
#include "program/harness/Wait.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
const char* const kPose = "0.000000 0.000000 -20.000000 0.000000 0.000000 0.000000 0.000000\n"
                          "9 30.000000\n";
const std::string kMarker = "earlier\n";

// The renderer's children now, as the kernel lists them (the renderer runs under env, which
// execs it: the same process).
std::vector<pid_t> childrenOf(pid_t pid) {
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    std::vector<pid_t> children;
    for (pid_t child; list >> child;)
        children.push_back(child);
    return children;
}

// Gone, or a zombie that whoever adopted it has not reaped yet.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::string::size_type name = text.rfind(')');
    return name == std::string::npos || text.compare(name + 1, 3, " Z ") == 0 ||
           text.compare(name + 1, 3, " X ") == 0;
}

std::vector<std::string> temporariesIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : entriesUnder(folder))
        if (name.find(".orvane-") != std::string::npos) found.push_back(name);
    return found;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

// Each phase is stopped while its children work: the run ends within a second (the bound
// here is generous, for a loaded machine), says so in one line, and leaves the marker in
// the place of its output as it was, and no temporary.
TEST(RenderStop, EveryPhaseEndsSoonOnSIGTERMOrSIGINTAndLeavesEveryFileAsItWas) {
    struct Phase {
        const char* what;
        std::vector<std::string> args;
        std::string marker; // a file the run would write, holding kMarker
        int signal;
        std::string line;         // the start of the one line on stderr
        bool stuckReader = false; // the standard output a pipe whose reader does not read
    };
    const std::vector<std::string> longKeys = {"--key", "0=k.pos", "--key", "30000=k.pos"};
    auto keyed = [&](std::vector<std::string> args) {
        args.insert(args.begin(), longKeys.begin(), longKeys.end());
        return args;
    };
    const Phase phases[] = {
        {"the frames",
         {"--animation", "0:200", "--quality", "high", "--png", "f.png", "--jobs", "2"},
         "f-0200.png",
         SIGTERM,
         "Error: stopped by a signal after "},
        {"the fit",
         {"--animation", "0:200", "--quality", "high", "--fit", "--png", "f.png", "--jobs", "2"},
         "f-0000.png",
         SIGINT,
         "Error: stopped by a signal while fitting the camera"},
        {"the scene", keyed({"--gltf-scene", "s.glb"}), "s.glb", SIGINT,
         "Error: stopped by a signal while writing the scene"},
        {"the page", keyed({"--html", "p.html"}), "p.html", SIGTERM,
         "Error: stopped by a signal while writing the scene"},
        {"the standard output",
         {"--animation", "0:200", "--png", "-", "--ray", "r.ray"},
         "r-0200.ray",
         SIGTERM,
         "Error: stopped by a signal after ",
         true},
        {"the scene's standard output",
         {"--key", "0=k.pos", "--key", "2000=k.pos", "--gltf-scene", "-", "--html", "p.html"},
         "p.html",
         SIGINT,
         "Error: stopped by a signal while writing the scene",
         true},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(std::string(phase.what) + ", signal " + std::to_string(phase.signal));
        TempDir folder("orvane-render-stop-phase");
        writeFile(folder.path("k.pos"), kPose);
        writeFile(folder.path(phase.marker), kMarker);
        LaunchOptions options;
        options.workDir = folder.path();
        // Beside the folder, named after it: another run of this test (the other build's,
        // at the same time) has a folder and a file of its own.
        options.stderrPath =
            folder.path("../" + std::filesystem::path(folder.path()).filename().string() + ".err");
        // Held open for reading and writing, and never read: the renderer's writes fill it,
        // then wait.
        int reader = -1;
        if (phase.stuckReader) {
            options.stdoutPath = folder.path("out");
            ASSERT_EQ(mkfifo(options.stdoutPath.c_str(), 0600), 0);
            reader = open(options.stdoutPath.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        }
        Process process(rendererCommand(phase.args, folder.path()), options);
        ASSERT_TRUE(waitUntil([&] { return !childrenOf(process.pid()).empty(); }, 60));
        // Until the run waits on the full pipe: the renderer or its scene's writer in write.
        if (phase.stuckReader) {
            ASSERT_TRUE(waitUntil(
                [&] {
                    std::vector<pid_t> all = childrenOf(process.pid());
                    all.push_back(process.pid());
                    return std::any_of(all.begin(), all.end(), [](pid_t pid) {
                        std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
                        long number = -1;
                        return in >> number && number == SYS_write;
                    });
                },
                60));
        }
        const std::vector<pid_t> children = childrenOf(process.pid());
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(process.pid(), phase.signal), 0);
        const std::optional<ExitStatus> status = process.waitForExit(60);
        const double seconds = secondsSince(sent);
        ASSERT_TRUE(status);
        EXPECT_LT(seconds, 10.0) << "the run went on after the signal";
        EXPECT_TRUE(status->exited && status->code == 128 + phase.signal) << status->describe();
        const std::string err = readFile(options.stderrPath);
        std::remove(options.stderrPath.c_str());
        EXPECT_EQ(err.rfind(phase.line, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(sameBytes(readFile(folder.path(phase.marker)), kMarker));
        EXPECT_EQ(temporariesIn(folder.path()), std::vector<std::string>{});
        for (const pid_t child : children)
            EXPECT_TRUE(ended(child)) << "child " << child << " outlived the run";
        if (reader >= 0) close(reader);
    }
}

// The manual lists the statuses of a stopped run among its exit statuses.
TEST(RenderStop, TheManualListsTheStatusesOfAStoppedRun) {
    TempDir folder("orvane-render-statuses");
    const RenderRun help = runRenderer({"--help"}, folder.path());
    ASSERT_TRUE(help.succeeded()) << help.describe();
    const std::string::size_type statuses = help.out.find("\nEXIT STATUS\n");
    ASSERT_NE(statuses, std::string::npos);
    const std::string section = help.out.substr(statuses, help.out.find("\nFILES\n") - statuses);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM})
        EXPECT_NE(section.find(std::to_string(128 + signal)), std::string::npos) << signal;
    for (const char* status : {"\n    0\n", "\n    1\n", "\n    2\n"})
        EXPECT_NE(section.find(status), std::string::npos) << status;
}

// Killed outright, the renderer takes its workers with it: they write no frame more.
TEST(RenderStop, WorkersDieWithTheirParent) {
    TempDir folder("orvane-render-parent-killed");
    LaunchOptions options;
    options.workDir = folder.path();
    Process process(rendererCommand({"--animation", "0:200", "--quality", "high", "--png", "f.png",
                                     "--jobs", "3"},
                                    folder.path()),
                    options);
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(folder.path("f-0001.png")); }, 60));
    const std::vector<pid_t> workers = childrenOf(process.pid());
    ASSERT_EQ(workers.size(), 3u);
    ASSERT_EQ(kill(process.pid(), SIGKILL), 0);
    ASSERT_TRUE(process.waitForExit(20));
    for (const pid_t worker : workers)
        EXPECT_TRUE(waitUntil([&] { return ended(worker); }, 20))
            << "worker " << worker << " outlived its parent";
    // Nothing writes there any more.
    const std::vector<std::string> left = entriesUnder(folder.path());
    settle(1);
    EXPECT_EQ(entriesUnder(folder.path()), left);
    EXPECT_LT(left.size(), 150u);
}
