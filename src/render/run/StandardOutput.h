#pragma once

#include <cstddef>
#include <string>

// Writes every byte to the descriptor (a pipe that is full for a while is waited on); false
// with errno set when it could not. A stop signal ends the wait on a reader that does not
// read: false with errno EINTR.
bool writeToDescriptor(int fd, const void* bytes, std::size_t size);

// All of `bytes` on the standard output's descriptor; false after a line on stderr, or with
// none when a stop signal came while the reader did not read.
bool putOnStandardOutput(int fd, const std::string& bytes);
