#pragma once

#include <cstdio>

class OrbitCamera;

// Position files: the camera on the first line, then "index value" for every control.

// Writes the camera and every control value; false (with a line on stderr naming the file)
// if the file could not be written. An existing file of that name survives a failed save.
bool writePositionFile(const char* path, const OrbitCamera& camera);
// The same text into an open stream; a write error stays in the stream's error flag.
void writePosition(std::FILE* out, const OrbitCamera& camera);

enum class PositionRead {
    Read,            // camera set, the named controls written
    Unreadable,      // could not be opened, or is no regular file: nothing changed
    NotPositionFile, // the first line is not seven numbers: nothing changed
};

// Reads a position file into the camera and the controls; prints what went wrong, after
// "Error: " and `context` and ": " when there is one (say, the line that names the file).
// Never waits: a named pipe or a device is refused, not read.
PositionRead readPositionFile(const char* path, OrbitCamera& camera, const char* context = nullptr);
