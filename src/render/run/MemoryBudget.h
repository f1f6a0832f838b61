#pragma once

#include <cstdint>

struct RenderOptions;

// The memory a run's pictures take, held against what the process may use: the memory
// available (MemAvailable), less where a cgroup (v2) limits it further (memory.max less
// memory.current), for all the workers together, and the address space (RLIMIT_AS) for
// each. A run of no picture (only ray files and meshes) draws into a one-pixel surface and
// is not checked.

// The bytes one worker needs for its pictures: the surface's colour and depth, the picture
// read back, and the files kept in memory until they are written (the standard output, a
// device, a pipe). 0 for a run of no picture.
std::uint64_t pictureMemory(const RenderOptions& options);

// False, after one line on stderr giving the need and the limit, if the pictures of
// `workers` workers cannot fit.
bool picturesFitInMemory(const RenderOptions& options, int workers);
