#include "files/ReplacingFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string folderOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The permissions a plain fopen(path, "w") would leave: those of the file it truncates, or
// the usual 0666 less the umask for a new one (mkstemp itself always makes 0600).
mode_t modeFor(const std::string& target) {
    struct stat info;
    if (stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}
} // namespace

ReplacingFile::ReplacingFile(const char* path) : path_(path ? path : "") {
    if (path_.empty()) {
        std::fprintf(stderr, "Error: couldn't write a file without a name\n");
        return;
    }
    // Writing through a link must change the file it points to, not replace the link.
    target_ = path_;
    struct stat info;
    if (lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path_.c_str(), resolved)) target_ = resolved;
    }

    // Renaming over a folder, a device or a pipe would replace it rather than write to it.
    if (stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "Error: couldn't write %s: it is not a regular file\n", path_.c_str());
        return;
    }

    std::string pattern = folderOf(target_) + "/.orvane-save-XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0) {
        fail("create", errno);
        return;
    }
    temp_ = pattern;
    fchmod(fd, modeFor(target_));
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        const int error = errno;
        close(fd);
        fail("create", error);
    }
}

ReplacingFile::~ReplacingFile() {
    if (stream_) std::fclose(stream_);
    if (!temp_.empty()) unlink(temp_.c_str());
}

bool ReplacingFile::fail(const char* what, int error) {
    std::fprintf(stderr, "Error: couldn't %s %s: %s\n", what, path_.c_str(),
                 std::strerror(error ? error : EIO));
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    return false;
}

bool ReplacingFile::commit() {
    if (!stream_) return false;
    // An earlier fwrite may have failed already: the stream keeps that in its error flag,
    // and errno still tells why.
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) return fail("write", errno);
    if (fsync(fileno(stream_)) != 0) return fail("write", errno);
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (std::fclose(stream) != 0) return fail("write", errno);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) return fail("replace", errno);
    temp_.clear();
    return true;
}
