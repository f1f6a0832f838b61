#include "files/Bmp.h"

#include "files/MessageText.h"
#include "files/ReadingFile.h"
#include "files/ReplacingFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/stat.h>

namespace {
const int kFileHeaderSize = 14;
const int kInfoHeaderSize = 40;
const int kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
const uint32_t kPixelsPerMeter = 2834; // 72 dots per inch

// Every row in the file is padded to a multiple of 4 bytes.
int64_t strideOf(int64_t width) {
    return (3 * width + 3) / 4 * 4;
}

void put16(unsigned char* at, uint32_t value) {
    at[0] = value & 0xFF;
    at[1] = (value >> 8) & 0xFF;
}

void put32(unsigned char* at, uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

uint32_t get16(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8;
}

uint32_t get32(const unsigned char* at) {
    return get16(at) | get16(at + 2) << 16;
}

// The three bytes of the pixel at `from` in the other order (red-green-blue to blue-green-
// red or back), as the low three of a 32-bit word whose fourth byte is 0.
uint32_t swappedPixel(const unsigned char* from) {
    uint32_t word;
    std::memcpy(&word, from, 4); // the first byte of the next pixel comes along, unused
    return __builtin_bswap32(word) >> 8;
}

// One row of `width` pixels from `in` to `out` with red and blue swapped, a pixel a 32-bit
// move. Reads and writes nothing past the row's last pixel.
void swapRow(const unsigned char* in, unsigned char* out, int64_t width) {
    for (int64_t c = 0; c + 1 < width; ++c) {
        const uint32_t pixel = swappedPixel(in + 3 * c);
        std::memcpy(out + 3 * c, &pixel, 4);
    }
    const unsigned char* last = in + 3 * (width - 1);
    unsigned char* to = out + 3 * (width - 1);
    const unsigned char first = last[0], middle = last[1], third = last[2];
    to[0] = third;
    to[1] = middle;
    to[2] = first;
}
} // namespace

bool saveBmp(const char* path, int width, int height, const unsigned char* rgb) {
    if (!path || !*path) {
        std::fprintf(stderr, "Error: couldn't write a BMP file without a name\n");
        return false;
    }
    if (width <= 0 || height <= 0 || width > kBmpMaxSide || height > kBmpMaxSide || !rgb) {
        std::fprintf(stderr, "Error: can't save a %d x %d image as %s\n", width, height,
                     nameInMessage(path).c_str());
        return false;
    }
    ReplacingFile file(path);
    std::FILE* out = file.stream();
    if (!out) return false;
    writeBmp(out, width, height, rgb);
    // A failed fwrite leaves the stream in error, which commit() reports, naming the file.
    return file.commit();
}

bool writeBmp(std::FILE* out, int width, int height, const unsigned char* rgb) {
    const int64_t stride = strideOf(width);
    const int64_t rowBytes = 3 * int64_t(width);

    // BITMAPFILEHEADER, then BITMAPINFOHEADER. bfReserved1 and bfReserved2, biCompression
    // (BI_RGB: none), biSizeImage (0 is allowed uncompressed), biClrUsed and biClrImportant
    // stay 0.
    unsigned char header[kHeadersSize] = {};
    header[0] = 'B'; // bfType
    header[1] = 'M';
    put32(header + 2, uint32_t(kHeadersSize + stride * height)); // bfSize
    put32(header + 10, kHeadersSize);                            // bfOffBits
    put32(header + 14, kInfoHeaderSize);                         // biSize
    put32(header + 18, uint32_t(width));                         // biWidth
    put32(header + 22, uint32_t(height)); // biHeight, positive: bottom row first
    put16(header + 26, 1);                // biPlanes
    put16(header + 28, 24);               // biBitCount
    put32(header + 38, kPixelsPerMeter);  // biXPelsPerMeter
    put32(header + 42, kPixelsPerMeter);  // biYPelsPerMeter

    bool written = std::fwrite(header, 1, sizeof header, out) == sizeof header;

    // Rows go out a megabyte or so at a time: one call per row is thousands of calls for a
    // large image.
    const int64_t rowsAtOnce = std::max<int64_t>(1, (int64_t(1) << 20) / stride);
    std::vector<unsigned char> rows(size_t(stride * rowsAtOnce));
    for (int i = 0; written && i < height;) {
        const int64_t count = std::min<int64_t>(rowsAtOnce, height - i);
        for (int64_t r = 0; r < count; ++r, ++i) {
            unsigned char* row = rows.data() + r * stride;
            swapRow(rgb + rowBytes * i, row, width);
            std::fill(row + rowBytes, row + stride, 0); // the pad bytes
        }
        written =
            std::fwrite(rows.data(), 1, size_t(stride * count), out) == size_t(stride * count);
    }
    return written;
}

unsigned char* loadBmp(const char* path, int* width, int* height) {
    if (!path || !width || !height) return nullptr;
    // Not fopen: a named pipe would keep it waiting for a writer.
    const ReadingFile file(path);
    std::FILE* in = file.stream();
    if (!in) return nullptr;

    unsigned char header[kHeadersSize];
    if (std::fread(header, 1, sizeof header, in) != sizeof header) return nullptr;
    if (header[0] != 'B' || header[1] != 'M') return nullptr; // bfType
    if (get16(header + 28) != 24) return nullptr;             // biBitCount
    // biWidth and biHeight; a negative height would be a top-down file.
    const int64_t w = int32_t(get32(header + 18));
    const int64_t h = int32_t(get32(header + 22));
    if (w <= 0 || h <= 0 || w > kBmpMaxSide || h > kBmpMaxSide) return nullptr;

    // The file is untrusted: the pixel block must lie wholly inside it, after the headers,
    // before anything is allocated for it. Bounded sides keep these products far from
    // overflow.
    const int64_t offset = get32(header + 10); // bfOffBits
    const int64_t stride = strideOf(w);
    const int64_t size = stride * h;
    struct stat info;
    if (fstat(fileno(in), &info) != 0) return nullptr;
    if (offset < kHeadersSize || offset + size > int64_t(info.st_size)) return nullptr;

    // Later header versions are longer but start with the same 40 bytes; the offset skips
    // whatever lies between the headers and the pixels.
    if (std::fseek(in, long(offset), SEEK_SET) != 0) return nullptr;
    // Four bytes more than the pixels, for the 32-bit moves below.
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[size + 4]);
    if (!pixels) return nullptr;
    if (std::fread(pixels.get(), 1, size, in) != size_t(size)) return nullptr;
    std::memset(pixels.get() + size, 0, 4);

    // Blue-green-red to red-green-blue, dropping each row's pad bytes. Rows only move
    // towards the start; each pixel's move but a row's last also writes the first byte of
    // the next place, which may be the next pixel itself: that one is read before.
    unsigned char* out = pixels.get();
    for (int64_t r = 0; r < h; ++r) {
        const unsigned char* in = pixels.get() + r * stride;
        uint32_t pixel = swappedPixel(in);
        for (int64_t c = 0; c + 1 < w; ++c, in += 3, out += 3) {
            const uint32_t next = swappedPixel(in + 3);
            std::memcpy(out, &pixel, 4);
            pixel = next;
        }
        std::memcpy(out, &pixel, 3); // the next row's first byte may come right after
        out += 3;
    }
    *width = int(w);
    *height = int(h);
    return pixels.release();
}
