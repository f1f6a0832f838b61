#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// A fresh folder under $TMPDIR (or /tmp), named after the prefix, removed with everything
// in it. Throws std::runtime_error when it cannot be made, so that no test goes on with a
// folder that is not there.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "orvane-files") {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            throw std::runtime_error("cannot create a temporary folder " + pattern + ": " +
                                     std::strerror(errno));
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of the entry `name` in the folder.
    std::string path(const std::string& name) const { return path_ + "/" + name; }

    // The names in the folder, hidden ones included.
    std::set<std::string> names() const;

private:
    std::string path_;
};

// What is in `folder`, hidden entries included (a save's temporary file), sorted: the names
// in it, or with `recursive` every file and folder below it as paths relative to it.
inline std::vector<std::string> entriesIn(const std::string& folder, bool recursive) {
    namespace fs = std::filesystem;
    std::vector<std::string> entries;
    auto add = [&](const fs::directory_entry& entry) {
        entries.push_back(entry.path().lexically_relative(folder).string());
    };
    if (recursive)
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            add(entry);
    else
        for (const auto& entry : fs::directory_iterator(folder))
            add(entry);
    std::sort(entries.begin(), entries.end());
    return entries;
}
inline std::vector<std::string> namesIn(const std::string& folder) {
    return entriesIn(folder, false);
}
inline std::vector<std::string> entriesUnder(const std::string& folder) {
    return entriesIn(folder, true);
}

inline std::set<std::string> TempDir::names() const {
    const std::vector<std::string> names = namesIn(path_);
    return std::set<std::string>(names.begin(), names.end());
}
