// `cpack -G DEB` from the build tree: a package that lintian finds no error in, that declares
// the package of every shared library its programs load, that dpkg would install here, and
// whose programs, unpacked, work.

#include "program/harness/Image.h"
#include "program/harness/Process.h"
#include "support/FileContents.h"
#include "support/Sanitizer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if !defined(ORVANE_BUILD_DIR) || !defined(ORVANE_CPACK)
#error "ORVANE_BUILD_DIR must name the build tree and ORVANE_CPACK the cpack of its cmake"
#endif

namespace {
namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The package names of a Depends field, alternatives included, without versions.
std::set<std::string> dependedOn(const std::string& field) {
    std::set<std::string> names;
    std::string name;
    bool inVersion = false;
    for (const char c : field + ",") {
        if (c == '(') inVersion = true;
        if (!inVersion &&
            (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.'))
            name += c;
        else if (!name.empty()) {
            names.insert(name);
            name.clear();
        }
        if (c == ')') inVersion = false;
    }
    return names;
}

// The Debian package that holds this file; with merged /usr, a library found in /lib may be
// registered under /usr/lib, or the other way round.
std::string packageOfFile(const std::string& path) {
    const std::string other = path.rfind("/usr/", 0) == 0 ? path.substr(4) : "/usr" + path;
    for (const std::string& candidate : {path, other}) {
        const CommandResult owner = runCommand({"dpkg", "-S", candidate}, {});
        if (owner.succeeded()) {
            const std::string first = linesOf(owner.output).at(0);
            return first.substr(0, first.find_first_of(":"));
        }
    }
    return "";
}

// The libraries a program names itself (not those its libraries bring), each with the file
// the dynamic linker loads for it here.
std::vector<std::pair<std::string, std::string>> neededLibraries(const std::string& program) {
    std::vector<std::string> sonames;
    for (const std::string& line : linesOf(runCommand({"objdump", "-p", program}, {}).output)) {
        std::istringstream words(line);
        std::string key, soname;
        if (words >> key >> soname && key == "NEEDED") sonames.push_back(soname);
    }
    std::vector<std::pair<std::string, std::string>> found;
    const std::vector<std::string> loaded = linesOf(runCommand({"ldd", program}, {}).output);
    for (const std::string& soname : sonames) {
        std::string path;
        for (const std::string& line : loaded) {
            std::istringstream words(line);
            std::string name, arrow, file;
            if (words >> name >> arrow >> file && name == soname && arrow == "=>") path = file;
        }
        found.emplace_back(soname, path);
    }
    return found;
}
} // namespace

TEST(DebianPackage, InstallsCleanlyWithItsLibrariesDeclared) {
    TempDir packages("orvane-deb");
    const CommandResult made =
        runCommand({ORVANE_CPACK, "-G", "DEB", "--config",
                    std::string(ORVANE_BUILD_DIR) + "/CPackConfig.cmake", "-B", packages.path()},
                   {}, 120);
    ASSERT_TRUE(made.succeeded()) << made.output;
    std::vector<fs::path> debs;
    for (const fs::directory_entry& entry : fs::directory_iterator(packages.path()))
        if (entry.path().extension() == ".deb") debs.push_back(entry.path());
    ASSERT_EQ(debs.size(), 1u) << made.output;
    const std::string deb = debs[0].string();
    EXPECT_EQ(debs[0].filename().string().rfind("orvane-modeler_", 0), 0u) << deb;

    // lintian finds nothing, its informational tags included (the package overrides the one
    // warning that only an upload to Debian's archive could answer): each line it prints is a
    // finding, but the note that it runs as root. The sanitizer build is not hardened (a
    // build for finding faults), which lintian notes for each program.
    const CommandResult lint =
        runCommand({"lintian", "--display-info", "--fail-on",
                    kSanitizerBuild ? "error,warning" : "error,warning,info", deb},
                   {}, 120);
    EXPECT_TRUE(lint.succeeded()) << lint.output;
    std::set<std::string> allowed = {"running with root privileges is not recommended!"};
    if (kSanitizerBuild)
        for (const char* tag : {"hardening-no-bindnow", "hardening-no-fortify-functions"})
            for (const char* program : {"orvane-modeler", "orvane-render"})
                allowed.insert(std::string("I: orvane-modeler: ") + tag + " [usr/bin/" + program +
                               "]");
    for (const std::string& line : linesOf(lint.output))
        EXPECT_TRUE(allowed.count(line)) << line << "\n" << lint.output;
    std::cout << lint.output;

    const CommandResult fields =
        runCommand({"dpkg-deb", "-f", deb, "Package", "Section", "Maintainer", "Depends"}, {});
    ASSERT_TRUE(fields.succeeded()) << fields.output;
    EXPECT_NE(fields.output.find("Package: orvane-modeler\n"), std::string::npos) << fields.output;
    EXPECT_NE(fields.output.find("Section: graphics\n"), std::string::npos) << fields.output;
    // The description names what the renderer writes, not only the modeler.
    const CommandResult description = runCommand({"dpkg-deb", "-f", deb, "Description"}, {});
    for (const char* output : {"PNG", "BMP", "ray-tracer", "glTF", "OBJ", "animated glTF scene",
                               "web page", "key poses"})
        EXPECT_NE(description.output.find(output), std::string::npos) << output << " in:\n"
                                                                      << description.output;
    const std::string depends = fields.output.substr(fields.output.find("Depends: ") + 9);
    const std::set<std::string> declared = dependedOn(depends);
    // The software renderer is loaded at run time, so no library search finds it.
    EXPECT_TRUE(declared.count("libgl1-mesa-dri")) << depends;

    // Unpacked, each program names libraries whose packages the package depends on, and the
    // renderer draws.
    TempDir root("orvane-deb-root");
    const CommandResult unpacked = runCommand({"dpkg-deb", "-x", deb, root.path()}, {});
    ASSERT_TRUE(unpacked.succeeded()) << unpacked.output;
    for (const char* program : {"usr/bin/orvane-modeler", "usr/bin/orvane-render"}) {
        const auto libraries = neededLibraries(root.path(program));
        for (const auto& [soname, path] : libraries) {
            const std::string package = packageOfFile(path);
            ASSERT_FALSE(package.empty()) << soname << " (" << path << ") is in no package";
            EXPECT_TRUE(declared.count(package))
                << program << " needs " << soname << " of " << package << "; Depends: " << depends;
        }
        EXPECT_GT(libraries.size(), 3u) << program;
    }
    for (const char* file :
         {"usr/share/doc/orvane-modeler/copyright",
          "usr/share/doc/orvane-modeler/changelog.Debian.gz",
          "usr/share/man/man1/orvane-modeler.1.gz", "usr/share/man/man1/orvane-render.1.gz",
          "usr/share/orvane-modeler/poses/dance.pos"})
        EXPECT_TRUE(fs::is_regular_file(root.path(file))) << file;
    // Built with the distribution's hardening (but the sanitizer build, as above). Control-flow
    // protection is not asked for: Debian 12's own start files (crt1.o) carry no CET marks, so no
    // program linked here has them, Debian's own included.
    for (const char* program : {"usr/bin/orvane-modeler", "usr/bin/orvane-render"}) {
        if (!kSanitizerBuild) {
            const CommandResult hardening =
                runCommand({"hardening-check", "--nocfprotection", root.path(program)}, {}, 60);
            EXPECT_TRUE(hardening.succeeded()) << hardening.output;
        }
        const CommandResult sections = runCommand({"readelf", "-S", "-W", root.path(program)}, {});
        EXPECT_EQ(sections.output.find(" .comment "), std::string::npos) << program;
    }
    TempDir work("orvane-deb-run");
    const CommandResult picture = runCommand({root.path("usr/bin/orvane-render"), "--pose",
                                              root.path("usr/share/orvane-modeler/poses/dance.pos"),
                                              "--size", "40x30", "--png", work.path("dance.png")},
                                             {});
    EXPECT_TRUE(picture.succeeded()) << picture.output;
    std::string error;
    EXPECT_TRUE(readPng(work.path("dance.png"), error)) << error;
    // The package's renderer has its web page.
    const CommandResult page = runCommand({root.path("usr/bin/orvane-render"), "--animation", "0:4",
                                           "--html", work.path("flap.html")},
                                          {});
    EXPECT_TRUE(page.succeeded()) << page.output;
    EXPECT_NE(readFile(work.path("flap.html")).find("three.js"), std::string::npos);

    // dpkg finds every dependency here and would install it (nothing is changed).
    const CommandResult dryRun = runCommand({"dpkg", "--dry-run", "-i", deb}, {}, 60);
    EXPECT_TRUE(dryRun.succeeded()) << dryRun.output;
}
