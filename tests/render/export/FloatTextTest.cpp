// The mesh files' numbers: a float's shortest exact text, the very bytes printf writes.

#include "render/export/FloatText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// The text of each number is printf's "%.9g", to the byte: floats from every part of the
// range (bit patterns in even steps over all 2^32 of them, and at random), and around each
// power of ten, where the nine digits round up into a tenth and the form changes.
TEST(FloatText, IsWhatPrintfWrites) {
    std::vector<float> numbers;
    auto fromBits = [](std::uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    };
    for (std::uint64_t bits = 0; bits < (std::uint64_t(1) << 32); bits += 997)
        numbers.push_back(fromBits(std::uint32_t(bits)));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> mesh(-30, 30), unit(-1, 1);
    for (int i = 0; i < 1000000; ++i) {
        numbers.push_back(mesh(random));
        numbers.push_back(unit(random));
        numbers.push_back(fromBits(std::uint32_t(random())));
    }
    for (int k = -21; k <= 12; ++k) {
        const float power = float(std::pow(10.0, k));
        float below = power, above = power;
        for (int i = 0; i < 300; ++i) {
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, 1e30f);
            for (const float f : {below, above, -below, -above, power})
                numbers.push_back(f);
        }
    }
    const float limits = std::numeric_limits<float>::max();
    for (const float f :
         {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 16777216.0f, 16777215.0f, 8388608.5f, 9.53674316e-07f,
          9.5367425e-07f, limits, -limits, std::numeric_limits<float>::min(),
          std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
          -std::numeric_limits<float>::quiet_NaN()})
        numbers.push_back(f);

    size_t wrong = 0;
    for (const float f : numbers) {
        char expected[64], text[kFloatTextRoom + 4];
        std::snprintf(expected, sizeof expected, "%.9g", f);
        std::memset(text, '#', sizeof text);
        char* end = formatFloat(text, f);
        const bool inRoom = std::count(text + kFloatTextRoom, text + sizeof text, '#') == 4 &&
                            end - text <= kFloatTextLength;
        *end = 0;
        if ((std::strcmp(text, expected) != 0 || !inRoom) && ++wrong <= 10)
            ADD_FAILURE() << "printf writes " << expected << ", formatFloat " << text
                          << (inRoom ? "" : " beyond its room");
    }
    EXPECT_EQ(wrong, 0u) << "of " << numbers.size();
}
