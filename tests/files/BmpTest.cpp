/*
 * Checks saving and loading of 24-bit BMP images, both against each other and against bytes built
 * independently here. saveBmp takes packed red-green-blue rows, row zero being the bottom one, and
 * writes blue-green-red rows padded to four bytes after 54 header bytes. loadBmp reverses this,
 * giving the size through its pointers and an array that load() takes ownership of. bmpBytes()
 * builds files with chosen fields, so loading is tested without saveBmp and with contents that
 * must be refused. Failed saves must name the path and leave the previous file alone, while failed
 * loads stay silent.
 */
#include "files/Bmp.h"

#include "files/NonRegularFiles.h"
#include "support/FileContents.h"
#include "support/FileSizeLimit.h"
#include "support/InChild.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
// The casts matter where char is signed: a byte such as 0x9B would otherwise extend to a negative
// int and spoil the upper bits.
uint32_t le16(const std::string& bytes, size_t at) {
    return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8;
}
// Low half first: 301974 is stored as 96 9B 04 00 in hex, which reads as 0x9B96 | 0x0004 << 16.
uint32_t le32(const std::string& bytes, size_t at) {
    return le16(bytes, at) | le16(bytes, at + 2) << 16;
}
// Overwrites four bytes in place, so the string must already reach at least to at + 4.
void put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// An image whose every byte differs from its neighbours, so swaps and shifts show.
std::vector<unsigned char> patternImage(int width, int height) {
    // Widening the first factor makes the whole product a size_t calculation.
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    // Gives 11, 48, 85 and so on modulo 256. As 37 is odd, a value comes back only after 256
    // bytes.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (unsigned char)(i * 37 + 11);
    return rgb;
}

// A file built field by field, for files saveBmp would never write.
struct BmpFields {
    std::string type = "BM";
    int32_t width = 2;
    int32_t height = 2;
    uint16_t bitCount = 24;
    uint32_t infoSize = 40;
    int64_t gap = 0;         // bytes between the info header and the pixels
    int64_t offBits = -1;    // -1: where the pixels really start
    int64_t pixelBytes = -1; // -1: stride × |height|, all that a lenient reader would want
    std::string pixels;      // written first, then filler up to pixelBytes
};

// Fields may contradict each other: nothing is checked, only written. infoSize must be at least
// 16, because the fields set below reach byte 29.
std::string bmpBytes(const BmpFields& f) {
    // Everything starts as zero, so header fields not set below, such as the compression, read as
    // 0.
    std::string bytes(14 + f.infoSize + f.gap, '\0');
    bytes[0] = f.type[0];
    bytes[1] = f.type[1];
    // Rounds the row up to a multiple of four: width 5 gives 15 bytes and a stride of 16. The
    // 64-bit arithmetic keeps the huge widths used in the refusal tests from overflowing.
    const int64_t stride = (3 * int64_t(f.width) + 3) / 4 * 4;
    const int64_t rows = f.height < 0 ? -int64_t(f.height) : f.height;
    // A negative width can make the stride negative; it counts as 0 so that the length passed to
    // resize stays valid.
    const int64_t pixelBytes =
        f.pixelBytes >= 0 ? f.pixelBytes : std::max<int64_t>(stride, 0) * rows;
    put32(bytes, 2, uint32_t(bytes.size() + pixelBytes));
    // At this point bytes holds the headers and the gap but no pixels, so its size is where the
    // pixels start.
    put32(bytes, 10, uint32_t(f.offBits >= 0 ? f.offBits : int64_t(bytes.size())));
    put32(bytes, 14, f.infoSize);
    put32(bytes, 18, uint32_t(f.width));
    put32(bytes, 22, uint32_t(f.height));
    bytes[26] = 1;
    bytes[28] = char(f.bitCount & 0xFF);
    bytes[29] = char(f.bitCount >> 8);
    std::string pixels = f.pixels.substr(0, size_t(pixelBytes));
    // Cuts or fills to exactly pixelBytes. The filler is non-zero, so it cannot pass for padding.
    pixels.resize(size_t(pixelBytes), '\x5A');
    return bytes + pixels;
}

// A 2 x 2 image: rows are stored bottom row first, blue-green-red, padded to 8 bytes.
const unsigned char kTwoByTwo[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// The explicit length is needed because the data contains zero bytes, at which a plain string
// constructor would stop.
const std::string kTwoByTwoFilePixels("\3\2\1\6\5\4\0\0\x09\x08\x07\x0c\x0b\x0a\0\0", 16);

// Owns the loaded array and frees it with delete[]. The size starts at -7, which no valid image
// has, so a size that was never stored is noticed.
struct Loaded {
    std::unique_ptr<unsigned char[]> pixels;
    int width = -7;
    int height = -7;
};

Loaded load(const std::string& path) {
    Loaded result;
    result.pixels.reset(loadBmp(path.c_str(), &result.width, &result.height));
    return result;
}
} // namespace

TEST(Bmp, SizesStridesAndExactRoundTrip) {
    struct Case {
        int width, height, stride, fileSize;
    };
    // The file size is 54 + stride * height. Width 5 needs 15 bytes a row, padded to 16, so three
    // rows make 102; width 340 needs 1020, already a multiple of four, so there is no padding.
    const Case cases[] = {
        {1, 1, 4, 58},
        {4, 2, 12, 78},
        {5, 3, 16, 102},
        {340, 296, 1020, 301974},
        {341, 296, 1024, 54 + 1024 * 296},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string path = dir.path("image.bmp");
        const std::vector<unsigned char> image = patternImage(c.width, c.height);
        ASSERT_TRUE(saveBmp(path.c_str(), c.width, c.height, image.data()));

        const std::string file = readFile(path);
        ASSERT_EQ(file.size(), size_t(c.fileSize));
        EXPECT_EQ(le32(file, 2), uint32_t(c.fileSize)); // bfSize
        // The pad bytes of each row must be zero and not leftovers from memory; at widths 4 and
        // 340 the inner loop has nothing to check.
        for (int row = 0; row < c.height; ++row)
            for (int pad = 3 * c.width; pad < c.stride; ++pad)
                ASSERT_EQ(file[54 + row * c.stride + pad], 0) << "row " << row;

        Loaded back = load(path);
        ASSERT_TRUE(back.pixels);
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), back.pixels.get()));
    }
}

// The pixels of the file, and those loaded back, are byte for byte what a plain loop over
// every pixel makes, at every width's padding (3 * width % 4 of 0 to 3), on rows that follow
// each other with and without pad bytes, and past the rows the save gathers at once.
TEST(Bmp, PixelsAreThoseAPlainLoopMakes) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{1, 1}, {2, 3},  {3, 2},    {4, 5},      {5, 1},    {7, 3},
                          {8, 2}, {64, 9}, {341, 17}, {1000, 400}, {4096, 70}};
    TempDir dir;
    std::mt19937 random(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<unsigned char> image(size_t(c.width) * c.height * 3);
        for (unsigned char& byte : image)
            byte = (unsigned char)random();
        const std::string path = dir.path("image.bmp");
        ASSERT_TRUE(saveBmp(path.c_str(), c.width, c.height, image.data()));

        const size_t stride = (3 * size_t(c.width) + 3) / 4 * 4;
        // Starts as zeros, so the pad bytes are already right and the loops fill in just the
        // pixels.
        std::string expected(stride * c.height, '\0');
        // The index 2 - k swaps red and blue: file byte 0 of a pixel comes from image byte 2, and
        // byte 1 stays in place. The row order is unchanged.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < 3; ++k)
                    expected[y * stride + 3 * x + k] =
                        char(image[(size_t(y) * c.width + x) * 3 + 2 - k]);
        const std::string file = readFile(path);
        // Has to stop the test on a mismatch, as substr below throws if the file is shorter than
        // its headers.
        ASSERT_EQ(file.size(), 54 + expected.size());
        // Comparing to a bool keeps a failure short; EXPECT_EQ would print both strings, up to 1.2
        // million bytes each.
        EXPECT_TRUE(file.substr(54) == expected);

        Loaded back = load(path);
        ASSERT_TRUE(back.pixels);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), back.pixels.get()));
    }
}

TEST(Bmp, WritesEveryHeaderFieldByteByByte) {
    TempDir dir;
    const std::string path = dir.path("five.bmp");
    ASSERT_TRUE(saveBmp(path.c_str(), 5, 3, patternImage(5, 3).data()));
    // clang-format off
    const unsigned char expected[54] = {
        'B', 'M', 102, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header
        40, 0, 0, 0,                                     // biSize
        5, 0, 0, 0, 3, 0, 0, 0,                          // width, height
        1, 0, 24, 0,                                     // planes, bits per pixel
        0, 0, 0, 0, 0, 0, 0, 0,                          // no compression, image size 0
        0x12, 0x0B, 0, 0, 0x12, 0x0B, 0, 0,              // 2834 pixels a metre, both ways
        0, 0, 0, 0, 0, 0, 0, 0,                          // colour counts
    };
    // clang-format on
    const std::string file = readFile(path);
    // Ensures that the loop's indexes exist before it reads them.
    ASSERT_GE(file.size(), 54u);
    for (int i = 0; i < 54; ++i)
        EXPECT_EQ(uint8_t(file[i]), expected[i]) << "byte " << i;
}

TEST(Bmp, SavesBlueGreenRedWithTheBottomRowFirst) {
    TempDir dir;
    const std::string path = dir.path("two.bmp");
    ASSERT_TRUE(saveBmp(path.c_str(), 2, 2, kTwoByTwo));
    // Checked against literal bytes, since a save and a load with the same mistake would still
    // agree with each other.
    EXPECT_EQ(readFile(path).substr(54), kTwoByTwoFilePixels);
}

TEST(Bmp, LoadsRedFirstWithTheFirstFileRowAsRowZero) {
    TempDir dir;
    const std::string path = dir.path("two.bmp");
    BmpFields fields;
    // The same bytes as in the save test, but here put into a file by bmpBytes, so loading is
    // judged without relying on saveBmp.
    fields.pixels = kTwoByTwoFilePixels;
    writeFile(path, bmpBytes(fields));

    Loaded back = load(path);
    ASSERT_TRUE(back.pixels);
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(std::vector<unsigned char>(back.pixels.get(), back.pixels.get() + 12),
              std::vector<unsigned char>(std::begin(kTwoByTwo), std::end(kTwoByTwo)));
}

TEST(Bmp, LoadsLaterHeaderVersionsThroughThePixelOffset) {
    struct Case {
        uint32_t infoSize;
        int64_t gap;
    };
    // The pixels start at 14 + 108 = 122, 14 + 124 = 138 and 148 bytes. A loader that assumed 54
    // would take header bytes for pixels.
    const Case cases[] = {{108, 0}, {124, 0}, {124, 10}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE("info header " + std::to_string(c.infoSize) + ", gap " +
                     std::to_string(c.gap));
        BmpFields fields;
        fields.infoSize = c.infoSize;
        fields.gap = c.gap;
        fields.pixels = kTwoByTwoFilePixels;
        const std::string path = dir.path("long-header.bmp");
        writeFile(path, bmpBytes(fields));

        Loaded back = load(path);
        ASSERT_TRUE(back.pixels);
        EXPECT_EQ(back.width, 2);
        EXPECT_EQ(back.height, 2);
        EXPECT_TRUE(std::equal(std::begin(kTwoByTwo), std::end(kTwoByTwo), back.pixels.get()));
    }
}

// Every way a file can fail to be a 24-bit bottom-up BMP, or be cut short. Sizes that would
// overflow or point outside the file come from untrusted files too: they must be refused
// before anything is allocated or read for them.
TEST(Bmp, RefusesFilesItCannotReadAndSaysNothing) {
    struct Case {
        const char* name;
        BmpFields fields;
        size_t keep = SIZE_MAX; // cut the file to this many bytes
    };
    // Returns the valid default fields with one change applied, so each case differs from a
    // loadable file just in what its name says.
    auto with = [](auto change) {
        BmpFields fields;
        change(fields);
        return fields;
    };
    // The offset cases start from the 70-byte default file: 54 + 16 points at its very end, and 55
    // leaves 15 of the 16 pixel bytes needed. Keeping 54 + 15 bytes instead cuts the last pixel
    // byte off.
    const Case cases[] = {
        {"8 bits a pixel", with([](BmpFields& f) { f.bitCount = 8; })},
        {"32 bits a pixel", with([](BmpFields& f) { f.bitCount = 32; })},
        {"type BA", with([](BmpFields& f) { f.type = "BA"; })},
        {"type MB", with([](BmpFields& f) { f.type = "MB"; })},
        {"zero width", with([](BmpFields& f) { f.width = 0; })},
        {"zero height", with([](BmpFields& f) { f.height = 0; })},
        {"negative width", with([](BmpFields& f) { f.width = -2; })},
        {"top-down (negative height)", with([](BmpFields& f) { f.height = -2; })},
        {"one pixel byte short", BmpFields(), 54 + 15},
        {"headers cut short", BmpFields(), 53},
        {"empty", BmpFields(), 0},
        {"huge width", with([](BmpFields& f) {
             f.width = INT32_MAX;
             // Set explicitly so that the test file stays tiny; the default would have bmpBytes
             // build all the pixels the header claims.
             f.pixelBytes = 16;
         })},
        {"huge height", with([](BmpFields& f) {
             f.height = INT32_MAX;
             f.pixelBytes = 16;
         })},
        // 3 × width wraps to 2 in 32 bits: a 4-byte stride for a 4-gigabyte row.
        {"row size overflows", with([](BmpFields& f) {
             f.width = 0x55555556;
             f.height = 1;
             f.pixelBytes = 4;
         })},
        // 65536 × 65536 × 3 wraps to 0 in 32 bits.
        {"image size overflows", with([](BmpFields& f) {
             f.width = 65536;
             f.height = 65536;
             f.pixelBytes = 16;
         })},
        {"wider than the cap", with([](BmpFields& f) {
             // The row is supplied in full, so the width limit is the reason left for refusing
             // this file.
             f.width = kBmpMaxSide + 1;
             f.height = 1;
             f.pixelBytes = (3 * (kBmpMaxSide + 1) + 3) / 4 * 4;
         })},
        {"offset past the end", with([](BmpFields& f) { f.offBits = 54 + 16; })},
        {"offset one byte too far", with([](BmpFields& f) { f.offBits = 55; })},
        {"largest offset", with([](BmpFields& f) { f.offBits = 0xFFFFFFFF; })},
        {"offset into the headers", with([](BmpFields& f) { f.offBits = 0; })},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = bmpBytes(c.fields);
        // The default keep is SIZE_MAX, which leaves the file whole. The header fields still
        // describe the uncut file.
        if (c.keep < bytes.size()) bytes.resize(c.keep);
        const std::string path = dir.path("bad.bmp");
        writeFile(path, bytes);

        // One capture for each case, so an unexpected message is reported under that case's name.
        testing::internal::CaptureStderr();
        Loaded back = load(path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(back.pixels);
    }

    testing::internal::CaptureStderr();
    EXPECT_FALSE(load(dir.path("missing.bmp")).pixels);
    EXPECT_FALSE(load(dir.path("")).pixels); // the folder itself
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A named pipe, a device or a folder is no image, and loading one never waits for data.
// Each load runs in a child process with a deadline.
TEST(Bmp, LoadRefusesWhatIsNoRegularFileWithoutWaiting) {
    const NonRegularFiles odd;
    ASSERT_TRUE(odd.made());
    for (const NonRegularFile& file : odd.all) {
        SCOPED_TRACE(file.description);
        // The lambda's value comes back as outcome.result: 0 means that nothing was loaded and
        // that the width and height were left untouched. A load that blocked, for instance on a
        // pipe nobody writes to, costs a deadline and not the whole test run.
        const ChildOutcome outcome = runInChild([&] {
            int width = -1, height = -1;
            std::unique_ptr<unsigned char[]> pixels(loadBmp(file.path.c_str(), &width, &height));
            return !pixels && width == -1 && height == -1 ? 0 : 1;
        });
        // Checked first, because a child that never finished has no meaningful result.
        ASSERT_TRUE(outcome.finished) << "loadBmp did not come back";
        EXPECT_EQ(outcome.result, 0) << "it loaded something";
        EXPECT_EQ(outcome.messages, "");
    }
}

TEST(Bmp, SaveReplacesALongerFileCompletely) {
    TempDir dir;
    const std::string path = dir.path("image.bmp");
    writeFile(path, std::string(5000, 'x'));
    const unsigned char pixel[3] = {10, 20, 30};
    ASSERT_TRUE(saveBmp(path.c_str(), 1, 1, pixel));
    // One pixel takes 3 bytes padded to 4, so 54 + 4 = 58, with nothing left of the 5000 old
    // bytes.
    EXPECT_EQ(readFile(path).size(), 58u);
    EXPECT_EQ(dir.names(), std::set<std::string>{"image.bmp"});
}

TEST(Bmp, FailedSaveNamesTheFileAndKeepsThePreviousOne) {
    TempDir dir;
    const std::string path = dir.path("snap.bmp");
    writeFile(path, "the previous picture");
    const std::vector<unsigned char> image = patternImage(340, 296);
    bool saved;
    testing::internal::CaptureStderr();
    {
        // The complete file would be 301974 bytes, so the headers and the first rows fit and a
        // later write fails. The result is kept in a variable and checked once the limit has
        // ended.
        FileSizeLimit limit(4096); // the disk fills up part-way through the pixels
        saved = saveBmp(path.c_str(), 340, 296, image.data());
    }
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    EXPECT_TRUE(isOneLineNaming(messages, path));
    EXPECT_EQ(readFile(path), "the previous picture");
    EXPECT_EQ(dir.names(), std::set<std::string>{"snap.bmp"}) << "no temporary file left";
}

TEST(Bmp, SaveToAPathThatCannotBeCreatedNamesIt) {
    TempDir dir;
    writeFile(dir.path("plain-file"), "not a folder");
    // An existing folder as the target: the name is taken by something that a saved image cannot
    // replace.
    std::filesystem::create_directory(dir.path("a-folder"));
    const std::string paths[] = {
        dir.path("plain-file/image.bmp"), // parent is a regular file: fails even as root
        dir.path("no-such-folder/image.bmp"),
        dir.path("a-folder"),
    };
    const std::vector<unsigned char> image = patternImage(4, 2);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(saveBmp(path.c_str(), 4, 2, image.data()));
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(isOneLineNaming(messages, path));
    }
    // Neither the missing folder nor a temporary file may appear, and the check below makes sure
    // that nothing was left inside the folder that was the target.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"plain-file", "a-folder"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path("a-folder")));
}

TEST(Bmp, SaveRefusesImagesWithoutPixels) {
    struct Case {
        int width, height;
        bool pixels;
    };
    const Case cases[] = {{0, 3, true},  {3, 0, true},  {-1, 2, true},
                          {2, -1, true}, {2, 2, false}, {kBmpMaxSide + 1, 1, true}};
    TempDir dir;
    const std::string path = dir.path("empty.bmp");
    // These 48 bytes cover the small cases but not a row of kBmpMaxSide + 1 pixels, so that size
    // has to be refused before any pixel is read.
    const std::vector<unsigned char> image = patternImage(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(saveBmp(path.c_str(), c.width, c.height, c.pixels ? image.data() : nullptr));
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(messages.find(path), std::string::npos) << messages;
        // The path is never written successfully in this test, so a file found here would come
        // from a refused save.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}
