// loadBmp on arbitrary bytes: null, or an image of the size it reports that lies wholly
// inside the file, never a read or write outside what it allocated.

#include "FuzzFile.h"
#include "files/Bmp.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    int width = -1, height = -1;
    unsigned char* rgb = loadBmp(file.hold(data, size), &width, &height);
    if (!rgb) return 0;
    if (size < 54) std::abort(); // shorter than the two headers

    // The pixel rows, each padded to 4 bytes, lie in the file from the offset its header
    // names (bytes 10 to 13, little-endian) onwards.
    const size_t offset =
        size_t(data[10]) | size_t(data[11]) << 8 | size_t(data[12]) << 16 | size_t(data[13]) << 24;
    const size_t stride = (3 * size_t(width) + 3) / 4 * 4;
    if (width <= 0 || height <= 0 || width > kBmpMaxSide || height > kBmpMaxSide ||
        offset + stride * size_t(height) > size)
        std::abort();
    // Reading every pixel byte lets AddressSanitizer catch a buffer shorter than reported.
    static volatile unsigned char sink;
    for (size_t i = 0; i < 3 * size_t(width) * size_t(height); ++i)
        sink = sink ^ rgb[i];
    delete[] rgb;
    return 0;
}
