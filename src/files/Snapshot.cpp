#include "files/Snapshot.h"

#include "files/Bmp.h"
#include "viewing/ModelerView.h"

#include <FL/Fl_Window.H>
#include <FL/gl.h>

#include <vector>

bool saveSnapshot(ModelerView& view, Fl_Window& modelWindow, const char* path) {
    const int w = view.w();
    const int h = view.h();
    modelWindow.show(); // raises it, and brings it back if it was minimised
    if (!view.showAndMakeCurrent(path)) return false;

    // A fresh frame into the back buffer, not swapped: the screen keeps the previous one.
    view.draw();

    const std::vector<unsigned char> pixels = readFramePixels(w, h);
    return saveBmp(path, w, h, pixels.data());
}

std::vector<unsigned char> readFramePixels(int width, int height) {
    std::vector<unsigned char> pixels(size_t(width > 0 ? width : 0) * 3 *
                                      size_t(height > 0 ? height : 0));
    // Rows of exactly 3 × width bytes, bottom row first.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, width);
    if (!pixels.empty()) glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
