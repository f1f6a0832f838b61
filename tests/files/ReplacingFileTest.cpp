#include "files/ReplacingFile.h"

#include "files/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {
bool writeAll(const std::string& path, const std::string& text) {
    ReplacingFile file(path.c_str());
    if (!file.stream()) return false;
    std::fputs(text.c_str(), file.stream());
    return file.commit();
}

mode_t modeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}
} // namespace

// What a plain fopen(path, "w") would do to the file's kind and permissions.
TEST(ReplacingFile, NewFilesGetTheUsualPermissionsAndOldFilesKeepTheirs) {
    TempDir dir;
    const mode_t previousMask = umask(022);
    const std::string fresh = dir.path("fresh.pos");
    const bool wroteFresh = writeAll(fresh, "new\n");
    umask(previousMask);
    ASSERT_TRUE(wroteFresh);
    EXPECT_EQ(modeOf(fresh), mode_t(0644));

    const std::string shared = dir.path("shared.pos");
    writeFile(shared, "old\n");
    chmod(shared.c_str(), 0664);
    ASSERT_TRUE(writeAll(shared, "new\n"));
    EXPECT_EQ(readFile(shared), "new\n");
    EXPECT_EQ(modeOf(shared), mode_t(0664));
}

TEST(ReplacingFile, WritesThroughASymbolicLink) {
    TempDir dir;
    std::filesystem::create_directory(dir.path("elsewhere"));
    const std::string target = dir.path("elsewhere/real.pos");
    writeFile(target, "old\n");
    const std::string link = dir.path("link.pos");
    std::filesystem::create_symlink(target, link);

    ASSERT_TRUE(writeAll(link, "new\n"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(target), "new\n");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"elsewhere", "link.pos"}));
}

TEST(ReplacingFile, RefusesToReplaceWhatIsNotARegularFile) {
    TempDir dir;
    const std::string pipe = dir.path("pipe.pos");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    std::filesystem::create_directory(dir.path("folder.pos"));
    for (const std::string& path : {pipe, dir.path("folder.pos")}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(writeAll(path, "new\n"));
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(path), std::string::npos) << message;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("folder.pos")));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"pipe.pos", "folder.pos"}));
}

TEST(ReplacingFile, NothingCommittedMeansNothingChanged) {
    TempDir dir;
    const std::string path = dir.path("kept.pos");
    writeFile(path, "old\n");
    {
        ReplacingFile file(path.c_str());
        ASSERT_TRUE(file.stream());
        std::fputs("half a file", file.stream());
    } // abandoned, as when a writer gives up part-way
    EXPECT_EQ(readFile(path), "old\n");
    EXPECT_EQ(dir.names(), std::set<std::string>{"kept.pos"});

    testing::internal::CaptureStderr();
    ReplacingFile unnamed("");
    EXPECT_FALSE(unnamed.stream());
    EXPECT_FALSE(unnamed.commit());
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}
