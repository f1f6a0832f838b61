#include "render/scene/FrameCapture.h"

#include "drawing/DrawSettings.h"
#include "drawing/DrawingTarget.h"
#include "drawing/Shapes.h"
#include "render/mesh/Welder.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

// Why transform feedback. The window draws with GLU's quadrics, whose tessellation lives in
// GLU, and with the shapes' own quads and triangles. Three ways to get at that geometry were
// weighed: writing the tessellation a second time (it would drift from GLU's), GL feedback
// mode (window coordinates only, no normals, and clipped to the view), and interposing the
// GL entry points that GLU calls (it works, but only in an executable that exports its own
// glVertex3f and friends, and it leaves splitting quad strips into triangles to us).
// Transform feedback records what OpenGL itself assembled, after the same modelview and
// normal matrices the lighting uses, split into triangles by OpenGL, with the material the
// lighting saw, from the frame's unchanged drawing code in any context.

namespace {
static_assert(sizeof(RecordedCorner) == 12 * sizeof(float), "the varyings, interleaved");
// Three varyings of four floats each, the corner's twelve in RecordedCorner's order: the
// driver copies each varying of each vertex into the buffer one by one, and the copying is
// most of what the recording costs; three take a quarter less than four of three.
const char* const kVaryings[] = {"eyePositionNormalX", "normalYZDiffuseXY", "diffuseZObject"};

// The same transformations as the fixed-function pipeline: ftransform() for the position
// on screen (unused: nothing is rasterised), the modelview matrix for the position the
// lights see and the normal matrix for the normal.
const char* const kVertexShader = R"(#version 130
uniform bool useMaterial;
out vec4 eyePositionNormalX;
out vec4 normalYZDiffuseXY;
out vec4 diffuseZObject;
void main() {
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    vec3 eyePosition = eye.xyz / eye.w;
    vec3 eyeNormal = gl_NormalMatrix * gl_Normal;
    vec3 diffuse = useMaterial ? gl_FrontMaterial.diffuse.rgb : gl_Color.rgb;
    vec3 objectPosition = gl_Vertex.xyz / gl_Vertex.w;
    eyePositionNormalX = vec4(eyePosition, eyeNormal.x);
    normalYZDiffuseXY = vec4(eyeNormal.yz, diffuse.rg);
    diffuseZObject = vec4(diffuse.b, objectPosition);
    gl_Position = ftransform();
}
)";

bool report(const char* what) {
    std::fprintf(stderr, "Error: couldn't capture the frame's mesh: %s\n", what);
    return false;
}

// A vertex program that records into transform feedback; 0 (reported) on failure.
GLuint makeProgram() {
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    if (!shader) return 0;
    glShaderSource(shader, 1, &kVertexShader, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        report(log);
        glDeleteShader(shader);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glDeleteShader(shader); // freed with the program
    glTransformFeedbackVaryings(program, 3, kVaryings, GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(program);
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        report("the recording program does not link");
        return 0;
    }
    return program;
}

// Puts back what the capture changes, whatever way it ends.
class StateGuard {
public:
    StateGuard() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
        glGetIntegerv(GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, &buffer_);
        discard_ = glIsEnabled(GL_RASTERIZER_DISCARD);
    }
    ~StateGuard() {
        glUseProgram(program_);
        glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer_);
        if (discard_)
            glEnable(GL_RASTERIZER_DISCARD);
        else
            glDisable(GL_RASTERIZER_DISCARD);
    }

private:
    GLint program_ = 0;
    GLint buffer_ = 0;
    GLboolean discard_ = GL_FALSE;
};

// A target that passes the frame's groups and transformations on to the target that was in
// place when it was made (the screen), and decides itself what becomes of the shapes.
class PassingOn : public DrawingTarget {
public:
    PassingOn() : next_(DrawingTarget::current()) {}

    void push(const char* part) override { next_.push(part); }
    void pop() override { next_.pop(); }
    void part(const char* name) override { next_.part(name); }
    void translate(double x, double y, double z) override { next_.translate(x, y, z); }
    void rotate(double degrees, double x, double y, double z) override {
        next_.rotate(degrees, x, y, z);
    }
    void scale(double x, double y, double z) override { next_.scale(x, y, z); }

protected:
    DrawingTarget& next_; // where the steps go on to: the screen
};

// Records a frame in chunks, into two buffers of fixed room taken in turns. Each shape the
// frame draws is counted at the most triangles it can send (GLU sends two for each quad of a
// quadric's n slices by n stacks or loops); before one more shape could overflow the room,
// the recording ends, and begins again behind what the buffer holds. Once the buffer is
// nearly full, its triangles go to the mesh, built on a thread of its own, while the frame
// goes on into the other buffer. So the driver holds a few megabytes instead of 144 bytes
// for every triangle of the frame, the mesh is built while the frame is still being drawn,
// and the recording ends a few dozen times a frame (each end waits for the driver).
// Whatever the frame draws past the shapes, or a shape that sends more than it was counted
// at, may not fit: the recording then says how much room its largest chunk needed.
class ChunkedRecording : public PassingOn {
public:
    // The buffers have room for `room` triangles each; the queries are two of them.
    // shapes: null, or what a pass that drew nothing found the frame to send, with `skip`
    // marking the ones to leave out.
    ChunkedRecording(size_t room, const GLuint buffers[2], const GLuint queries[2],
                     CornerSink& sink, const std::vector<FrameShape>* shapes,
                     const std::vector<char>& skip)
        : room_(room), builder_(sink), shapes_(shapes),
          skip_(skip), buffers_{buffers[0], buffers[1]}, queries_{queries[0], queries[1]} {}
    ~ChunkedRecording() {
        if (building_.joinable()) building_.join(); // an exception is on its way out
        unmap();
    }

    // True if every triangle fitted, and went to the builder; false if some did not, or the
    // recorded triangles could not be read (then readable() is false). What the builder
    // throws (it runs out of memory) comes out of here.
    bool record(const std::function<void()>& drawFrame) {
        begin();
        {
            DrawingTarget::Use use(*this);
            drawFrame();
        }
        end();
        drain();
        finishBuilding();
        return !overflowed_ && readable_;
    }
    size_t largestChunk() const { return largestChunk_; }
    bool readable() const { return readable_; }
    // The frame sent other shapes than the pass that listed them found: what was left out
    // may have been needed.
    bool diverged() const { return diverged_ || (shapes_ && shape_ != shapes_->size()); }

    void sphere(double r) override {
        if (leftOut(FrameShape::Sphere, &r, 1)) return;
        next_.sphere(r);
        sent(quadric_);
    }
    void box(double x, double y, double z) override {
        const double size[3] = {x, y, z};
        if (leftOut(FrameShape::Box, size, 3)) return;
        next_.box(x, y, z);
        sent(12);
    }
    void cylinder(double h, double r1, double r2) override {
        const double size[3] = {h, r1, r2};
        if (leftOut(FrameShape::Cylinder, size, 3)) return;
        next_.cylinder(h, r1, r2);
        sent(quadric_ * (1 + (r1 > 0) + (r2 > 0))); // the side and the closed ends
    }
    void triangle(const double corners[9]) override {
        if (leftOut(FrameShape::Triangle, corners, 9)) return;
        next_.triangle(corners);
        sent(1);
    }

    static constexpr size_t kTriangleBytes = 3 * sizeof(RecordedCorner);

private:
    // Whether the next shape, which must be the listed one, is to be left out.
    bool leftOut(FrameShape::Kind kind, const double* size, int values) {
        if (!shapes_ || diverged_) return false;
        if (shape_ >= shapes_->size()) return !(diverged_ = true);
        const FrameShape& listed = (*shapes_)[shape_];
        float modelview[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        diverged_ = listed.kind != kind ||
                    std::memcmp(listed.size, size, values * sizeof(double)) != 0 ||
                    std::memcmp(listed.modelview, modelview, sizeof modelview) != 0;
        return !diverged_ && skip_[shape_++];
    }
    void sent(size_t most) {
        pending_ += most;
        if (filled_ + pending_ + largest_ <= room_) return;
        end();
        if (filled_ + largest_ > room_) drain();
        begin();
    }
    void begin() {
        pending_ = 0;
        glBindBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffers_[current_],
                          GLintptr(filled_ * kTriangleBytes),
                          GLsizeiptr((room_ - filled_) * kTriangleBytes));
        glBeginQuery(GL_PRIMITIVES_GENERATED, queries_[0]);
        glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, queries_[1]);
        glBeginTransformFeedback(GL_TRIANGLES);
    }
    void end() {
        glEndTransformFeedback();
        glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint generated = 0, written = 0;
        glGetQueryObjectuiv(queries_[0], GL_QUERY_RESULT, &generated);
        glGetQueryObjectuiv(queries_[1], GL_QUERY_RESULT, &written);
        largestChunk_ = std::max<size_t>(largestChunk_, generated);
        overflowed_ |= written < generated;
        filled_ += written;
    }
    // Hands what the buffer holds to the builder, once it is done with the other one, and
    // goes on into the other one. After an overflow the triangles would leave a gap in the
    // mesh, and only the counting goes on.
    void drain() {
        finishBuilding();
        if (filled_ > 0 && !overflowed_ && readable_) {
            glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffers_[current_]);
            const auto* vertices = static_cast<const RecordedCorner*>(
                glMapBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0,
                                 GLsizeiptr(filled_ * kTriangleBytes), GL_MAP_READ_BIT));
            if (vertices) {
                mapped_ = int(current_);
                current_ ^= 1;
                const size_t count = filled_;
                try {
                    building_ = std::thread([this, vertices, count] { build(vertices, count); });
                } catch (const std::system_error&) {
                    build(vertices, count); // no thread to be had: here, then
                }
            } else {
                readable_ = false;
            }
        }
        filled_ = 0;
    }
    void build(const RecordedCorner* vertices, size_t count) {
        try {
            builder_.add(vertices, count);
        } catch (...) {
            failure_ = std::current_exception();
        }
    }
    // Waits for the builder and gives its buffer back to OpenGL.
    void finishBuilding() {
        if (building_.joinable()) building_.join();
        unmap();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }
    void unmap() {
        if (mapped_ < 0) return;
        glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffers_[mapped_]);
        glUnmapBuffer(GL_TRANSFORM_FEEDBACK_BUFFER);
        mapped_ = -1;
    }

    const size_t room_; // triangles each buffer holds
    CornerSink& builder_;
    const std::vector<FrameShape>* shapes_;
    const std::vector<char>& skip_;
    size_t shape_ = 0; // of the listed shapes, the next one
    bool diverged_ = false;
    const size_t quadric_ = 2 * size_t(divisions()) * size_t(divisions()); // one GLU surface
    const size_t largest_ = 3 * quadric_; // the largest shape: a cylinder with both ends
    const GLuint buffers_[2];
    unsigned current_ = 0; // the buffer being recorded into
    int mapped_ = -1;      // the buffer the builder reads, or none
    std::thread building_;
    std::exception_ptr failure_; // what the builder threw
    const GLuint queries_[2];
    size_t filled_ = 0;  // triangles in the current buffer
    size_t pending_ = 0; // the most the shapes since the chunk began can have sent
    size_t largestChunk_ = 0;
    bool overflowed_ = false, readable_ = true;
};

// A pass that draws nothing and lists the shapes the frame sends, each with the modelview
// matrix it would be drawn under; the steps go on to the screen as they would.
class ShapeList : public PassingOn {
public:
    explicit ShapeList(std::vector<FrameShape>& shapes) : shapes_(shapes) {}

    void sphere(double r) override { add(FrameShape::Sphere, &r, 1); }
    void box(double x, double y, double z) override {
        const double size[3] = {x, y, z};
        add(FrameShape::Box, size, 3);
    }
    void cylinder(double h, double r1, double r2) override {
        const double size[3] = {h, r1, r2};
        add(FrameShape::Cylinder, size, 3);
    }
    void triangle(const double corners[9]) override { add(FrameShape::Triangle, corners, 9); }

private:
    void add(FrameShape::Kind kind, const double* size, int values) {
        FrameShape shape = {};
        shape.kind = kind;
        std::copy(size, size + values, shape.size);
        glGetFloatv(GL_MODELVIEW_MATRIX, shape.modelview);
        shapes_.push_back(shape);
    }

    std::vector<FrameShape>& shapes_;
};

} // namespace

FrameCapture::FrameCapture(size_t chunkTriangles) : chunk_(std::max<size_t>(chunkTriangles, 2)) {}

FrameCapture::~FrameCapture() {
    if (program_) glDeleteProgram(program_);
    if (queries_[0]) glDeleteQueries(2, queries_);
    if (buffers_[0]) glDeleteBuffers(2, buffers_);
}

bool FrameCapture::ready() {
    if (program_) return true;
    if (failed_) return report("the context cannot record");
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    failed_ = true;
    if (major < 3) return report("the OpenGL context has no transform feedback");
    program_ = makeProgram();
    if (!program_) return false;
    failed_ = false;
    glGenQueries(2, queries_);
    glGenBuffers(2, buffers_);
    return true;
}

void FrameCapture::reserve(size_t room) {
    if (room == room_) return;
    const GLsizeiptr bytes = GLsizeiptr(room * ChunkedRecording::kTriangleBytes);
    for (const GLuint buffer : buffers_) {
        glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
        glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    }
    room_ = room;
}

bool FrameCapture::record(const std::function<void()>& drawFrame, CornerSink& sink) {
    while (glGetError() != GL_NO_ERROR) {
    }
    StateGuard guard;
    if (!ready()) return false;
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "useMaterial"),
                DrawSettings::Get()->shadeMode == Smooth);
    glEnable(GL_RASTERIZER_DISCARD); // which also makes the frame's glClear do nothing

    // Only a frame with a chunk larger than half the room is drawn again, with room for it.
    // The larger room is the capture's from then on: the frames that follow are like it.
    // A frame that sends other shapes than its listing found is drawn again whole.
    bool choose = sink.choosesShapes();
    for (int overflows = 0;;) {
        reserve(std::max(chunk_, room_));
        sink.start();
        std::vector<FrameShape> shapes;
        std::vector<char> skip;
        if (choose) {
            listShapes(drawFrame, shapes);
            skip.assign(shapes.size(), 0);
            sink.leaveOut(shapes, skip);
        }
        ChunkedRecording recording(room_, buffers_, queries_, sink, choose ? &shapes : nullptr,
                                   skip);
        const bool fitted = recording.record(drawFrame);
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            char what[32];
            std::snprintf(what, sizeof what, "OpenGL error 0x%04x", error);
            return report(what);
        }
        if (!recording.readable()) return report("the recorded triangles cannot be read");
        if (choose && recording.diverged()) {
            choose = false;
            continue;
        }
        if (fitted) return true;
        if (overflows++ == 0)
            chunk_ = 2 * recording.largestChunk();
        else
            return report("the frame sent different triangles the second time");
    }
}

void FrameCapture::listShapes(const std::function<void()>& drawFrame,
                              std::vector<FrameShape>& shapes) {
    StateGuard guard;
    glEnable(GL_RASTERIZER_DISCARD);
    shapes.clear();
    ShapeList list(shapes);
    DrawingTarget::Use use(list);
    drawFrame();
}

WeldingRecord::WeldingRecord(const double camera[16], FrameMesh& mesh)
    : camera_(camera), mesh_(mesh) {}

WeldingRecord::~WeldingRecord() = default;

void WeldingRecord::start() {
    welder_.reset(); // its build, which may still be going on into the mesh, ends first
    welder_.reset(new Welder(camera_, mesh_));
}

void WeldingRecord::add(const RecordedCorner* corners, size_t triangles) {
    welder_->add(corners, triangles);
}

void WeldingRecord::finish() {
    welder_->finish();
}

void WeldingRecord::abandon() {
    welder_.reset();
}

bool FrameCapture::weld(const std::function<void()>& drawFrame, const double camera[16],
                        FrameMesh& mesh) {
    WeldingRecord sink(camera, mesh);
    const bool ok = record(drawFrame, sink);
    if (ok) {
        sink.finish();
    } else {
        sink.abandon();
        mesh = FrameMesh();
    }
    return ok;
}

bool FrameCapture::capture(const std::function<void()>& drawFrame, const double camera[16],
                           FrameMesh& mesh, size_t chunkTriangles) {
    FrameCapture capture(chunkTriangles);
    return capture.weld(drawFrame, camera, mesh);
}
