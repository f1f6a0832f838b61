#pragma once

// Screenshots as plain pixel arrays, with the few comparisons program tests make.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
    int brightness() const { return (r + g + b) / 3; }
    std::string hex() const; // "#rrggbb", for messages
};

// A rectangle in pixels; x, y is the top-left corner.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    std::string describe() const; // "WxH+X+Y"
    // The part of it that lies within (0, 0, width, height); empty if none does.
    Rect clippedTo(int width, int height) const;
};

// 8-bit RGB pixels, top row first (screen order), tightly packed.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    Image() = default;
    Image(int w, int h, Rgb fill = {});
    bool empty() const { return width == 0 || height == 0; }
    Rgb pixel(int x, int y) const;
    void setPixel(int x, int y, Rgb colour);
    Image crop(const Rect& area) const; // clipped to the image
    // Pixels whose largest channel difference from the other image's exceeds tolerance;
    // images of different sizes differ in every pixel.
    int countDifferent(const Image& other, int tolerance = 0) const;
    // Pixels within tolerance of colour (largest channel difference).
    int count(Rgb colour, int tolerance = 0) const;
    bool isUniform(int tolerance = 0) const; // every pixel within tolerance of the first
    Rgb mostCommon() const;

    bool writePpm(const std::string& path) const;
    bool writePng(const std::string& path) const;
};

// Reads any PNG as 8-bit RGB; nothing, with the reason in `error`, if it cannot.
std::optional<Image> readPng(const std::string& path, std::string& error);
