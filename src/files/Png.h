#pragma once

#include <cstdio>

// PNG image files (8-bit RGB or RGBA, written through libpng) from the in-memory image of the
// BMP files: red-green-blue triples (or quadruples with alpha), rows bottom row first and
// tightly packed.

// zlib's compression levels: 0 stores the rows as they are, 9 packs them smallest. The fast
// levels (up to 3) filter each row by the one above it, which suits rendered pictures and
// costs next to nothing; the others let libpng choose a filter row by row, which is slower
// and gives smaller files. The pixels are the same at every level.
const int kPngFastestLevel = 0;
const int kPngSmallestLevel = 9;
const int kPngDefaultLevel = 1; // what a sequence of frames wants: fast, not much larger

// Writes the image to path; false (with a line on stderr naming the file) if it could not be
// written completely. An existing file of that name survives a failed save.
bool savePng(const char* path, int width, int height, const unsigned char* rgb);

// The same with an alpha channel: red-green-blue-alpha quadruples, the colour straight (not
// multiplied by alpha), as PNG stores it.
bool savePngWithAlpha(const char* path, int width, int height, const unsigned char* rgba);

// The same image (of a width and height above 0, 3 or 4 channels) as PNG bytes into `out`,
// whose name `path` the line on stderr of a failure gives; the caller puts the file in place.
bool writePng(std::FILE* out, const char* path, int width, int height, const unsigned char* pixels,
              int channels = 3, int level = kPngDefaultLevel);
