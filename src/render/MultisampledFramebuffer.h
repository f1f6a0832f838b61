#pragma once

#include <memory>

// A framebuffer object with several samples a pixel (colour RGBA, 8 bits each, and a 24-bit
// depth buffer), which the frame is drawn into so that its edges come out smoothed. While it
// is bound, every drawing call of the frame goes to it unchanged; resolve() averages each
// pixel's samples into the back buffer of the context's own surface, which is where the
// picture is read from.
class MultisampledFramebuffer {
public:
    // In the current context, of width × height pixels, bound for drawing. Null after one
    // line on stderr when the context offers fewer samples than asked for or none at all.
    static std::unique_ptr<MultisampledFramebuffer> create(int width, int height, int samples);
    ~MultisampledFramebuffer();
    MultisampledFramebuffer(const MultisampledFramebuffer&) = delete;
    MultisampledFramebuffer& operator=(const MultisampledFramebuffer&) = delete;

    // Averages the samples into the back buffer of framebuffer 0, leaves that bound for
    // reading and this one bound for drawing.
    void resolve();

private:
    MultisampledFramebuffer() = default;

    void* context_ = nullptr; // the EGLContext it lives in
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    unsigned depth_ = 0;
    int width_ = 0;
    int height_ = 0;
};
