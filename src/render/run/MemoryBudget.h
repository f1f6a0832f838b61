#pragma once

#include <cstdint>

struct RenderOptions;

// The memory a run takes, held against what the process may use: the memory available
// (MemAvailable), less where a cgroup (v2) limits it further (memory.max less
// memory.current), for all the workers and the process that writes the scene together,
// and the address space (RLIMIT_AS) and the heap (RLIMIT_DATA) of each of those processes,
// the drawing library's own with its threads included.

// The bytes one worker needs for its pictures: the surface's colour and depth, the picture
// read back, and the files kept in memory until they are written (the standard output, a
// device, a pipe). 0 for a run of no picture.
std::uint64_t pictureMemory(const RenderOptions& options);

// The heap the driver takes for a worker's first picture beyond what its start took: what it
// bins the frame's triangles into, and the picture read back. 0 for a run of no picture.
std::uint64_t firstPictureHeap(const RenderOptions& options);

// False, after one line on stderr giving the need and the limit, if the frames of `workers`
// workers (none: no frame is drawn) and the whole-run files cannot fit.
bool runFitsInMemory(const RenderOptions& options, int workers);
