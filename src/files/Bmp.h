#pragma once

#include <cstdio>

// 24-bit uncompressed BMP files. In memory an image is red-green-blue triples, rows bottom
// row first and tightly packed (3 × width bytes a row), as OpenGL reads pixels.

// Neither side may exceed this many pixels: far beyond any screen, and small enough that no
// size computed from it can overflow.
const int kBmpMaxSide = 1 << 15;

// Writes the image to path; false (with a line on stderr naming the file) if it could not be
// written completely. An existing file of that name survives a failed save.
bool saveBmp(const char* path, int width, int height, const unsigned char* rgb);

// The same image (each side from 1 to kBmpMaxSide) as BMP bytes into `out`; false if a
// write failed, which leaves the stream in error. The caller puts the file in place.
bool writeBmp(std::FILE* out, int width, int height, const unsigned char* rgb);

// Reads a 24-bit BMP into a buffer from new[] that the caller delete[]s; null for a file
// that cannot be read or is not such a BMP. Prints nothing: the caller decides what to say.
unsigned char* loadBmp(const char* path, int* width, int* height);
