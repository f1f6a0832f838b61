#pragma once

#include <cstddef>

// Writes every byte to the descriptor (a pipe that is full for a while is waited on); false
// with errno set when it could not. A stop signal ends the wait on a reader that does not
// read: false with errno EINTR.
bool writeToDescriptor(int fd, const void* bytes, std::size_t size);
