#include "program/harness/Image.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>

std::string Rgb::hex() const {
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
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return {p[0], p[1], p[2]};
}

void Image::setPixel(int x, int y, Rgb colour) {
    uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

Image Image::crop(const Rect& area) const {
    int x0 = std::clamp(area.x, 0, width), y0 = std::clamp(area.y, 0, height);
    int x1 = std::clamp(area.x + area.width, x0, width);
    int y1 = std::clamp(area.y + area.height, y0, height);
    Image result(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            result.setPixel(x - x0, y - y0, pixel(x, y));
    return result;
}

namespace {
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}
} // namespace

int Image::countDifferent(const Image& other, int tolerance) const {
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
    return empty() || count(pixel(0, 0), tolerance) == width * height;
}

Rgb Image::mostCommon() const {
    std::map<uint32_t, int> histogram;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        ++histogram[uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]];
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
    ok = std::fclose(file) == 0 && ok;
    if (!ok) std::fprintf(stderr, "error writing %s\n", path.c_str());
    return ok;
}

namespace {
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    putBigEndian(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian(out, crc32(&out[start], out.size() - start));
}
} // namespace

bool Image::writePng(const std::string& path) const {
    // Scanlines, each led by filter byte 0, in a zlib stream of stored (uncompressed) blocks.
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + std::ptrdiff_t(y) * width * 3,
                   rgb.begin() + std::ptrdiff_t(y + 1) * width * 3);
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    size_t offset = 0;
    do {
        size_t length = std::min<size_t>(65535, raw.size() - offset);
        zlib.push_back(offset + length == raw.size() ? 1 : 0); // the last block says so
        zlib.push_back(uint8_t(length));
        zlib.push_back(uint8_t(length >> 8));
        zlib.push_back(uint8_t(~length));
        zlib.push_back(uint8_t(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + std::ptrdiff_t(offset),
                    raw.begin() + std::ptrdiff_t(offset + length));
        offset += length;
    } while (offset < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(zlib, b << 16 | a);

    std::vector<uint8_t> header;
    putBigEndian(header, uint32_t(width));
    putBigEndian(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, no interlace

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", {});

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok) std::fprintf(stderr, "error writing %s\n", path.c_str());
    return ok;
}
