/*
 * Writes 8-bit RGB or RGBA images as PNG through libpng. The save functions check their arguments,
 * open a ReplacingFile and commit it only after writePng succeeds; writePng orders the rows and
 * hands them to writeImage, which drives libpng. An error in libpng or in the stream callbacks
 * goes through reportError, which prints one line and jumps back into writeImage, so the callers
 * see a plain false.
 */
#include "files/Png.h"

#include "files/MessageText.h"
#include "files/ReplacingFile.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// libpng reports an error by calling this and then returning to the setjmp below.
void reportError(png_structp png, png_const_charp message) {
    // The path that writeImage passed as the error pointer to png_create_write_struct.
    const char* path = static_cast<const char*>(png_get_error_ptr(png));
    std::fprintf(stderr, "Error: couldn't write %s: %s\n", nameInMessage(path).c_str(), message);
    // libpng requires that an error handler never return, hence the jump.
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// libpng's own writer says only "Write Error"; this one gives the system's reason (a full
// disk, a size limit).
void writeData(png_structp png, png_bytep data, png_size_t length) {
    std::FILE* out = static_cast<std::FILE*>(png_get_io_ptr(png));
    // Cleared first, so that a failure which sets no errno isn't blamed on an earlier one.
    errno = 0;
    if (std::fwrite(data, 1, length, out) != length)
        png_error(png, errno ? std::strerror(errno) : "Write Error");
}

void flushData(png_structp png) {
    std::FILE* out = static_cast<std::FILE*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fflush(out) != 0) png_error(png, errno ? std::strerror(errno) : "Write Error");
}

// Everything libpng may jump out of lives here, with no object that needs destroying.
bool writeImage(std::FILE* out, const char* path, int width, int height, int colourType, int level,
                png_bytep const* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, const_cast<char*>(path),
                                              reportError, ignoreWarning);
    if (!png) {
        std::fprintf(stderr, "Error: couldn't write %s: out of memory\n",
                     nameInMessage(path).c_str());
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // A later libpng error lands here a second time, with setjmp returning nonzero. Both pointers
    // are set before setjmp and not changed until they are destroyed, so they still hold their
    // values after the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, writeData, flushData);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    // At low levels one fixed filter spares libpng from choosing among filters for each row.
    if (level <= 3) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

namespace {
bool save(const char* path, int width, int height, const unsigned char* pixels, int channels) {
    if (!path || !*path) {
        std::fprintf(stderr, "Error: couldn't write a PNG file without a name\n");
        return false;
    }
    if (width <= 0 || height <= 0 || !pixels) {
        std::fprintf(stderr, "Error: can't save a %d x %d image as %s\n", width, height,
                     nameInMessage(path).c_str());
        return false;
    }
    ReplacingFile file(path);
    std::FILE* out = file.stream();
    if (!out) return false;
    // The error has been printed by now; leaving without commit() keeps the unfinished image from
    // taking the target's place.
    if (!writePng(out, path, width, height, pixels, channels)) return false;
    return file.commit();
}
} // namespace

bool savePng(const char* path, int width, int height, const unsigned char* rgb) {
    return save(path, width, height, rgb, 3);
}

bool savePngWithAlpha(const char* path, int width, int height, const unsigned char* rgba) {
    return save(path, width, height, rgba, 4);
}

bool writePng(std::FILE* out, const char* path, int width, int height, const unsigned char* pixels,
              int channels, int level) {
    // PNG stores the top row first.
    const size_t rowBytes = size_t(channels) * size_t(width);
    // The vector lives here and not in writeImage, because a longjmp would skip its destructor
    // there.
    std::vector<png_bytep> rows(height);
    for (int r = 0; r < height; ++r)
        rows[r] = const_cast<png_bytep>(pixels) + size_t(height - 1 - r) * rowBytes;
    const int colourType = channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    return writeImage(out, path, width, height, colourType, level, rows.data());
}
