#pragma once

#include <memory>

// An OpenGL compatibility-profile context that needs no display at all (Mesa's surfaceless
// EGL platform), drawing into a pbuffer of a fixed size: 8 bits each of red, green, blue and
// alpha and a 24-bit depth buffer, so that its pixels match those of the modeler's window.
class OffscreenContext {
public:
    // Null after one line on stderr saying what failed.
    static std::unique_ptr<OffscreenContext> create(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // Makes it the calling thread's current context; false after a line on stderr.
    bool makeCurrent();
    int width() const { return width_; }
    int height() const { return height_; }

private:
    OffscreenContext() = default;

    void* display_ = nullptr; // EGLDisplay
    void* context_ = nullptr; // EGLContext
    void* surface_ = nullptr; // EGLSurface
    int width_ = 0;
    int height_ = 0;
};
