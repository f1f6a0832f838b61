#include "files/ReplacingFile.h"

#include "app/Posing.h"
#include "drawing/RayFile.h"
#include "files/Bmp.h"
#include "files/PositionFile.h"
#include "support/FileContents.h"
#include "support/FileSizeLimit.h"
#include "support/InChild.h"
#include "support/Messages.h"
#include "support/TempDir.h"
#include "viewing/OrbitCamera.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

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

const uid_t kRoot = 0;
const uid_t kNobody = 65534; // an ordinary user, to whom file permissions apply

// Sets up, as root, a file (or with no content a folder) owned by `owner` with `mode`. Files
// get an extended attribute too, which a replacement must carry over.
void make(const std::string& path, const char* content, uid_t owner, mode_t mode) {
    if (content) {
        writeFile(path, content);
        setxattr(path.c_str(), "user.orvane-test", "kept", 4, 0);
    } else {
        std::filesystem::create_directory(path);
    }
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

std::string attributeOf(const std::string& path) {
    char value[16];
    const ssize_t length = getxattr(path.c_str(), "user.orvane-test", value, sizeof value);
    return length < 0 ? "" : std::string(value, length);
}

// The three saves of the program. 0: saved; 1: refused before writing; 2: failed later (only
// the ray export, written while the scene is drawn, tells the two failures apart).
int savePosition(const char* path) {
    return writePositionFile(path, positionOf(OrbitCamera())) ? 0 : 1;
}
int saveBitmap(const char* path) {
    unsigned char pixels[8 * 8 * 3];
    for (int i = 0; i < int(sizeof pixels); ++i)
        pixels[i] = (unsigned char)(i * 7);
    return saveBmp(path, 8, 8, pixels) ? 0 : 1;
}
int saveRay(const char* path) {
    if (!beginRayFile(path)) return 1; // the command shows "Error opening file."
    return endRayFile() ? 0 : 2;
}

// Saves in a child process run by `user` (as an ordinary user with no extra groups, or as
// root), under a file size limit when one is given. The child's result is the save's as
// above, or 99 when it could not become the user.
ChildOutcome saveAs(uid_t user, rlim_t sizeLimit, int (*save)(const char*),
                    const std::string& path) {
    return runInChild(
        [&] {
            umask(022);
            if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 ||
                setresuid(user, user, user) != 0)
                return 99;
            std::unique_ptr<FileSizeLimit> limit(sizeLimit ? new FileSizeLimit(sizeLimit)
                                                           : nullptr);
            const int status = save(path.c_str());
            std::fflush(stderr);
            return status;
        },
        20); // a save that waits for a reader of a pipe ends here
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

// Each save may do what a plain write of the path may, as an ordinary user, and leaves the
// file it writes the file it was: same inode where a replacement would not keep it, same
// owner, group, permissions and attributes, and no stray temporary file.
TEST(ReplacingFile, SavesWhereAPlainWriteWouldAndKeepsTheFileAsItWas) {
    ASSERT_EQ(geteuid(), kRoot) << "the set-up gives files to other owners: run as root";
    const std::string longer(5000, '#'); // a file written in place must be cut to the new size
    // What a save leads to: a file saved, in place (the inode kept) or as a new file that
    // replaces it; or not, with the system's reason, found before anything is written or
    // only while writing (a full disk).
    enum class Outcome { SavedInPlace, SavedAsNewFile, Refused, FailsWhileWriting };
    struct Case {
        explicit Case(const char* name) : name(name) {}
        Case& by(uid_t saver) {
            user = saver;
            return *this;
        }
        // As root, in the empty folder given with a trailing '/'.
        Case& given(std::function<void(const std::string&)> how) {
            setUp = std::move(how);
            return *this;
        }
        // The path saved to, and the file checked afterwards when that is another.
        Case& saving(const char* path, const char* checked = nullptr) {
            save = path;
            file = checked ? checked : path;
            return *this;
        }
        Case& withSizeLimit(rlim_t bytes) {
            sizeLimit = bytes;
            return *this;
        }
        Case& leadsTo(Outcome result, const char* why = nullptr) {
            outcome = result;
            reason = why;
            return *this;
        }
        bool saved() const {
            return outcome == Outcome::SavedInPlace || outcome == Outcome::SavedAsNewFile;
        }

        const char* name;
        uid_t user = kNobody;
        std::function<void(const std::string&)> setUp = [](const std::string&) {};
        const char* save = "x";
        const char* file = "x";
        rlim_t sizeLimit = 0; // bytes; 0 for none
        Outcome outcome = Outcome::SavedInPlace;
        const char* reason = nullptr; // a part of the one line printed when not saved
    };
    using O = Outcome;
    const Case cases[] = {
        Case("read-only file")
            .given([](const std::string& f) { make(f + "x", "old\n", kNobody, 0444); })
            .leadsTo(O::Refused, "Permission denied"),
        Case("read-only folder")
            .given([](const std::string& f) {
                make(f + "x", "old\n", kNobody, 0644);
                chmod(f.c_str(), 0555); // even its owner may not add or rename files in it
            })
            .leadsTo(O::SavedInPlace),
        Case("hard link")
            .given([&](const std::string& f) {
                make(f + "x", longer.c_str(), kNobody, 0640);
                EXPECT_EQ(link((f + "x").c_str(), (f + "y").c_str()), 0);
            })
            .saving("x", "y")
            .leadsTo(O::SavedInPlace),
        Case("owner kept")
            .given([](const std::string& f) { make(f + "x", "old\n", kRoot, 0666); })
            .leadsTo(O::SavedInPlace),
        Case("owner kept by root")
            .by(kRoot)
            .given([](const std::string& f) { make(f + "x", "old\n", kNobody, 0640); })
            .leadsTo(O::SavedAsNewFile),
        Case("symbolic link to a file")
            .given([](const std::string& f) {
                make(f + "real", "old\n", kNobody, 0640);
                EXPECT_EQ(symlink("real", (f + "link").c_str()), 0);
            })
            .saving("link", "real")
            .leadsTo(O::SavedAsNewFile),
        Case("dangling link")
            .given(
                [](const std::string& f) { EXPECT_EQ(symlink("made", (f + "link").c_str()), 0); })
            .saving("link", "made")
            .leadsTo(O::SavedAsNewFile),
        Case("directory")
            .given([](const std::string& f) { make(f + "x", nullptr, kNobody, 0755); })
            .leadsTo(O::Refused, "Is a directory"),
        Case("/dev/null").saving("/dev/null").leadsTo(O::SavedInPlace),
        Case("FIFO with no reader")
            .given([](const std::string& f) {
                mkfifo((f + "x").c_str(), 0666);
                EXPECT_EQ(chown((f + "x").c_str(), kNobody, kNobody), 0);
            })
            .leadsTo(O::Refused, "No such device or address"),
        Case("full disk")
            .given([](const std::string& f) { make(f + "x", "old\n", kNobody, 0644); })
            .withSizeLimit(32)
            .leadsTo(O::FailsWhileWriting, "File too large"),
        Case("full disk, second link")
            .given([](const std::string& f) {
                make(f + "x", "old\n", kNobody, 0644);
                EXPECT_EQ(link((f + "x").c_str(), (f + "y").c_str()), 0);
            })
            .withSizeLimit(32)
            .leadsTo(O::FailsWhileWriting, "File too large"),
    };
    struct Format {
        const char* name;
        int (*save)(const char*);
        const char* banner; // printed at every save
    };
    const Format formats[] = {{"position file", savePosition, ""},
                              {"bitmap", saveBitmap, ""},
                              {"ray export", saveRay, "Ray file format output is buggy (wemb)\n"}};

    for (const Format& format : formats) {
        TempDir dir;
        testing::internal::CaptureStderr();
        ASSERT_EQ(format.save(dir.path("reference").c_str()), 0);
        testing::internal::GetCapturedStderr();
        const std::string reference = readFile(dir.path("reference"));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format.name) + ", " + c.name);
            TempDir scratch;
            const std::string folder = scratch.path("");
            ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
            c.setUp(folder);
            const std::string save = c.save[0] == '/' ? c.save : folder + c.save;
            const std::string file = c.file[0] == '/' ? c.file : folder + c.file;
            struct stat link, before, after;
            ASSERT_EQ(lstat(save.c_str(), &link), 0);
            const bool existed = stat(file.c_str(), &before) == 0;
            const std::string content = existed && S_ISREG(before.st_mode) ? readFile(file) : "";
            const std::string attribute = attributeOf(file);
            std::set<std::string> names = scratch.names();

            const ChildOutcome outcome = saveAs(c.user, c.sizeLimit, format.save, save);

            // Only the ray export, written while the scene is drawn, tells a failure while
            // writing from a refusal.
            int status = 0;
            if (c.outcome == O::Refused) status = 1;
            if (c.outcome == O::FailsWhileWriting) status = format.save == saveRay ? 2 : 1;
            EXPECT_TRUE(outcome.finished) << "the save did not come back: " << outcome.messages;
            EXPECT_EQ(outcome.result, status) << outcome.messages;
            ASSERT_EQ(outcome.messages.compare(0, strlen(format.banner), format.banner), 0)
                << outcome.messages;
            const std::string message = outcome.messages.substr(strlen(format.banner));
            if (!c.saved()) {
                EXPECT_TRUE(isOneLineNaming(message, save));
                EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            } else {
                EXPECT_EQ(message, "");
            }

            // The path keeps its kind (a link stays a link, a pipe a pipe); the file is the
            // same file, or a new one just like it.
            const mode_t kind = link.st_mode & S_IFMT;
            EXPECT_EQ(lstat(save.c_str(), &link) == 0 ? link.st_mode & S_IFMT : 0, kind);
            const bool exists = stat(file.c_str(), &after) == 0;
            EXPECT_EQ(exists, existed || c.saved());
            if (!exists) continue;
            if (S_ISREG(after.st_mode)) {
                EXPECT_EQ(readFile(file), c.saved() ? reference : content);
            }
            if (existed) {
                EXPECT_EQ(after.st_ino == before.st_ino, c.outcome != O::SavedAsNewFile);
                EXPECT_EQ(after.st_nlink, before.st_nlink);
                EXPECT_EQ(after.st_uid, before.st_uid);
                EXPECT_EQ(after.st_gid, before.st_gid);
                EXPECT_EQ(after.st_mode, before.st_mode);
                EXPECT_EQ(attributeOf(file), attribute);
            } else if (c.saved()) {
                EXPECT_EQ(after.st_uid, c.user);
                EXPECT_EQ(after.st_mode, S_IFREG | 0644); // 0666 less the umask
                names.insert(c.file);
            }
            EXPECT_EQ(scratch.names(), names) << "no temporary file left behind";
        }
    }
}

TEST(ReplacingFile, NothingCommittedMeansNothingChanged) {
    TempDir dir;
    const std::string path = dir.path("kept.pos"), other = dir.path("other-name.pos");
    writeFile(path, "old\n");
    for (bool linked : {false, true}) { // replaced, or written in place
        SCOPED_TRACE(linked ? "with a second link" : "with one link");
        if (linked) {
            ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
        }
        for (const std::string& name : {path, dir.path("new.pos")}) {
            ReplacingFile file(name.c_str());
            ASSERT_TRUE(file.stream());
            std::fputs("half a file", file.stream());
        } // abandoned, as when a writer gives up part-way
        EXPECT_EQ(readFile(path), "old\n");
        EXPECT_EQ(dir.names().size(), linked ? 2u : 1u) << "only the file itself";
    }

    testing::internal::CaptureStderr();
    ReplacingFile unnamed("");
    EXPECT_FALSE(unnamed.stream());
    EXPECT_FALSE(unnamed.commit());
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

// In two steps, for files put in place together: finish() does all that can fail before the
// target is touched, then commit() puts the content in place. A file written in place (a
// device) can still fail at its commit; a replacement only renames.
TEST(ReplacingFile, FinishLeavesTheTargetAsItWasUntilCommit) {
    TempDir dir;
    const std::string path = dir.path("kept.ray");
    writeFile(path, "old\n");
    {
        ReplacingFile file(path.c_str());
        ASSERT_TRUE(file.stream());
        std::fputs("new\n", file.stream());
        ASSERT_TRUE(file.finish());
        EXPECT_FALSE(file.writesInPlace());
        EXPECT_EQ(readFile(path), "old\n");
        EXPECT_EQ(dir.names().size(), 2u) << "the finished temporary beside it";
    } // abandoned after finishing
    EXPECT_EQ(readFile(path), "old\n");
    EXPECT_EQ(dir.names().size(), 1u);
    {
        ReplacingFile file(path.c_str());
        std::fputs("new\n", file.stream());
        ASSERT_TRUE(file.finish());
        EXPECT_TRUE(file.commit());
        EXPECT_FALSE(file.commit()) << "once only";
    }
    EXPECT_EQ(readFile(path), "new\n");
    EXPECT_EQ(dir.names().size(), 1u);

    ReplacingFile full("/dev/full");
    ASSERT_TRUE(full.stream());
    std::fputs("nowhere\n", full.stream());
    ASSERT_TRUE(full.finish()); // held in memory: the device is written only now
    EXPECT_TRUE(full.writesInPlace());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(full.commit());
    EXPECT_TRUE(isOneLineNaming(testing::internal::GetCapturedStderr(), "/dev/full"));
}
