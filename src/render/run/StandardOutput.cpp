#include "render/run/StandardOutput.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

bool writeToDescriptor(int fd, const void* bytes, std::size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = write(fd, at, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            pollfd ready = {fd, POLLOUT, 0};
            poll(&ready, 1, -1);
            continue;
        }
        if (written <= 0) return false;
        at += written;
        size -= std::size_t(written);
    }
    return true;
}
