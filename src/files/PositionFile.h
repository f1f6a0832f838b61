#pragma once

#include "viewing/Vector3.h"

#include <cstdio>
#include <utility>
#include <vector>

// Position files: the camera on the first line, then "index value" for every control. What
// one holds is read and written here; the program applies it to its camera and controls, and
// gathers it from them (app/Posing.h), so this room needs nothing of the program's.
struct Position {
    float elevation = 0;                          // radians, as the file holds it
    float azimuth = 0;                            // radians
    float dolly = 0;                              // model units
    float twist = 0;                              // radians
    Vector3 lookAt;                               // model units
    std::vector<std::pair<int, double>> controls; // index and value, in the file's order
};

// Writes the camera line, then a line for each control in the order given; false (with a
// line on stderr naming the file) if the file could not be written. An existing file of
// that name survives a failed save.
bool writePositionFile(const char* path, const Position& position);
// The same text into an open stream; a write error stays in the stream's error flag.
void writePosition(std::FILE* out, const Position& position);

enum class PositionRead {
    Read,            // position filled in
    Unreadable,      // could not be opened, or is no regular file: position untouched
    NotPositionFile, // the first line is not seven numbers: position untouched
};

// Reads a position file: the camera numbers and the pairs up to the first that cannot be
// read or whose index is not below controlCount. Prints what went wrong, after "Error: " and
// `context` and ": " when there is one (say, the line that names the file). Never waits: a
// named pipe or a device is refused, not read.
PositionRead readPositionFile(const char* path, int controlCount, Position& position,
                              const char* context = nullptr);
