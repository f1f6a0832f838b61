/*
 * Feeds a buffer to a descriptor piece by piece, checking for a stop before each write, so a
 * stalled reader cannot hold the process.
 */
#include "render/run/StandardOutput.h"

#include "render/run/Signals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <unistd.h>

bool writeToDescriptor(int fd, const void* bytes, std::size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        if (stopSignal()) { // perhaps after part of it went: a signal cuts a write short
            errno = EINTR;
            return false;
        }
        const ssize_t written = write(fd, at, size);
        // Back to the stop check: only a signal that asks to stop ends the loop.
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            // Ready or timed out, the write is tried again; the limit covers a signal landing just
            // before poll.
            pollfd ready = {fd, POLLOUT, 0};
            poll(&ready, 1, 100); // a stop signal may come while this waits
            if (stopSignal()) {
                errno = EINTR;
                return false;
            }
            continue;
        }
        if (written <= 0) return false;
        at += written;
        size -= std::size_t(written);
    }
    return true;
}

bool putOnStandardOutput(int fd, const std::string& bytes) {
    if (writeToDescriptor(fd, bytes.data(), bytes.size())) return true;
    // After a stop, even a genuine write error goes untold.
    if (stopSignal()) return false;
    std::fprintf(stderr, "Error: couldn't write the standard output: %s\n", std::strerror(errno));
    return false;
}
