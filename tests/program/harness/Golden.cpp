#include "program/harness/Golden.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#ifndef ORVANE_TESTS_DIR
#error "ORVANE_TESTS_DIR must name the source tree's tests folder"
#endif

namespace fs = std::filesystem;

namespace {

uint32_t bigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool refreshing() {
    const char* value = std::getenv("ORVANE_REFRESH_GOLDEN");
    return value && std::string(value) == "1";
}

// Where the Modeler keeps a failed test's artifacts (see Modeler::saveFailureArtifacts).
fs::path artifactFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const char* base = std::getenv("ORVANE_PROGRAM_ARTIFACTS");
    return fs::path(base && *base ? base : "program-artifacts") /
           (test ? std::string(test->test_suite_name()) + "." + test->name() : "unknown");
}

// The differing pixels in red over a dimmed copy of the golden picture.
Image differenceImage(const Image& shot, const Image& golden, int tolerance) {
    Image out(golden.width, golden.height);
    for (int y = 0; y < golden.height; ++y)
        for (int x = 0; x < golden.width; ++x) {
            Rgb g = golden.pixel(x, y);
            Rgb s = shot.pixel(x, y);
            bool near = std::abs(g.r - s.r) <= tolerance && std::abs(g.g - s.g) <= tolerance &&
                        std::abs(g.b - s.b) <= tolerance;
            out.setPixel(x, y,
                         near ? Rgb{uint8_t(g.r / 3), uint8_t(g.g / 3), uint8_t(g.b / 3)}
                              : Rgb{255, 0, 0});
        }
    return out;
}

} // namespace

std::string goldenFolder() {
    return std::string(ORVANE_TESTS_DIR) + "/program/golden";
}

std::optional<Image> readPng(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) {
        error = path + " is not a PNG file";
        return std::nullopt;
    }

    int width = 0, height = 0;
    std::vector<uint8_t> zlib;
    bool ended = false;
    for (size_t at = 8; at + 12 <= file.size() && !ended;) {
        const uint32_t length = bigEndian(&file[at]);
        if (length > file.size() - at - 12) break;
        const std::string type(file.begin() + std::ptrdiff_t(at + 4),
                               file.begin() + std::ptrdiff_t(at + 8));
        const uint8_t* data = &file[at + 8];
        if (type == "IHDR") {
            if (length != 13 || data[8] != 8 || data[9] != 2 || data[12] != 0) {
                error = path + " is not an 8-bit RGB PNG without interlacing";
                return std::nullopt;
            }
            width = int(bigEndian(data));
            height = int(bigEndian(data + 4));
        } else if (type == "IDAT") {
            zlib.insert(zlib.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!ended || width <= 0 || height <= 0 || zlib.size() < 2) {
        error = path + " is cut short or has no picture";
        return std::nullopt;
    }

    // A zlib stream of stored blocks: each a header byte, the length, its complement, data.
    std::vector<uint8_t> raw;
    size_t at = 2;
    for (bool last = false; !last;) {
        if (at + 5 > zlib.size() || (zlib[at] & 0x06) != 0) {
            error = path + " is compressed; only the harness's uncompressed PNGs can be read";
            return std::nullopt;
        }
        last = zlib[at] & 1;
        const size_t length = size_t(zlib[at + 1]) | size_t(zlib[at + 2]) << 8;
        at += 5;
        if (at + length > zlib.size()) {
            error = path + " has a block running past its end";
            return std::nullopt;
        }
        raw.insert(raw.end(), zlib.begin() + std::ptrdiff_t(at),
                   zlib.begin() + std::ptrdiff_t(at + length));
        at += length;
    }

    const size_t stride = size_t(width) * 3 + 1;
    if (raw.size() != stride * size_t(height)) {
        error = path + " holds " + std::to_string(raw.size()) + " bytes of pixels, not " +
                std::to_string(stride * size_t(height));
        return std::nullopt;
    }
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = &raw[size_t(y) * stride];
        if (line[0] != 0) {
            error = path + " uses PNG filters; only unfiltered lines can be read";
            return std::nullopt;
        }
        std::copy(line + 1, line + stride, image.rgb.begin() + std::ptrdiff_t(y) * width * 3);
    }
    return image;
}

::testing::AssertionResult matchesGolden(const Image& shot, const std::string& name,
                                         GoldenTolerance tolerance) {
    const std::string path = goldenFolder() + "/" + name + ".png";
    if (refreshing()) {
        std::error_code ignored;
        fs::create_directories(goldenFolder(), ignored);
        if (!shot.writePng(path)) return ::testing::AssertionFailure() << "cannot write " << path;
        std::fprintf(stderr, "refreshed the golden picture %s\n", path.c_str());
        return ::testing::AssertionSuccess();
    }
    std::string error;
    std::optional<Image> golden = readPng(path, error);
    if (!golden)
        return ::testing::AssertionFailure()
               << error << " (ORVANE_REFRESH_GOLDEN=1 writes it anew)";
    if (golden->width != shot.width || golden->height != shot.height)
        return ::testing::AssertionFailure()
               << "the capture is " << shot.width << "x" << shot.height << ", the golden picture "
               << path << " " << golden->width << "x" << golden->height;
    const int different = shot.countDifferent(*golden, tolerance.channel);
    if (different <= tolerance.pixels) return ::testing::AssertionSuccess();

    auto failure = ::testing::AssertionFailure()
                   << different << " pixels differ from " << path << " by more than "
                   << tolerance.channel << " in some channel (" << tolerance.pixels << " allowed)";
    std::error_code made;
    const fs::path folder = artifactFolder();
    fs::create_directories(folder, made);
    const std::string actual = (folder / (name + ".actual.png")).string();
    const std::string diff = (folder / (name + ".diff.png")).string();
    if (!made && shot.writePng(actual) &&
        differenceImage(shot, *golden, tolerance.channel).writePng(diff))
        failure << "; the capture is in " << fs::absolute(actual).string()
                << ", the differing pixels in " << fs::absolute(diff).string();
    return failure;
}
