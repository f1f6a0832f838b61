#include "files/Snapshot.h"

#include "files/Bmp.h"
#include "files/FramePixels.h"
#include "viewing/ModelerView.h"

#include <FL/Fl_Window.H>
#include <FL/gl.h>

#include <cstdio>
#include <vector>

bool saveSnapshot(ModelerView& view, Fl_Window& modelWindow, const char* path) {
    const int w = view.w();
    const int h = view.h();
    modelWindow.show(); // raises it, and brings it back if it was minimised
    if (!view.showAndMakeCurrent(path)) return false;
    // Beyond its largest viewport OpenGL draws only part of the frame, off its place: that
    // picture is not the view.
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    if (w > largest[0] || h > largest[1]) {
        std::fprintf(stderr,
                     "Error: the view is %d x %d pixels, more than OpenGL draws (at most %d x "
                     "%d), so %s was not written\n",
                     w, h, int(largest[0]), int(largest[1]), path ? path : "");
        return false;
    }

    // A fresh frame into the back buffer, not swapped: the screen keeps the previous one.
    view.draw();

    const std::vector<unsigned char> pixels = readFramePixels(w, h);
    return saveBmp(path, w, h, pixels.data());
}
