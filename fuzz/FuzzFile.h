#pragma once

// The readers under test take a path, so every input becomes a file: one in-memory file
// (memfd) rewritten for each input and opened again through /proc/self/fd, so no input
// touches the disk and nothing is left behind.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

class FuzzFile {
public:
    FuzzFile() : fd_(memfd_create("fuzz-input", 0)) {
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }

    // Makes the file hold exactly these bytes; returns its path.
    const char* hold(const uint8_t* data, size_t size) {
        if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != ssize_t(size)) {
            std::perror("writing the fuzz input");
            std::abort();
        }
        return path_.c_str();
    }

private:
    int fd_;
    std::string path_;
};
