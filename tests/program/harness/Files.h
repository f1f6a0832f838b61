#pragma once

// File commands as a person gives them: a File menu item, then its chooser answered with a
// typed name, a pasted path or Escape; and the files they leave, read from outside.

#include "program/harness/Modeler.h"

#include <string>
#include <vector>

namespace files {

// A File menu command and the title of the chooser it opens.
struct Command {
    std::string item;
    std::string chooserTitle;
};
inline const Command SaveRaytracer{"Save Raytracer File", "Save RAY File"};
inline const Command SaveBitmap{"Save Bitmap File", "Save BMP File"};
inline const Command OpenPosition{"Open Position File", "Open .pos File"};
inline const Command SavePosition{"Save Position File", "Save .pos File"};

// Picks the command and waits for its chooser.
WindowId openChooser(Modeler& modeler, const Command& command);
// Picks the command and answers its chooser with `name`: a plain file name is typed (a
// file in the working directory), anything with a slash is pasted as a path. Returns once
// the chooser has closed.
void run(Modeler& modeler, const Command& command, const std::string& name);
// Picks the command and cancels its chooser.
void cancel(Modeler& modeler, const Command& command);

// "File > Save Raytracer File" with `name` typed into the chooser: a file in the program's
// working directory. Waits until the file exists there and the program has finished the
// command; returns the file's full path.
std::string exportRayFile(Modeler& modeler, const std::string& name);

// Waits until the file exists and has stopped growing; false on timeout.
bool waitForFile(const std::string& path, double timeoutSeconds = 10.0);

// A BMP loaded with the program's own reader, turned into screen order (top row first) so
// that it compares with captures; empty if the file is not a 24-bit BMP.
Image loadBmpImage(const std::string& path);
Image flippedUpsideDown(const Image& image);

} // namespace files
