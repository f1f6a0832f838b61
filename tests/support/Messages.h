#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

// What a file function prints when it fails: exactly one line, and it names the file.
inline ::testing::AssertionResult isOneLineNaming(const std::string& messages,
                                                  const std::string& path) {
    if (std::count(messages.begin(), messages.end(), '\n') != 1 || messages.back() != '\n')
        return ::testing::AssertionFailure() << "not one line: \"" << messages << "\"";
    if (messages.find(path) == std::string::npos)
        return ::testing::AssertionFailure() << "\"" << messages << "\" does not name " << path;
    return ::testing::AssertionSuccess();
}

// How many lines of `text` are exactly `line`.
inline int countLines(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    int count = 0;
    for (std::string each; std::getline(in, each);)
        if (each == line) ++count;
    return count;
}
