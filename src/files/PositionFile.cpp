#include "files/PositionFile.h"

bool writePositionFile(const char*, const OrbitCamera&) { return false; }
PositionRead readPositionFile(const char*, OrbitCamera&) { return PositionRead::Unreadable; }
