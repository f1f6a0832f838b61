#include "support/GlContext.h"

#include <FL/gl.h>

namespace {
class SilentGlWindow : public Fl_Gl_Window {
public:
    using Fl_Gl_Window::Fl_Gl_Window;
    void draw() override {}
};
} // namespace

GlContext::GlContext(int width, int height) : window_(new SilentGlWindow(0, 0, width, height)) {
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
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
