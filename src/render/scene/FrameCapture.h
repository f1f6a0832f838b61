#pragma once

#include "render/mesh/FrameMesh.h"

#include <cstddef>
#include <functional>

#include <memory>
#include <vector>

class Welder;
struct RecordedCorner;

// A shape the frame sends, as the recording meets it: its kind, its dimensions in its own
// coordinates (as DrawingTarget takes them) and the modelview matrix it is drawn under
// (column-major, OpenGL's own floats).
struct FrameShape {
    enum Kind { Sphere, Box, Cylinder, Triangle } kind;
    double size[9]; // r; x, y, z; h, r1, r2; the triangle's corners
    float modelview[16];
};

// Where a recording's triangles go, chunk by chunk, while the frame goes on being drawn:
// add() runs on a thread of the recording's own, one chunk at a time, in drawing order.
class CornerSink {
public:
    virtual ~CornerSink() = default;
    // Before the frame is recorded; again before it is recorded a second time (a chunk did
    // not fit), when whatever the first pass gave is to be forgotten.
    virtual void start() = 0;
    // Three corners per triangle, valid during the call.
    virtual void add(const RecordedCorner* corners, size_t triangles) = 0;
    // A sink that needs only some of the frame's shapes says so here: after start(), with
    // every shape the frame sends, in order (found by a pass that draws nothing), it marks
    // the ones to leave out of the recording (their triangles never reach add()).
    virtual bool choosesShapes() const { return false; }
    virtual void leaveOut(const std::vector<FrameShape>&, std::vector<char>&) {}
};

// A sink that welds the recorded triangles into a mesh. camera: as FrameCapture::weld takes
// it, read when the recording starts.
class WeldingRecord : public CornerSink {
public:
    WeldingRecord(const double camera[16], FrameMesh& mesh);
    ~WeldingRecord() override;
    void start() override;
    void add(const RecordedCorner* corners, size_t triangles) override;
    // Once the recording has ended well: the mesh is then complete.
    void finish();
    // Once it has failed: the build, which may still be going on into the mesh, ends; the
    // mesh is then the caller's to clear.
    void abandon();

private:
    const double* camera_;
    FrameMesh& mesh_;
    std::unique_ptr<Welder> welder_;
};

// Records the triangles that a frame sends to OpenGL, as OpenGL itself assembles them from
// the frame's quad strips, fans, quads and triangles: transform feedback captures every
// vertex after the modelview and normal matrices have been applied, with the current
// material's diffuse colour (or the current colour where the shade mode sends colours
// instead of materials). Nothing is rasterised while it records, so the frame buffer keeps
// what it held. The frame's own drawing code runs unchanged, which is what keeps the mesh
// from drifting away from the picture: there is no second description of the shapes.
//
// Needs a current context of OpenGL 3.0 or later in its compatibility profile (Mesa gives
// 4.5), the same one for all its recordings and its end. Restores the program, buffer and
// discard state it changes. Its program and buffers are made once and serve every frame it
// records.
class FrameCapture {
public:
    // Records in chunks of at most chunkTriangles.
    explicit FrameCapture(size_t chunkTriangles = kChunkTriangles);
    ~FrameCapture();
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // Runs drawFrame once, handing its triangles to the sink, and only if a chunk did not fit
    // (a shape that sends more than GLU's quadrics can, or what the frame draws past its
    // shapes), once again with room for it. False, with one line on stderr, if the context
    // cannot record. What the sink throws comes out of here.
    bool record(const std::function<void()>& drawFrame, CornerSink& sink);

    // The shapes drawFrame sends, from a pass that draws and records nothing, as a sink that
    // chooses shapes is shown them.
    void listShapes(const std::function<void()>& drawFrame, std::vector<FrameShape>& shapes);

    // The frame's mesh, welded from one recording. camera is the viewing transformation that
    // the frame loads before its model (column-major, as glGetDoublev returns it); its
    // inverse takes eye coordinates back to model space.
    bool weld(const std::function<void()>& drawFrame, const double camera[16], FrameMesh& mesh);
    // The same with a capture made for the one frame.
    static bool capture(const std::function<void()>& drawFrame, const double camera[16],
                        FrameMesh& mesh, size_t chunkTriangles = kChunkTriangles);
    // The room of each of the two recording buffers: 9.4 MB, about twenty chunks of a High
    // frame.
    static constexpr size_t kChunkTriangles = 65536;

private:
    bool ready();         // the program, queries and buffers; false after a line on stderr
    void reserve(size_t); // room for this many triangles in each buffer

    size_t chunk_;
    size_t room_ = 0; // of the buffers as they are
    unsigned program_ = 0;
    unsigned buffers_[2] = {0, 0};
    unsigned queries_[2] = {0, 0};
    bool failed_ = false; // the context cannot record
};
