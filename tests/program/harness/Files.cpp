#include "program/harness/Files.h"

#include "files/Bmp.h"
#include "program/harness/Wait.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

WindowId files::openChooser(Modeler& modeler, const Command& command) {
    modeler.pickMenuItem("File", command.item);
    WindowId chooser = modeler.waitForWindow(command.chooserTitle);
    settle(); // a chooser that has just appeared may drop the first keys
    return chooser;
}

void files::run(Modeler& modeler, const Command& command, const std::string& name) {
    WindowId chooser = openChooser(modeler, command);
    if (name.find('/') == std::string::npos)
        modeler.typeFileName(chooser, name);
    else
        modeler.pastePath(chooser, name);
}

void files::cancel(Modeler& modeler, const Command& command) {
    modeler.cancelChooser(openChooser(modeler, command));
}

std::string files::exportRayFile(Modeler& modeler, const std::string& name) {
    const std::string path = modeler.workFile(name);
    run(modeler, SaveRaytracer, name);
    if (!waitUntil([&] { return fs::exists(path); }, 10.0))
        harnessFail("\"Save Raytracer File\" wrote no " + path);
    // The whole export runs inside the menu command: once idle, the file is complete.
    modeler.waitUntilIdle();
    return path;
}

bool files::waitForFile(const std::string& path, double timeoutSeconds) {
    std::error_code error;
    std::uintmax_t lastSize = std::uintmax_t(-1);
    // Saves rename a finished temporary file into place, but a file seen twice at the same
    // size is complete whichever way it was written.
    return waitUntil(
        [&] {
            std::uintmax_t size = fs::file_size(path, error);
            if (error) return false;
            bool same = size == lastSize;
            lastSize = size;
            return same;
        },
        timeoutSeconds, 0.05);
}

Image files::loadBmpImage(const std::string& path) {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char[]> pixels(loadBmp(path.c_str(), &width, &height));
    if (!pixels) return Image();
    // The file's rows, and so the buffer's, run from the bottom of the picture up.
    Image image(width, height);
    for (int row = 0; row < height; ++row) {
        const unsigned char* p = pixels.get() + size_t(row) * size_t(width) * 3;
        for (int x = 0; x < width; ++x, p += 3)
            image.setPixel(x, height - 1 - row, Rgb{p[0], p[1], p[2]});
    }
    return image;
}

Image files::flippedUpsideDown(const Image& image) {
    Image flipped(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            flipped.setPixel(x, image.height - 1 - y, image.pixel(x, y));
    return flipped;
}
