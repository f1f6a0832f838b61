#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>

#include <memory>
#include <vector>

// Puts a top-level window at (-2000, -2000) without a border, where it neither covers nor
// takes clicks from anything once shown.
inline void placeOffscreen(Fl_Window* window) {
    window->border(0);
    window->position(-2000, -2000);
}

// Waits until the server has exposed the shown window once (the toolkit draws a window only
// after that), for at most `seconds`: the toolkit's own wait_for_expose() waits for good, and
// on a machine loaded far beyond its cores an expose once never came and the test hung.
// False if it did not come.
bool waitForFirstExpose(Fl_Window* window, double seconds);

// Shows the window, waits until the server has it, and makes it current: an Fl_Gl_Window
// must be shown before make_current(), and a child window after its parent. Needs a display
// (the test command starts Xvfb when there is none).
template <typename Window> Window* showThenMakeCurrent(Window* window) {
    window->show();
    while (!window->shown())
        Fl::wait(0.01);
    Fl::check();
    window->make_current();
    return window;
}

// A top-level window shown off-screen, with its context current.
template <typename Window> Window* showOffscreen(Window* window) {
    placeOffscreen(window);
    return showThenMakeCurrent(window);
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
