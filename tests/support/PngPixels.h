#pragma once

#include <string>
#include <vector>

// A PNG file's pixels as libpng reads them, whatever the file holds (grey, palette, 16 bits):
// `channels` 8-bit values a pixel (3: RGB, 4: RGBA), top row first.
struct PngPixels {
    int width = 0;
    int height = 0;
    bool hasAlpha = false; // in the file itself
    std::vector<unsigned char> bytes;
};

// False, with `error` saying why, when the file cannot be read as a PNG.
bool readPngPixels(const std::string& path, int channels, PngPixels& pixels, std::string& error);
