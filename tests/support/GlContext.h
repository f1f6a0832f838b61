#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>

#include <memory>
#include <vector>

// Shows a GL window off-screen and makes its context current. An Fl_Gl_Window must be
// shown before make_current(); this one sits at (-2000, -2000) without a border, so it
// neither covers nor takes clicks from anything. Needs a display (the test command starts
// Xvfb when there is none).
template <typename Window> Window* showOffscreen(Window* window) {
    window->border(0);
    window->position(-2000, -2000);
    window->show();
    while (!window->shown())
        Fl::wait(0.01);
    Fl::check();
    window->make_current();
    return window;
}

// A plain GL window whose draw() does nothing, for tests that issue GL calls themselves.
class GlContext {
public:
    explicit GlContext(int width = 64, int height = 64);
    ~GlContext();
    Fl_Gl_Window& window() { return *window_; }

private:
    std::unique_ptr<Fl_Gl_Window> window_;
};

// The current modelview (or other) matrix, column-major as OpenGL returns it.
std::vector<double> currentMatrix(unsigned glMatrixName = 0x0BA6 /* GL_MODELVIEW_MATRIX */);

// The back buffer's pixels as RGB, bottom row first.
std::vector<unsigned char> readBackBuffer(int width, int height);
