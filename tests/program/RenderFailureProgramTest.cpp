// orvane-render failing as a careful program fails: a frame's files all written or none, an
// input never overwritten, one line for each problem whatever the names hold, a worker's
// death noticed at once and cleaned up after, memory checked before a picture is begun,
// and the standard output holding the files alone.

#include "program/harness/Files.h"
#include "program/harness/Image.h"
#include "program/harness/Renderer.h"
#include "program/harness/Wait.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

void earlier(const std::string& path) {
    writeFile(path, "earlier");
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
} // namespace
