#pragma once

#include <cstdio>
#include <string>

// Opens a file for reading without ever waiting for it. Opening a named pipe that no
// program writes to, or some devices, blocks until a writer comes, which for a file picked
// in a chooser may be never; so the path is opened without blocking and kept only if it is
// a regular file (symbolic links followed). Anything else gets a reason that names what it
// is: a folder, a named pipe, a device, a socket, a link to nothing.
class ReadingFile {
public:
    explicit ReadingFile(const char* path);
    ~ReadingFile();
    ReadingFile(const ReadingFile&) = delete;
    ReadingFile& operator=(const ReadingFile&) = delete;

    // The file, read from its start; null when it cannot be read, and then:
    std::FILE* stream() const { return stream_; }
    // why not, as words to follow the path ("it is a folder", "Permission denied").
    const std::string& problem() const { return problem_; }

private:
    std::FILE* stream_ = nullptr;
    std::string problem_;
};
