#pragma once

#include "render/options/RenderOptions.h"

#include <cstdio>
#include <string>
#include <vector>

class HeadlessScene;
struct FrameMesh;

// What an output is made from; each is made once a frame, for all the outputs that need it.
enum class OutputSource {
    Picture, // the frame drawn and read back
    RayPass, // a drawing pass with the ray file open
    Mesh,    // the frame's triangles, captured
    Pose,    // the frame's camera and controls, before any drawing changes the flap's
};

// What one frame gives its outputs.
struct FrameContent {
    HeadlessScene* scene;                      // for a drawing pass of the output's own
    int width;                                 // pixels
    int height;                                // pixels
    const std::vector<unsigned char>* picture; // rows, bottom row first; null if unneeded
    int channels;                              // of the picture: 3 (RGB) or 4 (RGBA)
    int pngLevel;                              // zlib's level for a PNG, 0 to 9
    const FrameMesh* mesh;                     // null if unneeded
    const std::string* position;               // as a position file holds it; null if unneeded
};

// The open files of one output of one frame.
struct OutputStreams {
    std::FILE* file;           // the output's own
    std::string name;          // its name, for messages and titles; "-": the standard output
    std::FILE* companion;      // the file written beside it, or null
    std::string companionName; // its name
};

// One kind of file the renderer writes: a new one is one entry of outputFormats(), with a
// path in RenderOptions.
struct OutputFormat {
    const char* option;               // "--png"
    const char* format;               // "PNG", for messages
    std::string RenderOptions::*path; // empty when not asked for
    OutputSource source;
    // A second file that the output's own names, beside it (an OBJ's materials), or nulls.
    const char* companionOption;                           // "the materials of --obj"
    std::string (*companionPath)(const std::string& path); // its name
    // Writes the frame into the open files; false after a line on stderr, and a write error
    // left in a stream's flag is reported when the file is put in place.
    bool (*write)(const FrameContent& frame, const OutputStreams& files);
    // Whether the bytes hold the file's name (a mesh's title): otherwise two frames of the
    // same content give the same bytes under any names.
    bool namesItself;
};

// Every output, in the order in which a frame writes them.
const std::vector<OutputFormat>& outputFormats();

// Whether the options ask for an output made from `source`.
bool asksFor(const RenderOptions& options, OutputSource source);

// The files the options ask for, in the order of the table, the companions (the OBJ's
// materials) after them, the whole-run files last.
std::vector<RenderOptions::Output> requestedOutputs(const RenderOptions& options);
