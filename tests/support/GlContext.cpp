/*
 * Gives tests a real off-screen window to issue GL calls in; the two read functions take their
 * values from whichever context is current.
 */
#include "support/GlContext.h"

#include <FL/gl.h>
// The window's first expose is known to the toolkit's internals only.
#define FL_INTERNALS
#include <FL/x.H>

#include <chrono>

namespace {
class SilentGlWindow : public Fl_Gl_Window {
public:
    using Fl_Gl_Window::Fl_Gl_Window;
    void draw() override {}
};
} // namespace

bool waitForFirstExpose(Fl_Window* window, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Fl_X::i() is null until the window is shown, so an unshown window counts as not waiting:
    // show it first.
    auto waiting = [&] { return Fl_X::i(window) && Fl_X::i(window)->wait_for_expose; };
    while (waiting() && std::chrono::steady_clock::now() < deadline)
        Fl::wait(0.01);
    return !waiting();
}

GlContext::GlContext(int width, int height) : window_(new SilentGlWindow(0, 0, width, height)) {
    // Closes the group the constructor opened, or widgets made later would become its children.
    window_->end();
    showOffscreen(window_.get());
}

GlContext::~GlContext() {
    window_->hide();
}

std::vector<double> currentMatrix(unsigned glMatrixName) {
    std::vector<double> m(16);
    glGetDoublev(glMatrixName, m.data());
    return m;
}

std::vector<unsigned char> readBackBuffer(int width, int height) {
    std::vector<unsigned char> pixels(size_t(width) * height * 3);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding: at width 5 a row is 15 bytes, which the default alignment
    // of 4 would stretch to 16, past the vector's end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
