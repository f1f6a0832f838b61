// The keys a command line names: --key's FRAME=FILE and the lines of a keys file, and the
// one line that each malformed key gets, naming it.

#include "render/keys/KeyPoses.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// What one parse gave: its verdict, the keys it filled in and everything it wrote to stderr. The
// tests compare the whole of err, so an extra line of output fails them just as a missing one
// does.
struct Parsed {
    bool ok;
    std::vector<KeySource> keys;
    std::string err;
};

// Parses text as if it were the contents of keysPath. Nothing is read from disk: the path serves
// only to resolve the position files' paths and to name the source in messages and origins.
Parsed parseText(const std::string& text, const std::string& keysPath) {
    Parsed parsed;
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    // The && keeps a malformed text to one error: the search for a frame used twice runs only once
    // every line has parsed. Both calls sit inside the capture, so err holds the message of
    // whichever one failed.
    parsed.ok = parseKeys(in, keysPath, parsed.keys) && distinctKeyFrames(parsed.keys);
    parsed.err = testing::internal::GetCapturedStderr();
    return parsed;
}
} // namespace

TEST(KeyPoses, KeysFileLines) {
    const Parsed parsed = parseText("# a walk, four keys\n"
                                    "0 a.pos\n"
                                    "\n"
                                    "   \t\n"
                                    "  # indented comment\n"
                                    "10\tposes/b.pos\r\n"
                                    "25   with space.pos  \n"
                                    "40 /abs/d.pos\n"
                                    "007 ../e.pos",
                                    "walk/keys.txt");
    ASSERT_TRUE(parsed.ok) << parsed.err;
    EXPECT_EQ(parsed.err, "");
    // Stops the test here on a wrong count, since the loop below indexes keys by the length of
    // expected.
    ASSERT_EQ(parsed.keys.size(), 5u);
    // The keys stay in the order of the file, so frame 7, written 007, comes after 40. Relative
    // paths get the folder of the keys file in front, with ".." left as written, and an absolute
    // path is untouched.
    const std::vector<std::pair<int, std::string>> expected = {{0, "walk/a.pos"},
                                                               {10, "walk/poses/b.pos"},
                                                               {25, "walk/with space.pos"},
                                                               {40, "/abs/d.pos"},
                                                               {7, "walk/../e.pos"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(parsed.keys[i].frame, expected[i].first);
        EXPECT_EQ(parsed.keys[i].path, expected[i].second);
    }
    EXPECT_EQ(parsed.keys[0].origin, "walk/keys.txt:2");
    EXPECT_EQ(parsed.keys[1].origin, "walk/keys.txt:6");
    // A keys file in the working folder: its paths as they are.
    const Parsed here = parseText("3 a.pos\n", "keys.txt");
    ASSERT_TRUE(here.ok);
    EXPECT_EQ(here.keys.at(0).path, "a.pos");
}

TEST(KeyPoses, BadKeysGetOneLineNamingTheKey) {
    struct Case {
        std::string text; // of walk/keys.txt
        std::string line;
    };
    // Frames are compared as numbers, not as text, so 00 clashes with 0. The eleven digits of
    // 99999999999 don't fit a 32-bit int and are reported as no whole number, unlike the
    // 2000000000 of the next test, which fits and is told it is beyond the limit.
    const Case cases[] = {
        {"0 a.pos\n-5 b.pos\n",
         "Error: walk/keys.txt:2: the frame -5 is negative: frames count from 0"},
        {"2.5 a.pos\n",
         "Error: walk/keys.txt:1: the frame \"2.5\" is not a whole number of 0 or more"},
        {"1e2 a.pos\n",
         "Error: walk/keys.txt:1: the frame \"1e2\" is not a whole number of 0 or more"},
        {"+3 a.pos\n",
         "Error: walk/keys.txt:1: the frame \"+3\" is not a whole number of 0 or more"},
        {"a.pos 3\n",
         "Error: walk/keys.txt:1: the frame \"a.pos\" is not a whole number of 0 or more"},
        {"99999999999 a.pos\n",
         "Error: walk/keys.txt:1: the frame \"99999999999\" is not a whole number of 0 or more"},
        {"\n\n12\n", "Error: walk/keys.txt:3: no position file after the frame 12"},
        {"12   \r\n", "Error: walk/keys.txt:1: no position file after the frame 12"},
        {"0 a.pos\n5 b.pos\n# c\n5 c.pos\n",
         "Error: walk/keys.txt:4: a second key on frame 5 (the first is walk/keys.txt:2)"},
        {"0 a.pos\n00 b.pos\n",
         "Error: walk/keys.txt:2: a second key on frame 0 (the first is walk/keys.txt:1)"},
        // A NUL would end the name where the system reads it: k0.pos would be read instead.
        {std::string("0 a.pos\n1 k0.pos\0junk\n", 22),
         "Error: walk/keys.txt:2:9: a NUL byte, which no file name can hold"},
        {std::string("\0 a.pos\n", 8),
         "Error: walk/keys.txt:1:1: a NUL byte, which no file name can hold"},
        // A line of megabytes is shown by its start and its end.
        {std::string(1 << 20, '9') + " a.pos\n",
         "Error: walk/keys.txt:1: the frame \"" + std::string(189, '9') + "..." +
             std::string(164, '9') + "\" is not a whole number of 0 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed parsed = parseText(c.text, "walk/keys.txt");
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.err, c.line + "\n");
    }
}

TEST(KeyPoses, KeyOptions) {
    struct Case {
        std::string text;
        bool ok;
        std::string line; // stderr, without its end of line; or the path when ok
    };
    // The limit itself is a valid frame: 1000000 is accepted. An option with no "=" and one with
    // nothing after it get different messages.
    const Case cases[] = {
        {"10=walk/b.pos", true, "walk/b.pos"},
        {"0=a=b.pos", true, "a=b.pos"}, // the first "=" ends the frame
        {"10", false, "Error: --key 10: not FRAME=FILE.pos, such as 10=walk/b.pos"},
        {"10=", false, "Error: --key 10=: no position file after the \"=\""},
        {"=a.pos", false,
         "Error: --key =a.pos: no frame: a key is FRAME and a position file, such as 10 a.pos"},
        {"-1=a.pos", false, "Error: --key -1=a.pos: the frame -1 is negative: frames count from 0"},
        {"1.5=a.pos", false,
         "Error: --key 1.5=a.pos: the frame \"1.5\" is not a whole number of 0 or more"},
        // A slip of the keyboard would start a run without end.
        {"2000000000=a.pos", false,
         "Error: --key 2000000000=a.pos: the frame 2000000000 is beyond the last a key may name, "
         "1000000"},
        {"1000000=a.pos", true, "a.pos"},
        // One line, whatever the option holds.
        {"4\n=a.pos", false,
         "Error: --key 4\\n=a.pos: the frame \"4\\n\" is not a whole number of 0 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KeySource key;
        testing::internal::CaptureStderr();
        const bool ok = parseKeyOption(c.text, key);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            // An option has no keys file to be relative to, so its path is kept just as typed.
            EXPECT_EQ(key.path, c.line);
            // The origin repeats the whole option, which is how a later message about a clash can
            // point back to it.
            EXPECT_EQ(key.origin, "--key " + c.text);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err, c.line + "\n");
        }
    }
    // Across --key and a keys file alike.
    std::vector<KeySource> keys = {{4, "a.pos", "--key 4=a.pos"}, {4, "b.pos", "k.txt:2"}};
    testing::internal::CaptureStderr();
    // The key later in the vector is the one blamed, and the earlier one is named as the first,
    // each by its origin. That is why the message can mix a line of a file with an option.
    EXPECT_FALSE(distinctKeyFrames(keys));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: k.txt:2: a second key on frame 4 (the first is --key 4=a.pos)\n");
}

TEST(KeyPoses, KeysFileThatCannotBeRead) {
    TempDir folder("orvane-keys");
    std::vector<KeySource> keys;
    // One capture spans both failing calls, so err must hold their two lines in the order of the
    // calls.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(readKeysFile(folder.path("none.txt"), keys));
    // Linux lets a folder be opened for reading and fails only the read itself, so this case is
    // distinct from the missing file above and has wording of its own.
    EXPECT_FALSE(readKeysFile(folder.path(), keys));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error: couldn't read keys file " + folder.path("none.txt") +
                       ": No such file or directory\n"
                       "Error: couldn't read keys file " +
                       folder.path() + ": it is a folder, not a file\n");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(folder.path("keys.txt")) << "5 a.pos\n";
    ASSERT_TRUE(readKeysFile(folder.path("keys.txt"), keys));
    // The same vector went through the two failed reads, so a size of 1 also shows that they added
    // nothing to it.
    ASSERT_EQ(keys.size(), 1u);
    // This test never creates a.pos: reading the keys file only names the position files and does
    // not need them to exist.
    EXPECT_EQ(keys[0].path, folder.path("a.pos"));
    EXPECT_EQ(keys[0].origin, folder.path("keys.txt") + ":1");
}
