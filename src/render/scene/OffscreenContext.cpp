#include "render/scene/OffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstddef>
#include <cstdio>

namespace {
std::nullptr_t failure(const char* what) {
    std::fprintf(stderr, "Error: no offscreen OpenGL context: %s (EGL error 0x%04x)\n", what,
                 unsigned(eglGetError()));
    return nullptr;
}
} // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::create(int width, int height) {
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "Error: no offscreen OpenGL context of %d x %d pixels\n", width,
                     height);
        return nullptr;
    }
    std::unique_ptr<OffscreenContext> result(new OffscreenContext());
    OffscreenContext& gl = *result;
    gl.width_ = width;
    gl.height_ = height;

    // The surfaceless platform talks to no window system, so neither DISPLAY nor an X
    // server is needed.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return failure("EGL cannot choose a platform");
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) return failure("no surfaceless EGL display");
    if (!eglInitialize(display, nullptr, nullptr))
        return failure("the EGL display would not start");
    gl.display_ = display;

    // Without the alpha bits some lit pixels come out one step off those of the window.
    // clang-format off
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24,
        EGL_NONE};
    // clang-format on
    EGLConfig config;
    EGLint configs = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &configs) || configs < 1)
        return failure("no RGBA pbuffer configuration with a depth buffer");

    // The desktop OpenGL API with no attributes: a compatibility context, which glBegin,
    // the matrix stack and GLU need.
    if (!eglBindAPI(EGL_OPENGL_API)) return failure("EGL offers no desktop OpenGL");
    gl.context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (gl.context_ == EGL_NO_CONTEXT) return failure("the context was refused");

    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    gl.surface_ = eglCreatePbufferSurface(display, config, size);
    if (gl.surface_ == EGL_NO_SURFACE) return failure("the pbuffer was refused");
    if (!gl.makeCurrent()) return nullptr;

    // Mesa makes pbuffers beyond the size EGL advertises, and the viewport is what really
    // bounds the picture: a larger one would be drawn only in part.
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    if (width > largest[0] || height > largest[1]) {
        std::fprintf(stderr,
                     "Error: no offscreen OpenGL context of %d x %d pixels: at most %d x %d\n",
                     width, height, int(largest[0]), int(largest[1]));
        return nullptr;
    }
    return result;
}

OffscreenContext::~OffscreenContext() {
    if (!display_) return;
    if (eglGetCurrentContext() == context_)
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    // The display is not terminated: it is one per process, shared by every context on it.
}

bool OffscreenContext::makeCurrent() {
    if (eglMakeCurrent(display_, surface_, surface_, context_)) return true;
    failure("it could not be made current");
    return false;
}
