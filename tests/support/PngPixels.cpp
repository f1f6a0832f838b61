/*
 * Reads a PNG through libpng's simplified API, which converts it to the wanted 8-bit layout.
 */
#include "support/PngPixels.h"

#include <png.h>

bool readPngPixels(const std::string& path, int channels, PngPixels& pixels, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "cannot read " + path + " as a PNG: " + image.message;
        return false;
    }
    // Must come before the next line, which replaces the file's own format with the requested one.
    pixels.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    pixels.width = int(image.width);
    pixels.height = int(image.height);
    // Depends on the format set above: 2 by 2 pixels take 12 bytes as RGB, 16 as RGBA.
    pixels.bytes.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.bytes.data(), 0, nullptr)) {
        error = "cannot read " + path + " as a PNG: " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}
