/*
 * Derives the file name of one frame from an output's path and lists the frames a shard renders.
 */
#include "render/run/FrameNames.h"

#include "files/FileName.h"
#include "render/options/RenderOptions.h"

#include <cstdio>

std::string frameFileName(const std::string& path, int index) {
    const std::string::size_type dot = extensionStart(path);
    char number[16];
    std::snprintf(number, sizeof number, "-%04d", index);
    return path.substr(0, dot) + number + path.substr(dot);
}

std::string outputFileName(const RenderOptions& options, const std::string& path, int frame) {
    return options.numbered() && path != kStandardOutputName ? frameFileName(path, frame) : path;
}

std::vector<int> framesOfShard(const RenderOptions& options) {
    std::vector<int> frames;
    // Shard 1 of 3 over 8 frames takes 1, 4 and 7; a shard at or past the frame count gets none.
    for (int frame = options.shard; frame < options.frameCount(); frame += options.shardCount)
        frames.push_back(frame);
    return frames;
}
