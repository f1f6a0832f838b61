// The commands of the README and of every document in docs/ run as written: every `sh` code
// block, in their order, in one fresh working folder with no display, on the programs and
// files that the README's Installing commands built from a clean copy and installed into
// ~/.local of a fresh home (the ReadmeInstalling test, this test's fixture), the installed
// programs first on the PATH, the documents read where the install put them. A block that
// fails fails the test with its place in the document and its output; none may write into
// the source tree. The few blocks that cannot run here are named in a table with the
// reason, and each must still be there.

#include "program/harness/Documents.h"
#include "program/harness/Process.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#ifndef ORVANE_BUILD_DIR
#error "ORVANE_BUILD_DIR must name the build tree"
#endif

namespace {
namespace fs = std::filesystem;

// The blocks that a shell runs: those fenced with ```sh.
std::vector<CodeBlock> shellBlocks(const std::vector<CodeBlock>& blocks) {
    std::vector<CodeBlock> shell;
    for (const CodeBlock& block : blocks)
        if (block.language == "sh") shell.push_back(block);
    return shell;
}

enum class Treatment {
    NotRun,     // named with the reason
    Installing, // run by the fixture, in a clean copy of the sources
    Validator,  // the validator the test set-up installed is linked where it would install it
    ArrayTasks, // a Slurm batch script: run as each task of its array would run it
};
struct Special {
    std::string document;
    std::string marker; // a text that only this block holds
    Treatment treatment;
    std::string reason;
};

// A developer's command, run in a clone of the sources rather than on an installed tree.
const char* const kFromAClone =
    "a developer's command in a clone of the sources, which scripts/test "
    "(CI's .ci/run) runs or whose test it runs";

const std::vector<Special> Specials = {
    {"README.md", "scripts/run", Treatment::NotRun,
     "builds the sources and starts the modeler; scripts/test is what runs this test"},
    {"README.md", "sudo apt-get install g++", Treatment::NotRun,
     "installs the build packages, which the machine that runs this test has; the "
     "ReadmeInstalling test checks that they are the ones the scripts install"},
    {"README.md", "cmake --install build --prefix ~/.local", Treatment::Installing,
     "run as written by the ReadmeInstalling test in a clean copy of the sources, installing "
     "into ~/.local of the home these commands run in"},
    {"README.md", "npm install --prefix ~/.local/lib/gltf-validator", Treatment::Validator,
     "the build tree's npm ci installed this version of the validator (package-lock.json); it "
     "is linked there rather than fetched again"},
    {"README.md", "cpack -G DEB", Treatment::NotRun,
     "installs into the system; the DebianPackage test makes the package and checks it"},
    {"docs/batch.md", "#SBATCH --array=0-3", Treatment::ArrayTasks,
     "no Slurm here: run as fly.sbatch by its four tasks, one after another"},
    {"docs/batch.md", "jobid=$(sbatch", Treatment::NotRun,
     "sbatch needs a Slurm cluster; the array script it submits runs as its tasks above"},
    {"docs/batch.md", "sbatch --cpus-per-task=4", Treatment::NotRun,
     "sbatch needs a Slurm cluster"},
    {"docs/batch.md", "slurmctld", Treatment::NotRun,
     "sets up Slurm as root: installs packages, writes /etc/slurm and starts daemons"},
    {"docs/scene.md", "f3d --camera-index=0 walk.glb", Treatment::NotRun,
     "opens f3d's window, which stays open for its user"},
    {"docs/web.md", "orvane-render --keys keys.txt --animation 0:48", Treatment::NotRun,
     "renders the keys a browser downloaded from the page; the WebPage test does it with the "
     "files its page saves"},
    {"docs/reliability.md", "scripts/fuzz 60", Treatment::NotRun, kFromAClone},
    {"docs/reliability.md", "scripts/fuzz 1800", Treatment::NotRun, kFromAClone},
    {"docs/reliability.md", "scripts/test\n", Treatment::NotRun, kFromAClone},
    {"docs/reliability.md", "-R EventStorm", Treatment::NotRun, kFromAClone},
    {"docs/reliability.md", "-R RenderStorm", Treatment::NotRun, kFromAClone},
    {"docs/reliability.md", "-R Memcheck", Treatment::NotRun, kFromAClone},
    {"docs/reliability.md", "-R MenuKeys", Treatment::NotRun, kFromAClone},
    {"docs/reliability.md", "UnusablePositionFiles", Treatment::NotRun, kFromAClone},
};

const Special* specialFor(const CodeBlock& block) {
    for (const Special& special : Specials)
        if (special.document == block.document &&
            block.text.find(special.marker) != std::string::npos)
            return &special;
    return nullptr;
}

std::string place(const CodeBlock& block) {
    return block.document + ":" + std::to_string(block.line);
}

class DocsCommands {
public:
    // `home` holds the README's install in ~/.local.
    explicit DocsCommands(const std::string& home) : home_(home) {}

    // Runs the text as a bash script (stopping at the first command that fails) in the
    // working folder, as a user of the documents would, with no display.
    CommandResult run(const std::string& text, const std::vector<std::string>& extraEnv = {},
                      double timeoutSeconds = 240) {
        const std::string script = scripts.path("block-" + std::to_string(++count_) + ".sh");
        std::ofstream(script) << text;
        const char* path = std::getenv("PATH");
        std::vector<std::string> env = {
            "HOME=" + home_, "PATH=" + home_ + "/.local/bin:" + (path ? path : "/usr/bin:/bin")};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        return runCommand(
            {"env", "-u", "DISPLAY", "-C", work.path(), "bash", "-e", "-o", "pipefail", script},
            env, timeoutSeconds);
    }

    TempDir work{"orvane-docs-work"};
    TempDir scripts{"orvane-docs-scripts"};

private:
    std::string home_;
    int count_ = 0;
};

// What git sees changed or new in the source tree (its ignored build trees aside).
std::string sourceTreeChanges() {
    const CommandResult status =
        runCommand({"git", "-C", fs::path(ORVANE_TESTS_DIR).parent_path().string(), "status",
                    "--porcelain", "--untracked-files=all"},
                   {}, 60);
    EXPECT_TRUE(status.succeeded()) << status.output;
    return status.output;
}

// Each frame's delay in hundredths of a second, as ImageMagick reads the GIF.
std::vector<int> gifDelays(const std::string& path) {
    const CommandResult shown = runCommand({"identify", "-format", "%T ", path}, {}, 60);
    std::vector<int> delays;
    std::istringstream in(shown.output);
    for (int delay; in >> delay;)
        delays.push_back(delay);
    return delays;
}

} // namespace

TEST(Docs, EveryShellCommandRunsAsWritten) {
    ASSERT_TRUE(fs::exists(readmeInstallingDone()))
        << "the README's install is not made: ReadmeInstalling.BuildsACleanCopyThatWritesTheWebPage"
           " makes it (ctest runs it first)";
    const std::string home = readmeInstallingFolder() + "/home";
    const std::string guide = home + "/.local/share/doc/orvane-modeler";
    std::vector<CodeBlock> blocks;
    for (const std::string& document : userDocuments(guide)) {
        const std::vector<CodeBlock> all = codeBlocks(document, readFile(guide + "/" + document));
        // A block of commands with no language would be left out here: each one says what
        // it holds.
        for (const CodeBlock& block : all) {
            EXPECT_FALSE(block.language.empty())
                << place(block) << ": a block without a language after its fence";
            for (const char* shell : {"bash", "shell", "console", "shell-session"})
                EXPECT_NE(block.language, shell) << place(block) << ": commands are fenced ```sh";
        }
        const std::vector<CodeBlock> found = shellBlocks(all);
        blocks.insert(blocks.end(), found.begin(), found.end());
    }
    for (const char* document : {"README.md", "docs/animation.md", "docs/batch.md", "docs/scene.md",
                                 "docs/reliability.md"})
        EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(),
                                [&](const CodeBlock& block) { return block.document == document; }))
            << document << " has no shell block";
    // Every entry of the table still names exactly one block.
    for (const Special& special : Specials) {
        int matches = 0;
        for (const CodeBlock& block : blocks)
            matches += specialFor(block) == &special;
        EXPECT_EQ(matches, 1) << special.document << ": the block with \"" << special.marker
                              << "\"";
    }

    const std::string changesBefore = sourceTreeChanges();
    DocsCommands docs(home);
    for (const CodeBlock& block : blocks) {
        const Special* special = specialFor(block);
        const Treatment treatment = special ? special->treatment : Treatment::NotRun;
        if (special) std::cout << place(block) << ": " << special->reason << "\n";
        if (special && treatment == Treatment::Validator) {
            const fs::path installed = home + "/.local/lib/gltf-validator/node_modules";
            fs::remove_all(installed);
            fs::create_directories(installed.parent_path());
            fs::create_directory_symlink(ORVANE_WEB_MODULES, installed);
            EXPECT_TRUE(fs::exists(installed / "gltf-validator/package.json"))
                << "the build tree has no validator (its configure installs it with npm ci)";
        } else if (special && treatment == Treatment::ArrayTasks) {
            std::ofstream(docs.work.path("fly.sbatch")) << block.text;
            for (int task = 0; task < 4; ++task) {
                const CommandResult result =
                    docs.run("bash fly.sbatch\n", {"SLURM_ARRAY_TASK_ID=" + std::to_string(task),
                                                   "SLURM_ARRAY_TASK_COUNT=4"});
                EXPECT_TRUE(result.succeeded()) << place(block) << ", task " << task << ":\n"
                                                << block.text << result.output;
            }
        } else if (!special) {
            const CommandResult result = docs.run(block.text);
            EXPECT_TRUE(result.succeeded()) << place(block) << ": " << result.status.describe()
                                            << (result.timedOut ? ", timed out" : "") << "\n"
                                            << block.text << "--- output:\n"
                                            << result.output;
        }
    }
    EXPECT_EQ(sourceTreeChanges(), changesBefore) << "the commands wrote into the source tree";

    // What the commands promise is there.
    for (const char* file : {"dance.png",
                             "dance.ray",
                             "wings.bmp",
                             "dance.glb",
                             "frames/fly-0000.png",
                             "frames/fly-0200.png",
                             "wings-up.png",
                             "flap-23.png",
                             "flap-70.png",
                             "fly.mp4",
                             "fly.gif",
                             "loop/flap-0099.png",
                             "flap.gif",
                             "flap-magick.gif",
                             "turn/turn-0024.png",
                             "walk/walk-0036.png",
                             "walk-hd/walk-0012.pos",
                             "walk-linear/walk-0018.png",
                             "walk.mp4",
                             "walk.gif",
                             "flap.glb",
                             "flap.html",
                             "dance-scene.glb",
                             "walk.glb",
                             "page.png"}) {
        std::error_code error;
        EXPECT_GT(fs::file_size(docs.work.path(file), error), 0u) << file << " was not written";
    }
    EXPECT_FALSE(fs::exists(docs.work.path("frames/fly-0201.png")));

    // The GIFs' delays are what batch.md says: ffmpeg's 3 and 2 hundredths by turns, 100
    // frames in about 2.5 s; ImageMagick's 2 hundredths for every frame.
    const std::vector<int> ffmpeg = gifDelays(docs.work.path("flap.gif"));
    ASSERT_EQ(ffmpeg.size(), 100u);
    int total = 0;
    for (const int delay : ffmpeg) {
        EXPECT_TRUE(delay == 2 || delay == 3) << delay;
        total += delay;
    }
    EXPECT_NEAR(total, 250, 2);
    EXPECT_EQ(gifDelays(docs.work.path("flap-magick.gif")), std::vector<int>(100, 2));
}
