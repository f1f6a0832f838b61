#pragma once

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

// Paths a file chooser can return that are no regular file, each with the words that
// name what it is. Opening several of them for reading the ordinary way blocks.
struct NonRegularFile {
    std::string description;
    std::string path;
    std::string problem; // what the reader says after the path
};

// Made in a folder of their own; the pipe with a writer keeps its writer (this object)
// until it is destroyed, and has a position file's worth of text waiting in it.
class NonRegularFiles {
public:
    NonRegularFiles() {
        const std::string pipe = dir_.path("pipe.pos"), fed = dir_.path("fed.pos");
        mkfifo(pipe.c_str(), 0600);
        mkfifo(fed.c_str(), 0600);
        // Read and write at once: an open end for writing that does not wait for a reader.
        writer_ = open(fed.c_str(), O_RDWR | O_NONBLOCK);
        const char text[] = "0.5 1 -20 0 0 0 0\n8 30\n";
        fed_ = writer_ >= 0 && write(writer_, text, sizeof text - 1) == sizeof text - 1;

        const std::string folder = dir_.path("folder.pos");
        mkdir(folder.c_str(), 0700);
        EXPECT_EQ(symlink(folder.c_str(), dir_.path("to-folder.pos").c_str()), 0);
        EXPECT_EQ(symlink(dir_.path("nothing.pos").c_str(), dir_.path("dangling.pos").c_str()), 0);

        const std::string socketPath = dir_.path("socket.pos");
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        bound_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;

        const std::string pipeWords = "it is a named pipe, not a file";
        const std::string deviceWords = "it is a device, not a file";
        const std::string folderWords = "it is a folder, not a file";
        all = {
            {"a named pipe without a writer", pipe, pipeWords},
            {"a named pipe with a writer that never closes it", fed, pipeWords},
            {"/dev/null", "/dev/null", deviceWords},
            {"/dev/zero", "/dev/zero", deviceWords},
            {"a folder", folder, folderWords},
            {"a symbolic link to a folder", dir_.path("to-folder.pos"), folderWords},
            {"a dangling symbolic link", dir_.path("dangling.pos"),
             "it is a symbolic link to a file that does not exist"},
            {"a socket", socketPath, "it is a socket, not a file"},
        };
    }
    ~NonRegularFiles() {
        if (writer_ >= 0) close(writer_);
        if (socket_ >= 0) close(socket_);
    }
    NonRegularFiles(const NonRegularFiles&) = delete;
    NonRegularFiles& operator=(const NonRegularFiles&) = delete;

    // Whether every one of them is there as it should be.
    bool made() const {
        struct stat info;
        for (const NonRegularFile& file : all)
            if (lstat(file.path.c_str(), &info) != 0) return false;
        return fed_ && bound_;
    }

    std::vector<NonRegularFile> all;

private:
    TempDir dir_;
    int writer_ = -1;
    int socket_ = -1;
    bool fed_ = false, bound_ = false;
};
