/*
 * Copies the back buffer into a vector through OpenGL, so a context must be current.
 */
#include "files/FramePixels.h"

#include <FL/gl.h>

#include <cstddef>

std::vector<unsigned char> readFramePixels(int width, int height, int channels) {
    // A side of zero or less counts as 0, giving an empty vector and no glReadPixels call.
    std::vector<unsigned char> pixels(size_t(width > 0 ? width : 0) * size_t(channels) *
                                      size_t(height > 0 ? height : 0));
    // Rows of exactly channels × width bytes, bottom row first.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, width);
    if (!pixels.empty())
        glReadPixels(0, 0, width, height, channels == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
                     pixels.data());
    return pixels;
}
