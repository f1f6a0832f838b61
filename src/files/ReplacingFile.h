#pragma once

#include <cstdio>
#include <string>

// Writes a file through a temporary file in the same folder that is renamed over the target
// only once every byte has been written and synced. A save that fails part-way therefore
// leaves an existing file of that name exactly as it was. Each failure prints one line on
// stderr naming the target.
class ReplacingFile {
public:
    explicit ReplacingFile(const char* path);
    ~ReplacingFile(); // removes the temporary file unless commit() succeeded
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Where to write; null if the temporary file could not be created (already reported).
    std::FILE* stream() const { return stream_; }

    // Flushes, syncs and closes the temporary file, then puts it in the target's place.
    bool commit();

private:
    bool fail(const char* what, int error);

    std::string path_;   // as the caller named it, for messages
    std::string target_; // the file that gets replaced: path_ with a symbolic link followed
    std::string temp_;   // empty once renamed or removed
    std::FILE* stream_ = nullptr;
};
