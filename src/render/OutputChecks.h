#pragma once

#include <vector>

struct RenderOptions;

// What is checked and made ready before a run writes its first file.

// Makes the folders missing on the way to the outputs, then tries every name this run will
// write (the frames of `frames`), so that a name that cannot be written, or is written
// twice, is reported before any file is. False after its line on stderr; a run refused
// here leaves no folder it made.
bool prepareOutputs(const RenderOptions& options, const std::vector<int>& frames);
