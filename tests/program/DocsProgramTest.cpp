// The commands of the README, docs/batch.md and docs/animation.md run as written: every `sh`
// code block of the three documents, in their order, after `cmake --install` into ~/.local of
// a fresh home, in one fresh working folder with no display, the installed programs first on
// the PATH. A block that fails fails the test with its place in the document and its output.
// The few blocks that cannot run here are named in a table with the reason, and each must
// still be there.

#include "program/harness/Process.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef ORVANE_BUILD_DIR
#error "ORVANE_BUILD_DIR must name the build tree"
#endif

namespace {
namespace fs = std::filesystem;

struct CodeBlock {
    std::string document;
    int line = 0; // of the opening fence, counted from 1
    std::string text;
};

// The blocks fenced with ```sh, in the order of the document.
std::vector<CodeBlock> shellBlocks(const std::string& document) {
    std::istringstream in(readFile(std::string(ORVANE_TESTS_DIR) + "/../" + document));
    std::vector<CodeBlock> blocks;
    bool inShell = false, inOther = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (inShell || inOther) {
            if (line == "```") {
                inShell = inOther = false;
            } else if (inShell) {
                blocks.back().text += line + "\n";
            }
        } else if (line == "```sh") {
            inShell = true;
            blocks.push_back({document, number, ""});
        } else if (line.rfind("```", 0) == 0) {
            inOther = true;
        }
    }
    return blocks;
}

enum class Treatment {
    NotRun,     // named with the reason
    Install,    // its `cmake --install` line runs first, before every block
    Validator,  // the validator the test set-up installed is linked where it would install it
    ArrayTasks, // a Slurm batch script: run as each task of its array would run it
};
struct Special {
    std::string document;
    std::string marker; // a text that only this block holds
    Treatment treatment;
    std::string reason;
};

const std::vector<Special> Specials = {
    {"README.md", "scripts/run", Treatment::NotRun,
     "builds the sources and starts the modeler; scripts/test is what runs this test"},
    {"README.md", "sudo apt-get install g++", Treatment::NotRun,
     "installs the build packages, which the machine that built this tree has"},
    {"README.md", "cmake --install build --prefix ~/.local", Treatment::Install,
     "its install line runs first, into the fresh home, from this build tree (the build lines "
     "made a tree like it)"},
    {"README.md", "npm install --prefix ~/.local/lib/gltf-validator", Treatment::Validator,
     "the test set-up installed this version of the validator into the build tree; it is "
     "linked there rather than fetched again"},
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
    DocsCommands() {
        fs::create_directories(home.path(".local/lib"));
        // The build lines of the README write `build`: here, this build tree.
        fs::create_directory_symlink(ORVANE_BUILD_DIR, work.path("build"));
        // animation.md's commands run from the top of the source tree, on its data/walk.
        fs::create_directory_symlink(fs::path(ORVANE_TESTS_DIR).parent_path() / "data",
                                     work.path("data"));
    }

    // Runs the text as a bash script (stopping at the first command that fails) in the
    // working folder, as a user of the documents would, with no display.
    CommandResult run(const std::string& text, const std::vector<std::string>& extraEnv = {},
                      double timeoutSeconds = 240) {
        const std::string script = scripts.path("block-" + std::to_string(++count_) + ".sh");
        std::ofstream(script) << text;
        const char* path = std::getenv("PATH");
        std::vector<std::string> env = {"HOME=" + home.path(), "PATH=" + home.path(".local/bin") +
                                                                   ":" +
                                                                   (path ? path : "/usr/bin:/bin")};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        return runCommand(
            {"env", "-u", "DISPLAY", "-C", work.path(), "bash", "-e", "-o", "pipefail", script},
            env, timeoutSeconds);
    }

    TempDir home{"orvane-docs-home"};
    TempDir work{"orvane-docs-work"};
    TempDir scripts{"orvane-docs-scripts"};

private:
    int count_ = 0;
};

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
    std::vector<CodeBlock> blocks;
    for (const char* document : {"README.md", "docs/batch.md", "docs/animation.md"}) {
        const std::vector<CodeBlock> found = shellBlocks(document);
        ASSERT_FALSE(found.empty()) << document;
        blocks.insert(blocks.end(), found.begin(), found.end());
    }
    // Every entry of the table still names exactly one block.
    for (const Special& special : Specials) {
        int matches = 0;
        for (const CodeBlock& block : blocks)
            matches += specialFor(block) == &special;
        EXPECT_EQ(matches, 1) << special.document << ": the block with \"" << special.marker
                              << "\"";
    }

    DocsCommands docs;
    for (const CodeBlock& block : blocks) {
        const Special* special = specialFor(block);
        if (!special || special->treatment != Treatment::Install) continue;
        std::istringstream lines(block.text);
        std::string install;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("cmake --install ", 0) == 0) install = line;
        ASSERT_FALSE(install.empty()) << place(block);
        const CommandResult result = docs.run(install + "\n");
        ASSERT_TRUE(result.succeeded()) << place(block) << ": " << install << "\n" << result.output;
        ASSERT_TRUE(fs::exists(docs.home.path(".local/bin/orvane-render")));
    }

    for (const CodeBlock& block : blocks) {
        const Special* special = specialFor(block);
        const Treatment treatment = special ? special->treatment : Treatment::NotRun;
        if (special) std::cout << place(block) << ": " << special->reason << "\n";
        if (special && treatment == Treatment::Validator) {
            fs::create_directory_symlink(fs::path(ORVANE_BUILD_DIR) / "tools" / "gltf-validator",
                                         docs.home.path(".local/lib/gltf-validator"));
            EXPECT_TRUE(fs::exists(docs.home.path(
                ".local/lib/gltf-validator/node_modules/gltf-validator/package.json")))
                << "the build tree has no validator (scripts/setup.sh installs it)";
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
                             "walk.gif"}) {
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
