#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Writes a file so that a save succeeds exactly where opening the path for writing would,
// fails with the same reason where that would fail, and never leaves an existing file cut
// short by a failure that can be foreseen or caught.
//
// An existing regular file with one link, whose owner, group, permissions and extended
// attributes a new file can be given, is replaced: the content goes into a hidden
// temporary file beside it (".name.orvane-XXXXXX"), which is synced and renamed over the
// target only once complete. Any other file (a second link, another owner, a folder the
// process may not write, a device, a pipe) is written where it is, but only once the whole
// content is there: until then it is kept in memory. A new file is made the replacing way.
// Symbolic links are followed, a dangling one to the file it names. Each failure prints
// one line on stderr naming the path.
class ReplacingFile {
public:
    explicit ReplacingFile(const char* path);
    ~ReplacingFile(); // abandons the save: the target stays as it was
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Where to write; null if the path cannot be written (already reported).
    std::FILE* stream() const { return stream_; }

    // Puts everything written into the target's place.
    bool commit();

    // commit() in two steps, for a caller that puts several files in place together: the
    // first does all that can fail before the target is touched (the temporary flushed,
    // synced and closed; the content of an in-place save complete in memory), the second
    // puts the content in place, which for an in-place save is the write itself and can still
    // fail. Each failure is reported as commit() reports it.
    bool finish();
    // After a successful finish(): true when commit() writes the target where it is (a
    // device, a pipe, a file that cannot be replaced), false when it renames a temporary.
    bool writesInPlace() const { return temp_.empty(); }
    // What a temporary replaces: the path with its symbolic links followed.
    const std::string& target() const { return target_; }
    // After a successful finish() that left a temporary: hands it over to the caller, who
    // renames it over target() or removes it (another process may do either); the save is
    // then over, and this object leaves the temporary alone.
    std::string releaseTemporary();

private:
    bool replaceable(const struct stat& info);
    bool writeInPlace();
    bool fail(int error);

    std::string path_;   // as the caller named it, for messages
    std::string target_; // path_ with symbolic links followed: what the temporary replaces
    std::string temp_;   // the temporary beside the target; empty when there is none
    int fd_ = -1;        // the target itself, when it is written in place
    std::FILE* stream_ = nullptr;
    char* buffer_ = nullptr; // the content of an in-place save, held until commit()
    std::size_t size_ = 0;
    bool finished_ = false; // finish() done, commit() not yet
};

// The bytes as the whole file, written as above; false after the line that names it.
bool saveFileBytes(const char* path, const std::string& bytes);
