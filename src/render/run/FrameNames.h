#pragma once

#include <string>
#include <vector>

struct RenderOptions;

// The name of frame `index` of an animation: "-" and the index, at least 4 digits, before
// the file name's extension (fly.png: fly-0007.png; fly: fly-0007).
std::string frameFileName(const std::string& path, int index);

// The name of an output's file for frame `frame`: the path itself for a single frame, and
// "-" (the standard output, which takes the frames one after another) for every frame.
std::string outputFileName(const RenderOptions& options, const std::string& path, int frame);

// The frame indices of the whole sequence that this run renders (its shard).
std::vector<int> framesOfShard(const RenderOptions& options);
