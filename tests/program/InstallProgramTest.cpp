// `cmake --install` into a fresh prefix: both programs, the renderer's manual page, and the
// modeler's desktop entry and icons, each in its usual place, and nothing else.

#include "program/harness/Image.h"
#include "program/harness/Process.h"
#include "program/harness/Renderer.h"
#include "program/harness/Scene.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#ifndef ORVANE_BUILD_DIR
#error "ORVANE_BUILD_DIR must name the build tree and ORVANE_CMAKE the cmake that made it"
#endif

namespace {
namespace fs = std::filesystem;

// The value of a key in the desktop entry's one group.
std::string entryValue(const std::string& entry, const std::string& key) {
    std::istringstream in(entry);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}
} // namespace

TEST(Install, PutsEachFileInItsUsualPlace) {
    TempDir prefix("orvane-install");
    const CommandResult install = runCommand(
        {ORVANE_CMAKE, "--install", ORVANE_BUILD_DIR, "--prefix", prefix.path()}, {}, 60);
    ASSERT_TRUE(install.status.exited && install.status.code == 0) << install.output;

    const std::vector<std::string> expected = {
        "bin",
        "bin/orvane-modeler",
        "bin/orvane-render",
        "share",
        "share/applications",
        "share/applications/orvane-modeler.desktop",
        "share/icons",
        "share/icons/hicolor",
        "share/icons/hicolor/128x128",
        "share/icons/hicolor/128x128/apps",
        "share/icons/hicolor/128x128/apps/orvane-modeler.png",
        "share/icons/hicolor/256x256",
        "share/icons/hicolor/256x256/apps",
        "share/icons/hicolor/256x256/apps/orvane-modeler.png",
        "share/icons/hicolor/48x48",
        "share/icons/hicolor/48x48/apps",
        "share/icons/hicolor/48x48/apps/orvane-modeler.png",
        "share/man",
        "share/man/man1",
        "share/man/man1/orvane-render.1",
        "share/orvane-modeler",
        "share/orvane-modeler/examples",
        "share/orvane-modeler/examples/walk",
        "share/orvane-modeler/examples/walk/keys.txt",
        "share/orvane-modeler/examples/walk/passing.pos",
        "share/orvane-modeler/examples/walk/stride-left-again.pos",
        "share/orvane-modeler/examples/walk/stride-left.pos",
        "share/orvane-modeler/examples/walk/stride-right.pos",
    };
    ASSERT_EQ(entriesUnder(prefix.path()), expected);

    for (const char* program : {"bin/orvane-modeler", "bin/orvane-render"}) {
        struct stat info;
        ASSERT_EQ(stat(prefix.path(program).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0111, 0111u) << program << " is not executable";
    }
    // The installed renderer is a working one, and it is the version of the manual page.
    TempDir work("orvane-install-run");
    const CommandResult version = runCommand({prefix.path("bin/orvane-render"), "--version"}, {});
    ASSERT_TRUE(version.status.exited && version.status.code == 0) << version.output;
    const CommandResult picture = runCommand(
        {prefix.path("bin/orvane-render"), "--size", "20x10", "--png", work.path("p.png")}, {});
    EXPECT_TRUE(picture.status.exited && picture.status.code == 0) << picture.output;
    std::string error;
    EXPECT_TRUE(readPng(work.path("p.png"), error)) << error;
    // The installed example renders where it is, its keys' paths taken from its folder.
    const CommandResult walk =
        runCommand({prefix.path("bin/orvane-render"), "--keys",
                    prefix.path("share/orvane-modeler/examples/walk/keys.txt"), "--size", "20x10",
                    "--quality", "poor", "--animation", "10:14:4", "--png", work.path("w.png")},
                   {});
    EXPECT_TRUE(walk.status.exited && walk.status.code == 0) << walk.output;
    EXPECT_TRUE(readPng(work.path("w-0001.png"), error)) << error;

    const std::string manual = readFile(prefix.path("share/man/man1/orvane-render.1"));
    EXPECT_EQ(manual.rfind(".TH ORVANE\\-RENDER 1 \"\" \"", 0), 0u) << manual.substr(0, 80);
    std::string versionLine = version.output.substr(0, version.output.find('\n'));
    EXPECT_NE(manual.find("\"" + versionLine + "\""), std::string::npos) << versionLine;
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXAMPLES", "EXIT STATUS"})
        EXPECT_NE(manual.find(std::string("\n.SH ") + section + "\n"), std::string::npos)
            << section;
    EXPECT_NE(manual.find("\n.SH NAME\norvane\\-render \\- "), std::string::npos)
        << "the NAME line that whatis reads";
    EXPECT_NE(manual.find("\n.TP\n\\fB\\-\\-animation FROM:TO[:STEP]\\fR\n"), std::string::npos);

    // The desktop entry starts the installed modeler and names the installed icon.
    const std::string entry = readFile(prefix.path("share/applications/orvane-modeler.desktop"));
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(entryValue(entry, "Type"), "Application");
    EXPECT_EQ(entryValue(entry, "Name"), "Orvane Modeler");
    EXPECT_EQ(entryValue(entry, "Exec"), "orvane-modeler");
    EXPECT_EQ(entryValue(entry, "Icon"), "orvane-modeler");
    EXPECT_EQ(entryValue(entry, "Terminal"), "false");
    EXPECT_NE(entryValue(entry, "Categories").find("Graphics;"), std::string::npos);
    for (const int size : {48, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::optional<Image> icon =
            readPng(prefix.path("share/icons/hicolor/" + name + "/apps/orvane-modeler.png"), error);
        ASSERT_TRUE(icon) << name << ": " << error;
        EXPECT_EQ(icon->width, size);
        EXPECT_EQ(icon->height, size);
        EXPECT_GT(icon->width * icon->height - icon->count(Rgb{0, 0, 0}), size * size / 10)
            << name << " shows almost nothing";
    }
}
