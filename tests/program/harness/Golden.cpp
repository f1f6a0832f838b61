/*
 * Compares a capture with a stored PNG of the given name, or overwrites that PNG when an
 * environment variable asks for it. A comparison goes from reading the stored picture through a
 * size check to a count of differing pixels; if too many differ, the capture and a picture of the
 * differences are written to the artifact folder and named in the failure message.
 */
#include "program/harness/Golden.h"

#include "program/harness/Modeler.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#ifndef ORVANE_TESTS_DIR
#error "ORVANE_TESTS_DIR must name the source tree's tests folder"
#endif

namespace fs = std::filesystem;

namespace {

// Just the exact value "1" turns refreshing on; unset, empty or "true" leaves the comparison in
// force.
bool refreshing() {
    const char* value = std::getenv("ORVANE_REFRESH_GOLDEN");
    return value && std::string(value) == "1";
}

// The differing pixels in red over a dimmed copy of the golden picture.
Image differenceImage(const Image& shot, const Image& golden, int tolerance) {
    // Both pictures must have the same size, since the capture is read at the golden picture's
    // coordinates; matchesGolden checks this first.
    Image out(golden.width, golden.height);
    for (int y = 0; y < golden.height; ++y)
        for (int x = 0; x < golden.width; ++x) {
            Rgb g = golden.pixel(x, y);
            Rgb s = shot.pixel(x, y);
            bool near = std::abs(g.r - s.r) <= tolerance && std::abs(g.g - s.g) <= tolerance &&
                        std::abs(g.b - s.b) <= tolerance;
            // A third of 255 is 85, so no matching pixel is bright enough to be mistaken for the
            // full red of a differing one.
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

::testing::AssertionResult matchesGolden(const Image& shot, const std::string& name,
                                         GoldenTolerance tolerance) {
    const std::string path = goldenFolder() + "/" + name + ".png";
    // Refreshing returns before anything is compared, so a test run this way passes whenever the
    // file can be written.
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
    // Two limits work together: the channel tolerance decides whether a pixel counts as different,
    // the pixel tolerance how many such pixels may pass. With 5 allowed, 5 pass and 6 fail.
    if (different <= tolerance.pixels) return ::testing::AssertionSuccess();

    auto failure = ::testing::AssertionFailure()
                   << different << " pixels differ from " << path << " by more than "
                   << tolerance.channel << " in some channel (" << tolerance.pixels << " allowed)";
    // Saving the pictures is a help only: if the folder or either file cannot be written, the
    // mismatch is still reported, without the paths.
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
