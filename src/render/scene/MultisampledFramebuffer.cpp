/*
 * Spreads the samples asked for over a larger drawing and the samples of each of its pixels, then
 * averages them down to the picture's size. planSamples settles the split by arithmetic alone, and
 * create turns it into a chain of framebuffers, the first of which is left bound for the frame.
 * After a frame is drawn, resolve copies it from level to level into framebuffer 0, so it has to
 * run before the picture is read. The chain belongs to the EGL context that was current in create.
 */
#include "render/scene/MultisampledFramebuffer.h"

#include <EGL/egl.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>

namespace {
// A framebuffer of one colour renderbuffer (and a depth one if asked), with `samples` a pixel
// (0: a plain one). False when OpenGL refused it.
bool makeLevel(int width, int height, int samples, bool depth, unsigned& framebuffer,
               unsigned& colour, unsigned& depthBuffer) {
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    // With 0 samples this call allocates plain single-sampled storage, so one path makes both
    // kinds of level; the count read back is then compared with 0.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    // The implementation may give more samples than asked for (llvmpipe gives 4 for 2).
    GLint given = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &given);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    if (depth) {
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width,
                                         height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && given >= samples;
}
} // namespace

// Doubles the scale until most × scale² covers the samples, stopping at 4. With most 4, 16 samples
// give scale 2 and 16 / 4 = 4 a pixel; 64 give scale 4 and 4 a pixel; 65 stop at scale 4 with
// enough false.
SamplePlan planSamples(int samples, int most) {
    most = std::max(most, 1);
    int scale = 1;
    while (scale < 4 && samples > most * scale * scale)
        scale *= 2;
    // The division can reach 0, which the lower bound lifts to 1: 2 samples with most 1 give scale
    // 2 and 2 / 4 = 0.
    return {scale, std::max(1, samples / (scale * scale)), samples <= most * scale * scale};
}

std::unique_ptr<MultisampledFramebuffer> MultisampledFramebuffer::create(int width, int height,
                                                                         int samples) {
    GLint most = 0, largest[2] = {0, 0}, largestBuffer = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largestBuffer);
    most = std::max(most, GLint(1));
    std::unique_ptr<MultisampledFramebuffer> result(new MultisampledFramebuffer());
    MultisampledFramebuffer& buffer = *result;
    buffer.context_ = eglGetCurrentContext();
    buffer.width_ = width;
    buffer.height_ = height;
    const SamplePlan plan = planSamples(samples, most);
    const int scale = buffer.scale_ = plan.scale;
    const int perPixel = plan.perPixel;
    // Widened before multiplying, so that a huge size is compared with the limit instead of
    // overflowing an int. The casts back to int below come after that check.
    const long long drawnWidth = (long long)scale * width, drawnHeight = (long long)scale * height;
    const long long limit = std::min({largest[0], largest[1], largestBuffer});
    if (!plan.enough || drawnWidth > limit || drawnHeight > limit) {
        std::fprintf(stderr,
                     "Error: --samples %d at %d x %d pixels: this OpenGL draws at most %d samples "
                     "a pixel and %lld pixels a side\n",
                     samples, width, height, int(most), limit);
        return nullptr;
    }

    // Errors left by earlier calls are drained, so that the one read after the levels are made
    // comes from making them.
    while (glGetError() != GL_NO_ERROR) {
    }
    bool made = true;
    auto level = [&](int w, int h, int levelSamples, bool depth) {
        Level each;
        each.width = w;
        each.height = h;
        // makeLevel stands before && so that it runs even after an earlier level failed; each
        // level is then stored with whatever names it got, for the destructor to free.
        made =
            makeLevel(w, h, levelSamples, depth, each.framebuffer, each.colour, each.depth) && made;
        buffer.levels_.push_back(each);
    };
    level(int(drawnWidth), int(drawnHeight), perPixel > 1 ? perPixel : 0, true);
    // A blit from a multisampled framebuffer cannot change the size, so the samples are first
    // averaged into a plain level of equal size, which can then be halved.
    if (perPixel > 1 && scale > 1) level(int(drawnWidth), int(drawnHeight), 0, false);
    // Framebuffer 0 takes the last halving, so scale 2 adds nothing here. A 100 × 50 picture at
    // scale 4 with 4 samples goes 400 × 200 multisampled, 400 × 200 plain, 200 × 100, then
    // framebuffer 0.
    for (int s = scale / 2; s > 1; s /= 2)
        level(s * width, s * height, 0, false);
    const GLenum error = glGetError();
    // makeLevel leaves the newest level bound, so the first one, the only one with depth, is bound
    // again for the frame.
    glBindFramebuffer(GL_FRAMEBUFFER, buffer.levels_.front().framebuffer);
    if (!made || error != GL_NO_ERROR) {
        std::fprintf(stderr,
                     "Error: --samples %d: no framebuffer of %lld x %lld pixels with %d samples "
                     "(OpenGL error 0x%04x)\n",
                     samples, drawnWidth, drawnHeight, perPixel, unsigned(error));
        return nullptr; // the destructor unbinds and frees what was made
    }
    return result;
}

MultisampledFramebuffer::~MultisampledFramebuffer() {
    // Its objects go with their context; they are freed here only while it is current.
    if (!context_ || eglGetCurrentContext() != context_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (const Level& level : levels_) {
        glDeleteFramebuffers(1, &level.framebuffer);
        glDeleteRenderbuffers(1, &level.colour);
        if (level.depth) glDeleteRenderbuffers(1, &level.depth);
    }
}

void MultisampledFramebuffer::resolve() {
    // A copy at the same size averages the samples; a copy at half the size with linear
    // filtering reads each pixel exactly between four, which averages them.
    for (size_t i = 0; i < levels_.size(); ++i) {
        const Level& from = levels_[i];
        const bool last = i + 1 == levels_.size();
        const int toWidth = last ? width_ : levels_[i + 1].width;
        const int toHeight = last ? height_ : levels_[i + 1].height;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, last ? 0 : levels_[i + 1].framebuffer);
        glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, toWidth, toHeight,
                          GL_COLOR_BUFFER_BIT, toWidth == from.width ? GL_NEAREST : GL_LINEAR);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, levels_.front().framebuffer);
}
