// The keys file, read by the run before anything else: its keys join those of --key, and a
// file that cannot be read or understood is one line naming it.

#include "render/run/RunKeys.h"

#include "render/options/RenderOptions.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The outcome of one call of readKeysFileOfRun, with the keys as they stand in the options
// afterwards.
struct Read {
    bool ok;
    std::vector<KeySource> keys;
    std::string err;
};

// Fills in only the two options that matter here, the keys file's path and the keys already given
// by --key. The call changes options in place, so the keys are copied out after it.
Read readKeys(const std::string& keysPath, const std::vector<KeySource>& given) {
    RenderOptions options;
    options.keysPath = keysPath;
    options.keys = given;
    testing::internal::CaptureStderr();
    Read read;
    read.ok = readKeysFileOfRun(options);
    read.err = testing::internal::GetCapturedStderr();
    read.keys = options.keys;
    return read;
}
} // namespace

TEST(RunKeys, TheFilesKeysFollowThoseOfTheCommandLine) {
    TempDir folder("orvane-run-keys");
    writeFile(folder.path("keys.txt"), "# two\n0 a.pos\n8 b.pos\n");
    // Frame 4 lies between the file's 0 and 8, so the checks below would notice a sort by frame:
    // the order expected is 4, 0, 8.
    const Read read = readKeys(folder.path("keys.txt"), {{4, "c.pos", "--key 4=c.pos"}});
    ASSERT_TRUE(read.ok) << read.err;
    EXPECT_EQ(read.err, "");
    ASSERT_EQ(read.keys.size(), 3u);
    EXPECT_EQ(read.keys[0].origin, "--key 4=c.pos");
    // Paths from the file are resolved against its folder, here the temporary one.
    EXPECT_EQ(read.keys[1].path, folder.path("a.pos"));
    EXPECT_EQ(read.keys[2].frame, 8);

    // Without --keys there is nothing to read.
    const Read none = readKeys("", {{4, "c.pos", "--key 4=c.pos"}});
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.keys.size(), 1u);
}

TEST(RunKeys, AFileNotUnderstoodIsOneLineNamingIt) {
    TempDir folder("orvane-run-keys-bad");
    writeFile(folder.path("empty.txt"), "# nothing yet\n");
    writeFile(folder.path("clash.txt"), "4 a.pos\n");
    struct Case {
        std::string path;
        // Only the clash needs a key from the command line; the other cases fail on the file
        // alone.
        std::vector<KeySource> given;
        std::string line;
    };
    const Case cases[] = {
        {"/nonexistent/keys.txt",
         {},
         "Error: couldn't read keys file /nonexistent/keys.txt: No such file or directory"},
        {"/dev/null", {}, "Error: couldn't read keys file /dev/null: it is a device, not a file"},
        {folder.path("empty.txt"),
         {},
         "Error: --keys " + folder.path("empty.txt") + " holds no key"},
        {folder.path("clash.txt"),
         {{4, "c.pos", "--key 4=c.pos"}},
         "Error: " + folder.path("clash.txt") +
             ":1: a second key on frame 4 (the first is --key 4=c.pos)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Read read = readKeys(c.path, c.given);
        EXPECT_FALSE(read.ok);
        // Compares all of stderr, so each failure must print exactly one line.
        EXPECT_EQ(read.err, c.line + "\n");
    }
}
