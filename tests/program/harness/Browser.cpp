/*
 * Runs a Node script in a child process to open a page, then turns its printed lines and its
 * screenshot file into one PageVisit; a separate function scores how far two pictures' lit areas
 * agree. The actions go to the script unchanged as trailing arguments, and each kind of result
 * comes back as a line with its own prefix.
 */
#include "program/harness/Browser.h"

#include "program/harness/Process.h"
#include "support/TempDir.h"

#include <filesystem>
#include <sstream>

PageVisit visitPage(const std::string& path, int width, int height, const std::string& fragment,
                    const std::vector<std::string>& actions) {
    PageVisit visit;
    TempDir folder("orvane-browser");
    const std::string address = "file://" + std::filesystem::absolute(path).string();
    const std::string shot = folder.path("shot.png");
    std::vector<std::string> argv = {
        "node", ORVANE_BROWSE_SCRIPT,  ORVANE_WEB_MODULES,    address + fragment,
        shot,   std::to_string(width), std::to_string(height)};
    argv.insert(argv.end(), actions.begin(), actions.end());
    // Chromium keeps its profile and caches under HOME.
    const CommandResult result =
        runCommand(argv, {"HOME=" + folder.path(), "PATH=/usr/bin:/bin"}, 240);
    visit.log = result.output;
    std::istringstream lines(result.output);
    bool done = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("CONSOLE error ", 0) == 0 || line.rfind("PAGEERROR ", 0) == 0)
            visit.errors.push_back(line);
        // The page's own load is reported as a request too, so its address is skipped both with
        // and without the fragment; what remains is what the page fetched besides itself.
        if (line.rfind("REQUEST ", 0) == 0 && line.substr(8) != address + fragment &&
            line.substr(8) != address)
            visit.requests.push_back(line.substr(8));
        if (line.rfind("CLOCK ", 0) == 0) visit.clocks.push_back(line.substr(6));
        done |= line == "DONE";
    }
    std::string error;
    const std::optional<Image> picture = readPng(shot, error);
    if (picture) visit.picture = *picture;
    // A zero exit status is not enough: the script must also have printed DONE and left a readable
    // picture.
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
            both += inA && inB;
            either += inA || inB;
        }
    // With 970 pixels lit in both pictures and 30 in just one, this gives 970 / 1000 = 0.97. Two
    // wholly dark pictures have nothing to divide by and count as equal.
    return either ? double(both) / double(either) : 1;
}
