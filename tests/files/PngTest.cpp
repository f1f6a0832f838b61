/*
 * Checks the PNG writers by saving pixels into a temporary folder and decoding the files again.
 * Pixel buffers here start with the bottom row, while the decoder returns the top row first, so
 * readBack reverses the rows before a comparison. roundTrip opens the stream itself and calls
 * writePng at a chosen level. The last test uses the two functions that take a path, and also
 * looks at what a failed save prints and leaves in the folder.
 */
#include "files/Png.h"

#include "support/FileContents.h"
#include "support/Messages.h"
#include "support/PngPixels.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
// The file read back by libpng in its own order (top row first) and turned into ours
// (bottom row first); empty when libpng cannot read it.
std::vector<unsigned char> readBack(const std::string& path, int channels, int& width,
                                    int& height) {
    PngPixels pixels;
    std::string error;
    // A failed read leaves width and height untouched, so callers start them at 0 and their size
    // checks fail too.
    if (!readPngPixels(path, channels, pixels, error)) return {};
    width = pixels.width;
    height = pixels.height;
    const size_t row = size_t(width) * size_t(channels);
    std::vector<unsigned char> flipped(pixels.bytes.size());
    // With height 3, decoded row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(&pixels.bytes[row * size_t(y)], row, &flipped[row * size_t(height - 1 - y)]);
    return flipped;
}

// A picture that no two rows or channels share, so a flipped or shifted row shows.
std::vector<unsigned char> pattern(int width, int height, int channels) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * size_t(channels));
    // Without the i / 13 term the bytes would repeat every 256 positions. In a 5x3 RGB picture the
    // rows start with 0, 106 and 212.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (unsigned char)(i * 7 + i / 13);
    return pixels;
}

// Saves through writePng into a file of the folder and reads it back; the file's size too.
std::vector<unsigned char> roundTrip(const TempDir& dir, const std::vector<unsigned char>& pixels,
                                     int width, int height, int channels, int level,
                                     long* size = nullptr) {
    const std::string path = dir.path("picture.png");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(out);
    // EXPECT_TRUE records the failure but does not stop, so a null stream has to be turned away
    // here.
    if (!out) return {};
    EXPECT_TRUE(writePng(out, path.c_str(), width, height, pixels.data(), channels, level));
    // Closed before the file is measured and read by path, since the stream may still hold bytes
    // in its buffer.
    std::fclose(out);
    if (size) *size = long(readFile(path).size());
    int w = 0, h = 0;
    std::vector<unsigned char> back = readBack(path, channels, w, h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    return back;
}
} // namespace

// Every level gives the same pixels, with or without alpha; the levels trade time for room.
TEST(Png, EveryLevelKeepsThePixelsAndTheHigherOnesTakeLessRoom) {
    TempDir dir;
    for (const int channels : {3, 4}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        // Like a frame: a shaded shape on black.
        const int width = 64, height = 48;
        // Zeros give the black background and, with four channels, an alpha of 0 outside the
        // shape.
        std::vector<unsigned char> pixels(size_t(width * height * channels), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int dx = x - 30, dy = y - 22;
                // A disc of radius 20 around (30, 22): x runs from 10 to 50 and y from 2 to 42,
                // inside the 64x48 picture.
                if (dx * dx + dy * dy > 400) continue;
                unsigned char* p = &pixels[size_t((y * width + x) * channels)];
                // No channel wraps inside the disc: red peaks at 40 + 3 * 50 = 190, green and blue
                // stay lower.
                p[0] = (unsigned char)(40 + 3 * x), p[1] = (unsigned char)(180 - 2 * y);
                p[2] = (unsigned char)(90 + x + y);
                if (channels == 4) p[3] = 255;
            }
        long stored = 0, fast = 0, smallest = 0;
        for (int level = kPngFastestLevel; level <= kPngSmallestLevel; ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            long size = 0;
            EXPECT_EQ(roundTrip(dir, pixels, width, height, channels, level, &size), pixels);
            // The size named stored belongs to the fastest level, and fast to the default one.
            if (level == kPngFastestLevel) stored = size;
            if (level == kPngDefaultLevel) fast = size;
            if (level == kPngSmallestLevel) smallest = size;
        }
        EXPECT_LT(fast, stored);
        // A tie is allowed here, but not between the default and the fastest level.
        EXPECT_LE(smallest, fast);
    }
}

TEST(Png, SaveWritesTheFileAndEachFailureIsOneLineNamingIt) {
    TempDir dir;
    const std::vector<unsigned char> rgb = pattern(5, 3, 3), rgba = pattern(5, 3, 4);
    ASSERT_TRUE(savePng(dir.path("rgb.png").c_str(), 5, 3, rgb.data()));
    ASSERT_TRUE(savePngWithAlpha(dir.path("rgba.png").c_str(), 5, 3, rgba.data()));
    int w = 0, h = 0;
    EXPECT_EQ(readBack(dir.path("rgb.png"), 3, w, h), rgb);
    EXPECT_EQ(readBack(dir.path("rgba.png"), 4, w, h), rgba);

    const std::string missing = dir.path("no-such-folder/picture.png");
    const std::string empty = dir.path("empty.png");
    struct Case {
        std::string path;
        int width, height;
    };
    // The first case fails on its folder; the other two have a usable folder but a width of 0 or a
    // negative height.
    for (const Case& c : {Case{missing, 5, 3}, Case{empty, 0, 3}, Case{empty, 5, -1}}) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(savePng(c.path.c_str(), c.width, c.height, rgb.data()));
        EXPECT_TRUE(isOneLineNaming(testing::internal::GetCapturedStderr(), c.path));
    }
    // Only the two good saves may have left a file, so a refused size must not leave an empty.png
    // behind.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"rgb.png", "rgba.png"}));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(savePng("", 5, 3, rgb.data()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: couldn't write a PNG file without a name\n");
}
