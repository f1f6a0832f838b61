#pragma once

#include <memory>
#include <vector>

// Framebuffer objects that give the frame several samples a pixel (colour RGBA, 8 bits each,
// and a 24-bit depth buffer), so that its edges come out smoothed. While they are bound,
// every drawing call of the frame goes to them unchanged; resolve() averages each pixel's
// samples into the back buffer of the context's own surface, which is where the picture is
// read from.
//
// A driver may offer fewer samples than asked for (llvmpipe has 4 at most): then the frame
// is drawn at twice the width and height (or four times), with as many samples as make up
// the number asked for, and each 2 × 2 block is averaged into one pixel.

// How a picture of `samples` samples a pixel is drawn where OpenGL gives at most `most` a
// pixel: at `scale` times its width and height (1, 2 or 4) with `perPixel` samples each
// (1: none), each scale × scale block averaged into one pixel. `enough` is false when even
// four times the size cannot make up the number.
struct SamplePlan {
    int scale;
    int perPixel;
    bool enough;
};
SamplePlan planSamples(int samples, int most);

// The most samples a pixel the software renderer (llvmpipe) gives: what a run plans with
// before it has a context to ask.
const int kSoftwareMostSamples = 4;

class MultisampledFramebuffer {
public:
    // In the current context, for a picture of width × height pixels, bound for drawing.
    // Null after one line on stderr when the context cannot give that many samples.
    static std::unique_ptr<MultisampledFramebuffer> create(int width, int height, int samples);
    ~MultisampledFramebuffer();
    MultisampledFramebuffer(const MultisampledFramebuffer&) = delete;
    MultisampledFramebuffer& operator=(const MultisampledFramebuffer&) = delete;

    // How many times the picture's width and height the frame is drawn at: 1, 2 or 4.
    int scale() const { return scale_; }
    // Averages the samples into the back buffer of framebuffer 0, leaves that bound for
    // reading and the drawing framebuffer bound for drawing again.
    void resolve();

private:
    MultisampledFramebuffer() = default;

    struct Level {
        unsigned framebuffer = 0;
        unsigned colour = 0; // renderbuffers
        unsigned depth = 0;  // the drawn level's only
        int width = 0;       // pixels
        int height = 0;
    };
    // The frame is drawn into the first; each next one is single-sampled, the samples of the
    // one before it averaged (at half its size after the first halving). Framebuffer 0 ends
    // the chain.
    std::vector<Level> levels_;
    void* context_ = nullptr; // the EGLContext they live in
    int scale_ = 1;
    int width_ = 0;
    int height_ = 0;
};
