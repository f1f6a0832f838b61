#pragma once

// Whole files as strings of bytes, for the tests of every kind.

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
