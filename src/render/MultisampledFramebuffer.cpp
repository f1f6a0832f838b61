/*
 * Draws with several samples a pixel offscreen, then averages them into the context's ordinary
 * back buffer. Creation makes colour and depth storage in the current EGL context and leaves its
 * framebuffer bound, so drawing lands there at once. Each resolve copies the finished picture out
 * and binds for the next one; pixels are read back after it, since OpenGL refuses to read them
 * straight from a multisampled framebuffer.
 */
#include "render/MultisampledFramebuffer.h"

#include <EGL/egl.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

std::unique_ptr<MultisampledFramebuffer> MultisampledFramebuffer::create(int width, int height,
                                                                         int samples) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // With a limit of 4, a request for 8 stops here, before any object exists.
    if (samples > most) {
        std::fprintf(stderr, "Error: --samples %d: this OpenGL draws at most %d samples a pixel\n",
                     samples, int(most));
        return nullptr;
    }
    // Errors left by earlier calls are dropped, or the check below would blame them on this
    // buffer.
    while (glGetError() != GL_NO_ERROR) {
    }
    std::unique_ptr<MultisampledFramebuffer> result(new MultisampledFramebuffer());
    MultisampledFramebuffer& buffer = *result;
    buffer.context_ = eglGetCurrentContext();
    buffer.width_ = width;
    buffer.height_ = height;
    glGenRenderbuffers(1, &buffer.colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, buffer.colour_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    // The implementation may give more samples than asked for (llvmpipe gives 4 for 2).
    GLint given = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &given);
    glGenRenderbuffers(1, &buffer.depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, buffer.depth_);
    // Asks for the same count as the colour storage: attachments whose sample counts differ make
    // the framebuffer incomplete, which the status check catches.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &buffer.framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, buffer.framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              buffer.colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffer.depth_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    const GLenum error = glGetError();
    // More samples than asked for pass (4 given for 2); fewer fail. The error also covers storage
    // that could not be allocated.
    if (status != GL_FRAMEBUFFER_COMPLETE || error != GL_NO_ERROR || given < samples) {
        std::fprintf(stderr,
                     "Error: --samples %d: no multisampled picture of %d x %d pixels (OpenGL "
                     "error 0x%04x, framebuffer status 0x%04x)\n",
                     samples, width, height, unsigned(error), unsigned(status));
        return nullptr; // the destructor unbinds and frees what was made
    }
    return result;
}

MultisampledFramebuffer::~MultisampledFramebuffer() {
    // Its objects go with their context; they are freed here only while it is current.
    if (!context_ || eglGetCurrentContext() != context_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
}

void MultisampledFramebuffer::resolve() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    // Both rectangles are the same size because a multisampled source cannot be scaled.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // Reading stays on the resolved picture while drawing returns to the samples.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
}
