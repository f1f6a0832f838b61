#pragma once

#include <string>
#include <vector>

struct RenderOptions;

// A run of orvane-render: the frames its options ask for, drawn offscreen and written, in
// this process or in worker processes.

// Renders and writes everything the options ask for; the exit status (0, or 1 after a line
// on stderr for each problem).
int runBatch(const RenderOptions& options);

// The name of frame `index` of an animation: "-" and the index, at least 4 digits, before
// the file name's extension (fly.png: fly-0007.png; fly: fly-0007).
std::string frameFileName(const std::string& path, int index);

// The name of an output's file for frame `frame`: the path itself for a single frame, and
// "-" (the standard output, which takes the frames one after another) for every frame.
std::string outputFileName(const RenderOptions& options, const std::string& path, int frame);

// The frame indices of the whole sequence that this run renders (its shard).
std::vector<int> framesOfShard(const RenderOptions& options);
