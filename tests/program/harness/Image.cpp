/*
 * Holds screenshots as rows of three-byte pixels and measures how they differ. The pixel loops go
 * through pixel() and setPixel(), which share one offset formula, and the tolerant counts share
 * near(). Cropping clips first, so its copy loop stays inside the source. File writing reports
 * failure on stderr and returns false, while reading hands the reason back to the caller.
 */
#include "program/harness/Image.h"

#include "support/PngPixels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <png.h>

std::string Rgb::hex() const {
    // Seven characters and the terminating zero fill the buffer exactly.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
    return text;
}

std::string Rect::describe() const {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
           std::to_string(y);
}

Image::Image(int w, int h, Rgb fill) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel(x, y, fill);
}

Rgb Image::pixel(int x, int y) const {
    // Both coordinates must lie inside the image. In an image 4 wide, pixel (1, 2) starts at byte
    // (2 * 4 + 1) * 3 = 27.
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return {p[0], p[1], p[2]};
}

void Image::setPixel(int x, int y, Rgb colour) {
    uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

Rect Rect::clippedTo(int areaWidth, int areaHeight) const {
    const int x0 = std::clamp(x, 0, areaWidth), y0 = std::clamp(y, 0, areaHeight);
    // The far edge is clamped no lower than the near one, so the size cannot turn negative. In an
    // area 100 wide, x = -5 with width 20 becomes 0 with width 15, and x = 120 with width 10
    // becomes 100 with width 0.
    const int x1 = std::clamp(x + width, x0, areaWidth);
    const int y1 = std::clamp(y + height, y0, areaHeight);
    return {x0, y0, x1 - x0, y1 - y0};
}

Image Image::crop(const Rect& area) const {
    const Rect part = area.clippedTo(width, height);
    Image result(part.width, part.height);
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x)
            result.setPixel(x, y, pixel(part.x + x, part.y + y));
    return result;
}

namespace {
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}
} // namespace

int Image::countDifferent(const Image& other, int tolerance) const {
    // At least 1 even when this image is empty, so a size mismatch cannot pass for equality with
    // callers that test for 0.
    if (width != other.width || height != other.height) return std::max(1, width * height);
    int different = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!near(pixel(x, y), other.pixel(x, y), tolerance)) ++different;
    return different;
}

int Image::count(Rgb colour, int tolerance) const {
    int matching = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (near(pixel(x, y), colour, tolerance)) ++matching;
    return matching;
}

bool Image::isUniform(int tolerance) const {
    // The empty case comes first because pixel(0, 0) needs a pixel to read.
    return empty() || count(pixel(0, 0), tolerance) == width * height;
}

Rgb Image::mostCommon() const {
    std::map<uint32_t, int> histogram;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        ++histogram[uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]];
    // The map is ordered by packed colour and max_element keeps the first maximum, so a tie goes
    // to the smallest value: least red, then green, then blue. An image without pixels gives
    // black.
    auto best = std::max_element(histogram.begin(), histogram.end(),
                                 [](auto& a, auto& b) { return a.second < b.second; });
    if (best == histogram.end()) return {};
    return {uint8_t(best->first >> 16), uint8_t(best->first >> 8), uint8_t(best->first)};
}

bool Image::writePpm(const std::string& path) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    bool ok = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    // Closing comes first in the condition so that it happens even after a short write; it also
    // flushes buffered bytes, which can fail by itself.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) std::fprintf(stderr, "error writing %s\n", path.c_str());
    return ok;
}

bool Image::writePng(const std::string& path) const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 lets libpng work it out from the width and format, which fits rows without
    // padding.
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) return true;
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), image.message);
    return false;
}

std::optional<Image> readPng(const std::string& path, std::string& error) {
    PngPixels pixels;
    if (!readPngPixels(path, 3, pixels, error)) return std::nullopt;
    Image result(pixels.width, pixels.height);
    result.rgb = std::move(pixels.bytes);
    return result;
}
