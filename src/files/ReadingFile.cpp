#include "files/ReadingFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder, not a file";
    if (S_ISFIFO(mode)) return "it is a named pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    return "it is not a regular file";
}
} // namespace

ReadingFile::ReadingFile(const char* path) {
    if (!path || !*path) {
        problem_ = "no file was named";
        return;
    }
    // O_NONBLOCK makes opening a pipe without a writer succeed at once; no terminal may
    // become the program's own.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // What is there says more than the system's word for it (a socket: "No such device
        // or address"), and would be refused even if it could be opened.
        const int error = errno;
        struct stat info;
        if (stat(path, &info) == 0 && !S_ISREG(info.st_mode))
            problem_ = kindOf(info.st_mode);
        else if (error == ENOENT && lstat(path, &info) == 0 && S_ISLNK(info.st_mode))
            problem_ = "it is a symbolic link to a file that does not exist";
        else
            problem_ = std::strerror(error);
        return;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        problem_ = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem_ = kindOf(info.st_mode);
    } else {
        // A regular file never blocks, but reads go back to the ordinary kind all the same.
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
            (stream_ = fdopen(fd, "rb")))
            return;
        problem_ = std::strerror(errno);
    }
    close(fd);
}

ReadingFile::~ReadingFile() {
    if (stream_) std::fclose(stream_);
}
