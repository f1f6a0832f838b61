// The README's Installing section followed to the letter, as a new user would: its build and
// install commands, as written, in a clean copy of the sources, installing into ~/.local of
// a fresh home; the installed renderer then writes the web page from an empty folder. The
// install is left for the documents' test, whose commands run on it (a ctest fixture).

#include "program/harness/Documents.h"
#include "program/harness/Process.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

const std::string kTop = fs::path(ORVANE_TESTS_DIR).parent_path().string();

// The README's one block that holds `marker`.
CodeBlock readmeBlock(const std::string& marker) {
    std::vector<CodeBlock> found;
    for (const CodeBlock& block : codeBlocks("README.md", readFile(kTop + "/README.md")))
        if (block.text.find(marker) != std::string::npos) found.push_back(block);
    EXPECT_EQ(found.size(), 1u) << "README.md blocks holding \"" << marker << "\"";
    return found.empty() ? CodeBlock{} : found[0];
}

// The packages an `apt-get install` command names, continued over lines ending in "\".
std::set<std::string> aptPackages(const std::string& command) {
    std::istringstream words(command);
    std::set<std::string> packages;
    bool named = false;
    for (std::string word; words >> word;) {
        if (named && word != "\\" && word[0] != '-') packages.insert(word);
        named = named || word == "install";
    }
    return packages;
}

std::set<std::string> linesOf(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.insert(line);
    return lines;
}

// The files of the sources: what git tracks and what it would (files not added yet), without
// the build trees it ignores; NUL-separated as git gives them.
std::vector<std::string> sourceFiles() {
    const CommandResult listed = runCommand(
        {"git", "-C", kTop, "ls-files", "-z", "--cached", "--others", "--exclude-standard"}, {},
        60);
    EXPECT_TRUE(listed.succeeded()) << listed.output;
    std::vector<std::string> files;
    std::istringstream in(listed.output);
    for (std::string file; std::getline(in, file, '\0');)
        if (fs::is_regular_file(kTop + "/" + file)) files.push_back(file); // not deleted ones
    return files;
}

// Everything below `folder` but its build tree.
std::vector<std::string> outsideTheBuild(const std::string& folder) {
    std::vector<std::string> entries;
    for (const std::string& entry : entriesUnder(folder))
        if (entry != "build" && entry.rfind("build/", 0) != 0) entries.push_back(entry);
    return entries;
}

// The end of a long output: a failed build's last lines say what failed.
std::string tail(const std::string& output) {
    return output.size() > 6000 ? "…" + output.substr(output.size() - 6000) : output;
}
} // namespace

// The packages to install are the ones the scripts install when they build, node and npm
// included: the configure needs them for the web page.
TEST(ReadmeInstalling, NamesThePackagesTheBuildNeeds) {
    const std::set<std::string> named = aptPackages(readmeBlock("sudo apt-get install g++").text);
    const CommandResult script = runCommand(
        {"bash", "-c",
         "source \"$1/scripts/setup.sh\" && printf '%s\\n' \"${ORVANE_BUILD_PACKAGES[@]}\"", "-",
         kTop},
        {});
    ASSERT_TRUE(script.succeeded()) << script.output;
    std::set<std::string> built = linesOf(script.output);
    built.insert("npm"); // asked for by the scripts only where no npm is on the PATH
    EXPECT_EQ(named, built);
    for (const char* package : {"nodejs", "npm", "libcli11-dev", "libtinygltf-dev"})
        EXPECT_TRUE(named.count(package)) << package;
}

TEST(ReadmeInstalling, BuildsACleanCopyThatWritesTheWebPage) {
    const fs::path folder = readmeInstallingFolder();
    fs::remove_all(folder);
    const fs::path source = folder / "source", home = folder / "home";
    fs::create_directories(source);
    fs::create_directories(home);
    for (const std::string& file : sourceFiles()) {
        fs::create_directories((source / file).parent_path());
        fs::copy_file(kTop + "/" + file, source / file);
    }
    const std::vector<std::string> copied = outsideTheBuild(source.string());
    ASSERT_TRUE(fs::exists(source / "package-lock.json"));

    // The build and install lines, run in the top folder of the copy as they stand.
    const CodeBlock installing = readmeBlock("cmake --install build --prefix ~/.local");
    const char* path = std::getenv("PATH");
    const std::vector<std::string> env = {"HOME=" + home.string(),
                                          "PATH=" + (home / ".local/bin").string() + ":" +
                                              (path ? path : "/usr/bin:/bin")};
    const CommandResult built = runCommand(
        {"env", "-C", source.string(), "bash", "-e", "-o", "pipefail", "-c", installing.text}, env,
        840);
    ASSERT_TRUE(built.succeeded())
        << "README.md:" << installing.line << ": " << built.status.describe()
        << (built.timedOut ? ", timed out" : "") << "\n"
        << installing.text << "--- output:\n"
        << tail(built.output);
    // The commands wrote their build tree and nothing else into the sources.
    EXPECT_EQ(outsideTheBuild(source.string()), copied);
    ASSERT_TRUE(fs::is_regular_file(home / ".local/bin/orvane-render"));
    // A release build, hardened (control-flow protection aside: see the package's test).
    for (const char* program : {"orvane-modeler", "orvane-render"}) {
        const CommandResult hardening = runCommand(
            {"hardening-check", "--nocfprotection", (home / ".local/bin" / program).string()}, {},
            60);
        EXPECT_TRUE(hardening.succeeded()) << hardening.output;
    }

    // The installed renderer, found on the PATH from an empty folder, writes the page, whose
    // script carries three.js's licence.
    TempDir work("orvane-readme-page");
    const CommandResult page =
        runCommand({"env", "-C", work.path(), "bash", "-e", "-c",
                    "orvane-render --animation 0:10 --html flap.html && orvane-render --version"},
                   env, 120);
    ASSERT_TRUE(page.succeeded()) << page.output;
    const std::string html = readFile(work.path("flap.html"));
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u) << html.substr(0, 80);
    for (const char* notice : {"three.js authors", "Permission is hereby granted"})
        EXPECT_NE(html.find(notice), std::string::npos) << notice;
    EXPECT_NE(page.output.find("MIT licence"), std::string::npos) << page.output;
    EXPECT_EQ(namesIn(work.path()), std::vector<std::string>{"flap.html"});

    ASSERT_TRUE(writeFile(readmeInstallingDone(), "")) << readmeInstallingDone();
}

namespace {
// A folder for the PATH with every program of /usr/bin and /bin but node and npm: a machine
// where they are not installed, as far as a configure that looks on the PATH can tell.
std::string pathWithoutNode(const TempDir& folder) {
    for (const char* system : {"/usr/bin", "/bin"})
        for (const auto& entry : fs::directory_iterator(system)) {
            const std::string name = entry.path().filename().string();
            if (name == "node" || name == "nodejs" || name == "npm" || name == "npx") continue;
            std::error_code exists; // /bin is /usr/bin on a merged system: the first one stays
            fs::create_symlink(entry.path(), folder.path(name), exists);
        }
    return folder.path();
}
} // namespace

// Without node and npm the configure stops with one line that says what to install and how
// to build without the page; with that switch the build goes on, and its renderer refuses
// --html with one line and writes nothing.
TEST(WebPageBuild, WithoutNpmTheConfigureSaysWhatToInstallAndTheSwitchBuildsWithoutThePage) {
    TempDir bin("orvane-no-node"), tree("orvane-no-node-build");
    const std::vector<std::string> env = {"PATH=" + pathWithoutNode(bin)};
    const std::string configure =
        "'" + std::string(ORVANE_CMAKE) + "' -S '" + kTop + "' -B '" + tree.path() +
        "' -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DORVANE_BENCHMARKS=OFF";
    // Only the standard error stream: the line a user sees among cmake's own.
    const CommandResult refused =
        runCommand({"/bin/sh", "-c", configure + " 2>&1 >/dev/null"}, env, 120);
    EXPECT_TRUE(refused.status.exited && refused.status.code != 0) << refused.output;
    const std::string line = " orvane-render's web page needs node and npm: install the Debian "
                             "packages nodejs and npm, or configure with -DORVANE_WEB_PAGE=OFF "
                             "to build without the page\n";
    // One line of text between cmake's heading and its call stack, indented as cmake does.
    EXPECT_NE(refused.output.find("(message):\n  " + line + "Call Stack"), std::string::npos)
        << refused.output;
    EXPECT_FALSE(fs::exists(tree.path("build.ninja")));

    const CommandResult configured =
        runCommand({"/bin/sh", "-c", configure + " -DORVANE_WEB_PAGE=OFF"}, env, 120);
    ASSERT_TRUE(configured.succeeded()) << configured.output;
    EXPECT_NE(configured.output.find("Built without the web page (-DORVANE_WEB_PAGE=OFF)"),
              std::string::npos)
        << configured.output;
    EXPECT_FALSE(fs::exists(tree.path("npm"))) << "npm was run";
    const CommandResult build = runCommand(
        {ORVANE_CMAKE, "--build", tree.path(), "--target", "orvane-render", "--", "-j2"}, env, 240);
    ASSERT_TRUE(build.succeeded()) << tail(build.output);

    TempDir work("orvane-no-node-run");
    const CommandResult run =
        runCommand({"env", "-C", work.path(), tree.path("orvane-render"), "--animation", "0:10",
                    "--gltf-scene", "s.glb", "--html", "p.html"},
                   {"PATH=/usr/bin:/bin", "HOME=" + work.path()}, 60);
    EXPECT_TRUE(run.status.exited && run.status.code == 2) << run.output;
    EXPECT_EQ(run.output, "Error: --html needs the web page's viewer, which this build was made "
                          "without (it was configured with -DORVANE_WEB_PAGE=OFF)\n");
    EXPECT_TRUE(fs::is_empty(work.path()));
}
