#pragma once

// Whole files as strings of bytes, for the tests of every kind, and a comparison of them
// that says where they differ instead of printing pictures and meshes whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// Every byte of the file; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes as the whole file, created or truncated; false if they could not all be written.
inline bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out.flush());
}

// Up to 16 bytes from `at`, printable ones as they are and the others as \xNN.
inline std::string bytesAt(const std::string& bytes, std::size_t at) {
    std::string text;
    for (std::size_t i = at; i < bytes.size() && i < at + 16; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        }
    }
    return "\"" + text + "\"";
}

// Success when the two are the same bytes; otherwise the sizes, the offset of the first
// difference and the bytes from there in each, never the whole of either.
inline ::testing::AssertionResult sameBytes(const std::string& actual,
                                            const std::string& expected) {
    const std::size_t common = std::min(actual.size(), expected.size());
    const std::size_t first =
        std::mismatch(actual.begin(), actual.begin() + common, expected.begin()).first -
        actual.begin();
    if (first == common && actual.size() == expected.size())
        return ::testing::AssertionSuccess() << "the same " << actual.size() << " bytes";
    return ::testing::AssertionFailure()
           << actual.size() << " bytes against " << expected.size()
           << " expected; the first difference at byte " << first << ": " << bytesAt(actual, first)
           << " against " << bytesAt(expected, first);
}

// The two files hold the same bytes; a file that cannot be read is a failure of its own.
inline ::testing::AssertionResult sameFile(const std::string& actual, const std::string& expected) {
    for (const std::string& path : {actual, expected})
        if (!std::ifstream(path, std::ios::binary))
            return ::testing::AssertionFailure() << path << " cannot be read";
    return sameBytes(readFile(actual), readFile(expected))
           << " (" << actual << " and " << expected << ")";
}
