/*
 * Runs a node script on one page, with a temporary folder as its HOME, and gathers what comes back
 * by two routes: tagged lines of its output, sorted by prefix into the fields of PageVisit, and
 * PNG files read from that folder. The pictures are loaded into memory before the folder's object
 * goes out of scope. The overlap measure then compares such a picture with another.
 */
#include "program/harness/Browser.h"

#include "program/harness/Process.h"
#include "support/TempDir.h"

#include <filesystem>
#include <sstream>

namespace {
// A download as JSON.stringify writes it (in quotes, with backslash escapes), back to its text.
std::string jsonText(const std::string& json) {
    // The loop bounds leave out the surrounding quotes. An escaped n or t becomes a newline or
    // tab; an escaped quote or backslash stands for itself.
    std::string text;
    for (size_t i = 1; i + 1 < json.size(); ++i) {
        // A backslash just before the closing quote has nothing to escape, so it is kept as text.
        if (json[i] != '\\' || i + 2 >= json.size()) {
            text += json[i];
            continue;
        }
        const char escaped = json[++i];
        text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
    }
    return text;
}

bool startsWith(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}
} // namespace

PageVisit visitPage(const std::string& path, int width, int height, const std::string& fragment,
                    const std::vector<std::string>& actions) {
    PageVisit visit;
    TempDir folder("orvane-browser");
    // Kept without the fragment, because the request filter below compares against it.
    const std::string address = "file://" + std::filesystem::absolute(path).string();
    std::vector<std::string> argv = {
        "node",        ORVANE_BROWSE_SCRIPT,  ORVANE_WEB_MODULES,    address + fragment,
        folder.path(), std::to_string(width), std::to_string(height)};
    argv.insert(argv.end(), actions.begin(), actions.end());
    // Chromium keeps its profile and caches under HOME.
    const CommandResult result =
        runCommand(argv, {"HOME=" + folder.path(), "PATH=/usr/bin:/bin"}, 240);
    visit.log = result.output;
    std::istringstream lines(result.output);
    bool done = false;
    for (std::string line; std::getline(lines, line);) {
        if (startsWith(line, "CONSOLE error ") || startsWith(line, "PAGEERROR "))
            visit.errors.push_back(line);
        if (startsWith(line, "REQUEST ")) {
            const std::string url = line.substr(8);
            // The page's own address counts with or without a fragment; the added "#" keeps a
            // longer file name with the same beginning from matching.
            const bool own = url == address || startsWith(url, (address + "#").c_str());
            if (!own && !startsWith(url, "data:") && !startsWith(url, "blob:"))
                visit.requests.push_back(url);
        }
        if (startsWith(line, "CLOCK ")) visit.clocks.push_back(line.substr(6));
        if (startsWith(line, "HASH ")) visit.hashes.push_back(line.substr(5));
        if (startsWith(line, "MESSAGE ")) visit.messages.push_back(line.substr(8));
        if (startsWith(line, "VALUES ")) visit.values.push_back(line.substr(7));
        if (startsWith(line, "SAVED ")) visit.saved.push_back(jsonText(line.substr(6)));
        done |= line == "DONE";
    }
    std::string error;
    // Shots are numbered from 0 and the first missing number ends the loop. An unreadable one is
    // skipped, so later shots then move down an index.
    for (int i = 0;; ++i) {
        const std::string shot = folder.path("shot-" + std::to_string(i) + ".png");
        if (!std::filesystem::exists(shot)) break;
        const std::optional<Image> picture = readPng(shot, error);
        if (picture) visit.shots.push_back(*picture);
    }
    const std::optional<Image> picture = readPng(folder.path("shot.png"), error);
    if (picture) visit.picture = *picture;
    // A clean exit is not enough: the DONE line and a readable final picture are needed too.
    visit.ran = done && result.succeeded() && picture.has_value();
    if (!picture) visit.log += "\nno screenshot: " + error;
    return visit;
}

double silhouetteOverlap(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return 0;
    long both = 0, either = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Rgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The faces that no light reaches are not quite black (the scene's ambient).
            const bool inA = p.r > 2 || p.g > 2 || p.b > 2, inB = q.r > 2 || q.g > 2 || q.b > 2;
            // Each bool adds 0 or 1: 97 pixels lit in both and 100 in either give 0.97.
            both += inA && inB;
            either += inA || inB;
        }
    // Two wholly dark pictures count as equal, which also avoids dividing by zero.
    return either ? double(both) / double(either) : 1;
}
