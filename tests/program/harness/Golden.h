#pragma once

// Golden screenshots: pictures kept in the repository (tests/program/golden/NAME.png) that a
// capture must match, within a small tolerance, because a renderer may shift an edge pixel
// or round a shade differently after an update of its own.
//
// With ORVANE_REFRESH_GOLDEN=1 in the environment the comparison writes the capture as the
// new golden picture instead, and passes.

#include "program/harness/Image.h"

#include <gtest/gtest.h>

#include <string>

struct GoldenTolerance {
    int channel = 8;  // largest difference of one channel that still counts as equal
    int pixels = 100; // how many pixels may differ by more
};

// The folder of the golden pictures in the source tree.
std::string goldenFolder();

// Compares the capture with the golden picture NAME.png. On a mismatch, saves the capture
// and a picture of the differing pixels (red) beside the failed test's other artifacts, and
// says where they are.
::testing::AssertionResult matchesGolden(const Image& shot, const std::string& name,
                                         GoldenTolerance tolerance = {});
