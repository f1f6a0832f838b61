// `cmake --install` into a fresh prefix: both programs, their manual pages, the
// modeler's desktop entry and icons, the user's guide and the sample poses, each in its usual
// place, and nothing else.

#include "program/harness/Image.h"
#include "program/harness/Process.h"
#include "program/harness/Renderer.h"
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
    // Only a line that begins with the key and its "=" counts, so "Name" finds neither
    // "GenericName=" nor a translated "Name[de]=", and the first match wins. For "Name=Orvane
    // Modeler" the cut is at 4 + 1 = 5, which leaves "Orvane Modeler".
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    // A missing key and a key with nothing after its "=" look the same to the caller; both fail a
    // comparison with a non-empty value.
    return "";
}

// A path as the manual page writes it: every hyphen escaped.
std::string roffed(const std::string& text) {
    std::string out;
    // "share/doc/orvane-modeler/" becomes "share/doc/orvane\-modeler/"; nothing but the hyphen is
    // changed. The escape keeps it a plain hyphen in the shown page, so that an option copied from
    // there still works.
    for (const char c : text)
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}
} // namespace

// One install serves the whole test. An ASSERT stands where later lines need the result, such as a
// file they open or a value they dereference; an EXPECT lets the remaining checks run and report
// too.
TEST(Install, PutsEachFileInItsUsualPlace) {
    TempDir prefix("orvane-install");
    const CommandResult install = runCommand(
        {ORVANE_CMAKE, "--install", ORVANE_BUILD_DIR, "--prefix", prefix.path()}, {}, 60);
    ASSERT_TRUE(install.succeeded()) << install.output;

    const std::vector<std::string> expected = {
        "bin",
        "bin/orvane-modeler",
        "bin/orvane-render",
        "share",
        "share/applications",
        "share/applications/orvane-modeler.desktop",
        "share/doc",
        "share/doc/orvane-modeler",
        "share/doc/orvane-modeler/README.md",
        "share/doc/orvane-modeler/copyright",
        "share/doc/orvane-modeler/docs",
        "share/doc/orvane-modeler/docs/animation.md",
        "share/doc/orvane-modeler/docs/batch.md",
        "share/doc/orvane-modeler/docs/formats.md",
        "share/doc/orvane-modeler/docs/images",
        "share/doc/orvane-modeler/docs/images/animation-strip.png",
        "share/doc/orvane-modeler/docs/images/interpolation.png",
        "share/doc/orvane-modeler/docs/images/mesh-vs-frame.png",
        "share/doc/orvane-modeler/docs/images/scene-in-viewers.png",
        "share/doc/orvane-modeler/docs/images/style-flat.png",
        "share/doc/orvane-modeler/docs/images/style-normal.png",
        "share/doc/orvane-modeler/docs/images/style-wireframe.png",
        "share/doc/orvane-modeler/docs/images/walk-strip.png",
        "share/doc/orvane-modeler/docs/images/web-page-vs-frame.png",
        "share/doc/orvane-modeler/docs/performance.md",
        "share/doc/orvane-modeler/docs/reliability.md",
        "share/doc/orvane-modeler/docs/scene.md",
        "share/doc/orvane-modeler/examples",
        "share/doc/orvane-modeler/examples/walk",
        "share/doc/orvane-modeler/examples/walk/keys.txt",
        "share/doc/orvane-modeler/examples/walk/passing.pos",
        "share/doc/orvane-modeler/examples/walk/stride-left-again.pos",
        "share/doc/orvane-modeler/examples/walk/stride-left.pos",
        "share/doc/orvane-modeler/examples/walk/stride-right.pos",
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
        "share/man/man1/orvane-modeler.1.gz",
        "share/man/man1/orvane-render.1.gz",
        "share/orvane-modeler",
        "share/orvane-modeler/poses",
        "share/orvane-modeler/poses/dance.pos",
        "share/orvane-modeler/poses/fire.pos",
        "share/orvane-modeler/poses/resting.pos",
        "share/orvane-modeler/poses/wings-up.pos",
    };
    // Equality catches a stray file as well as a missing one. The test stops here on a difference,
    // since the checks below open files from this list.
    ASSERT_EQ(entriesUnder(prefix.path()), expected);

    for (const char* program : {"bin/orvane-modeler", "bin/orvane-render"}) {
        struct stat info;
        // If stat fails, info is never filled in, so the mode must not be looked at.
        ASSERT_EQ(stat(prefix.path(program).c_str(), &info), 0);
        // The mask keeps the execute bits of owner, group and others, and all three must be set:
        // mode 0755 gives 0111 and passes, 0744 gives 0100 and fails.
        EXPECT_EQ(info.st_mode & 0111, 0111u) << program << " is not executable";
    }
    // The installed renderer is a working one, and it is the version of the manual page.
    TempDir work("orvane-install-run");
    // This output is used again further down, for the manual page's version and for the licence.
    const CommandResult version = runCommand({prefix.path("bin/orvane-render"), "--version"}, {});
    ASSERT_TRUE(version.succeeded()) << version.output;
    // Pictures go to the second folder, so these runs are not asked to write among the installed
    // files.
    const CommandResult picture = runCommand(
        {prefix.path("bin/orvane-render"), "--size", "20x10", "--png", work.path("p.png")}, {});
    EXPECT_TRUE(picture.succeeded()) << picture.output;
    std::string error;
    EXPECT_TRUE(readPng(work.path("p.png"), error)) << error;
    // The installed example renders where it is, its keys' paths taken from its folder.
    const CommandResult walk = runCommand(
        {prefix.path("bin/orvane-render"), "--keys",
         prefix.path("share/doc/orvane-modeler/examples/walk/keys.txt"), "--size", "20x10",
         "--quality", "poor", "--animation", "10:14:4", "--png", work.path("w.png")},
        {});
    EXPECT_TRUE(walk.succeeded()) << walk.output;
    // Output files are numbered by picture, not by frame: 10:14:4 picks frames 10 and 14, written
    // as w-0000.png and w-0001.png. Reading the second shows that the run got to its last frame.
    EXPECT_TRUE(readPng(work.path("w-0001.png"), error)) << error;

    // With -dc gzip writes the page to its standard output and leaves the installed .gz as it is.
    const CommandResult unpacked =
        runCommand({"gzip", "-dc", prefix.path("share/man/man1/orvane-render.1.gz")}, {});
    ASSERT_TRUE(unpacked.succeeded()) << unpacked.output;
    const std::string& manual = unpacked.output;
    // rfind from position 0 can match only at the start, so this must be the page's first line.
    // Each doubled backslash here is a single one in the page.
    EXPECT_EQ(manual.rfind(".TH ORVANE\\-RENDER 1 \"\" \"", 0), 0u) << manual.substr(0, 80);
    // Only the first line is the version; with no newline, find gives npos and substr takes the
    // whole output. The quotes put round it in the search make it match a complete quoted
    // argument, not part of a longer version.
    std::string versionLine = version.output.substr(0, version.output.find('\n'));
    EXPECT_NE(manual.find("\"" + versionLine + "\""), std::string::npos) << versionLine;
    // The newlines on both sides make each heading a whole line, so "FILES" would not be satisfied
    // by a longer heading that begins with it.
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXAMPLES", "EXIT STATUS", "FILES"})
        EXPECT_NE(manual.find(std::string("\n.SH ") + section + "\n"), std::string::npos)
            << section;
    EXPECT_NE(manual.find("\n.SH NAME\norvane\\-render \\- "), std::string::npos)
        << "the NAME line that whatis reads";
    EXPECT_NE(manual.find("\n.TP\n\\fB\\-\\-animation FROM:TO[:STEP]\\fR\n"), std::string::npos);
    // It says where the guide and the poses are, which this install has put there.
    for (const char* folder : {"share/doc/orvane-modeler/", "share/orvane-modeler/poses/"}) {
        // The page names the folders relative to the prefix, so one string serves for both checks,
        // escaped for the page and plain for the disk.
        EXPECT_NE(manual.find("\n.TP\n\\fB" + roffed(folder) + "\\fR\n"), std::string::npos)
            << folder;
        EXPECT_TRUE(fs::is_directory(prefix.path(folder))) << folder;
    }

    // The licence, in the version, both manual pages and the copyright file, which Debian's
    // machine-readable format gives for the project and for what is built into the renderer.
    EXPECT_NE(version.output.find("MIT licence"), std::string::npos) << version.output;
    const CommandResult modelerPage =
        runCommand({"gzip", "-dc", prefix.path("share/man/man1/orvane-modeler.1.gz")}, {});
    for (const std::string& page : {manual, modelerPage.output}) {
        const std::string::size_type section = page.find("\n.SH COPYRIGHT\n");
        ASSERT_NE(section, std::string::npos) << page.substr(0, 80);
        // The search starts at the heading, so a mention of the licence earlier in the page does
        // not count.
        EXPECT_NE(page.find("MIT licence", section), std::string::npos) << page.substr(section);
    }
    const std::string copyright = readFile(prefix.path("share/doc/orvane-modeler/copyright"));
    EXPECT_EQ(
        copyright.rfind(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
        0u);
    // Expat is this format's name for the MIT licence. The first three strings say which licence
    // applies to what; the last two, with their one-space indent, are the start of the licence
    // texts those short names refer to.
    for (const char* stanza : {"Files: *\nCopyright: 2026 the Orvane Modeler developers\n"
                               "License: Expat\n",
                               "Copyright: 2010-2026 three.js authors\nLicense: Expat\n",
                               "License: BSD-3-clause\nComment: CLI11",
                               "\nLicense: Expat\n "
                               "Permission is hereby granted",
                               "\nLicense: BSD-3-clause\n Redistribution"})
        EXPECT_NE(copyright.find(stanza), std::string::npos) << stanza;

    // The guide and the poses are the sources' own files.
    for (const char* file : {"README.md", "docs/batch.md", "docs/images/style-normal.png"})
        EXPECT_TRUE(sameFile(prefix.path(std::string("share/doc/orvane-modeler/") + file),
                             std::string(ORVANE_TESTS_DIR) + "/../" + file))
            << file;
    // The poses are in data/poses in the sources but in share/orvane-modeler/poses once installed,
    // so the two paths are spelled out separately.
    EXPECT_TRUE(sameFile(prefix.path("share/orvane-modeler/poses/dance.pos"),
                         std::string(ORVANE_TESTS_DIR) + "/../data/poses/dance.pos"));

    // The desktop entry starts the installed modeler and names the installed icon.
    const std::string entry = readFile(prefix.path("share/applications/orvane-modeler.desktop"));
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(entryValue(entry, "Type"), "Application");
    EXPECT_EQ(entryValue(entry, "Name"), "Orvane Modeler");
    // Neither value has a folder: the desktop finds the program through PATH, and the icon by name
    // in the icon theme, which is why the sizes below must be in the hicolor folders.
    EXPECT_EQ(entryValue(entry, "Exec"), "orvane-modeler");
    EXPECT_EQ(entryValue(entry, "Icon"), "orvane-modeler");
    EXPECT_EQ(entryValue(entry, "Terminal"), "false");
    EXPECT_NE(entryValue(entry, "Categories").find("Graphics;"), std::string::npos);
    for (const int size : {48, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::optional<Image> icon =
            readPng(prefix.path("share/icons/hicolor/" + name + "/apps/orvane-modeler.png"), error);
        // Without a decoded image there is nothing to dereference in the checks below.
        ASSERT_TRUE(icon) << name << ": " << error;
        EXPECT_EQ(icon->width, size);
        EXPECT_EQ(icon->height, size);
        // More than a tenth of the pixels must be other than pure black: for the 48x48 icon, over
        // 230 of 2304.
        EXPECT_GT(icon->width * icon->height - icon->count(Rgb{0, 0, 0}), size * size / 10)
            << name << " shows almost nothing";
        // Drawn on a transparent background: the PNG's colour type (byte 25 of the file, in its
        // header) is 6, RGB with alpha.
        const std::string bytes =
            readFile(prefix.path("share/icons/hicolor/" + name + "/apps/orvane-modeler.png"));
        // Index 25 exists only in a file of at least 26 bytes.
        ASSERT_GT(bytes.size(), 25u);
        // The offset is 8 bytes of signature, 4 of chunk length, 4 of chunk type, 4 each of width
        // and height and 1 of bit depth: 25. The cast makes a failure print a number instead of a
        // character.
        EXPECT_EQ(int(bytes[25]), 6) << name << " has no alpha";
    }
}
