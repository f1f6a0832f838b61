#include "files/ReplacingFile.h"

#include "files/MessageText.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
std::string folderOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Follows symbolic links in the last part of the path, whether or not the file at the end
// exists: writing through a dangling link creates the file it names. False with errno set
// when a link cannot be read or the links go round in a circle.
bool followLinks(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char link[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
        if (length < 0) return false;
        link[length] = '\0';
        path = link[0] == '/' ? std::string(link) : folderOf(path) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

// A new file beside the target with a hidden name that says whose it is, so that one left
// behind by a save that was killed is not taken for the person's own file. Made with
// open(), so a mode of 0666 gets the umask and the folder's default ACL as a plain write
// would. -1 with errno set if it cannot be made.
int createBeside(const std::string& target, mode_t mode, std::string& temp) {
    static std::minstd_rand random(
        unsigned(std::chrono::steady_clock::now().time_since_epoch().count()) ^ unsigned(getpid()));
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Short enough for the longest name a folder allows.
    const std::string stem = folderOf(target) + "/." + nameOf(target).substr(0, 200) + ".orvane-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        for (int i = 0; i < 6; ++i)
            name += letters[random() % (sizeof letters - 1)];
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            temp = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Gives `to` every extended attribute of `from` (ACLs among them); false if any cannot be
// read or set, which is a reason to write the file in place instead of replacing it.
bool copyAttributes(int from, int to) {
    ssize_t size = flistxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP; // a file system without them: nothing to lose
    std::vector<char> names(size);
    size = flistxattr(from, names.data(), names.size());
    if (size < 0) return false;
    for (const char* name = names.data(); name < names.data() + size; name += strlen(name) + 1) {
        ssize_t length = fgetxattr(from, name, nullptr, 0);
        if (length < 0) return false;
        std::vector<char> value(length);
        length = fgetxattr(from, name, value.data(), value.size());
        if (length < 0 || fsetxattr(to, name, value.data(), length, 0) != 0) return false;
    }
    return true;
}

// While it lives, a write to a pipe whose reader has gone fails with EPIPE instead of
// ending the program; the signal raised meanwhile is taken back before the mask returns.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~PipeSignalHeld() {
        const int error = errno; // the reason of a failed write, for the caller
        sigset_t pending;
        const timespec now = {0, 0};
        if (!sigismember(&previous_, SIGPIPE) && sigpending(&pending) == 0 &&
            sigismember(&pending, SIGPIPE))
            sigtimedwait(&pipe_, nullptr, &now);
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        errno = error;
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_, previous_;
};
} // namespace

ReplacingFile::ReplacingFile(const char* path) : path_(path ? path : "") {
    if (path_.empty()) {
        std::fprintf(stderr, "Error: couldn't write a file without a name\n");
        return;
    }
    // Opening without truncating asks the system the very question a plain write would
    // (permissions, root, read-only file systems, folders) and changes no byte. Without
    // blocking, so that a pipe nobody reads is an error instead of a wait for a reader.
    fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    target_ = path_;
    if (fd_ < 0) {
        if (errno != ENOENT) {
            fail(errno);
            return;
        }
        // Nothing there yet: made beside under a temporary name, like a replacement.
        int fd = -1;
        if (!followLinks(target_) || (fd = createBeside(target_, 0666, temp_)) < 0) {
            fail(errno);
            return;
        }
        stream_ = fdopen(fd, "wb");
        if (!stream_) {
            const int error = errno;
            close(fd);
            fail(error);
        }
        return;
    }

    struct stat info, atTarget;
    if (fstat(fd_, &info) != 0) {
        fail(errno);
        return;
    }
    if (S_ISREG(info.st_mode) && info.st_nlink == 1 && followLinks(target_) &&
        lstat(target_.c_str(), &atTarget) == 0 && atTarget.st_ino == info.st_ino &&
        atTarget.st_dev == info.st_dev && replaceable(info)) {
        close(fd_);
        fd_ = -1;
        return;
    }
    // Written where it is once complete; a device or a pipe may then block as it would for
    // any writer.
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fail(errno);
        return;
    }
    stream_ = open_memstream(&buffer_, &size_);
    if (!stream_) fail(errno);
}

// Makes the temporary file that will replace the target, with everything the target has
// that a plain write would keep: owner, group, extended attributes and permissions.
bool ReplacingFile::replaceable(const struct stat& info) {
    const int fd = createBeside(target_, 0600, temp_);
    if (fd < 0) return false;
    // The owner first: changing it clears the set-user and set-group bits.
    if (fchown(fd, info.st_uid, info.st_gid) == 0 && copyAttributes(fd_, fd) &&
        fchmod(fd, info.st_mode & 07777) == 0 && (stream_ = fdopen(fd, "wb")))
        return true;
    close(fd);
    unlink(temp_.c_str());
    temp_.clear();
    return false;
}

ReplacingFile::~ReplacingFile() {
    if (stream_) std::fclose(stream_);
    if (!temp_.empty()) unlink(temp_.c_str());
    if (fd_ >= 0) close(fd_);
    std::free(buffer_);
}

bool ReplacingFile::fail(int error) {
    if (error == 0) error = EIO;
    // The system's word for a pipe without a reader says little on its own.
    struct stat info;
    const bool unreadPipe =
        error == ENXIO && stat(path_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    std::fprintf(stderr, "Error: couldn't write %s: %s%s\n", nameInMessage(path_).c_str(),
                 std::strerror(error), unreadPipe ? " (no program reads from this pipe)" : "");
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return false;
}

bool ReplacingFile::finish() {
    if (finished_) return true;
    if (!stream_) return false;
    // An earlier fwrite may have failed already: the stream keeps that in its error flag,
    // and errno still tells why.
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) return fail(errno);
    if (!temp_.empty() && fsync(fileno(stream_)) != 0) return fail(errno);
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (std::fclose(stream) != 0) return fail(errno);
    finished_ = true;
    return true;
}

bool ReplacingFile::commit() {
    if (!finish()) return false;
    finished_ = false;
    if (temp_.empty()) return writeInPlace() || fail(errno);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
    temp_.clear();
    return true;
}

std::string ReplacingFile::releaseTemporary() {
    std::string temporary;
    if (finished_) temporary.swap(temp_);
    finished_ = false;
    return temporary;
}

// The finished content over the file itself. A regular file first gets room for all of
// it, so that a full disk or a size limit refuses the save before a byte of the old content
// changes, and is cut to the new length only once everything is written.
bool ReplacingFile::writeInPlace() {
    struct stat info;
    if (fstat(fd_, &info) != 0) return false;
    const bool regular = S_ISREG(info.st_mode);
    if (regular && off_t(size_) > info.st_size && fallocate(fd_, 0, 0, off_t(size_)) != 0 &&
        errno != EOPNOTSUPP) {
        const int error = errno;
        // Gives back what was reserved before the failure; if that fails too, the failure to
        // report is still the first.
        [[maybe_unused]] const int cut = ftruncate(fd_, info.st_size);
        errno = error;
        return false;
    }
    PipeSignalHeld pipeSignal;
    for (std::size_t done = 0; done < size_;) {
        const ssize_t written = regular ? pwrite(fd_, buffer_ + done, size_ - done, off_t(done))
                                        : write(fd_, buffer_ + done, size_ - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        done += std::size_t(written);
    }
    if (regular && (ftruncate(fd_, off_t(size_)) != 0 || fsync(fd_) != 0)) return false;
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
}

bool saveFileBytes(const char* path, const std::string& bytes) {
    ReplacingFile file(path);
    if (!file.stream()) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), file.stream()); // an error shows at commit()
    return file.commit();
}
