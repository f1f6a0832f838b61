// The creature frame beside its floor: the very triangles (or, in Wireframe, the very
// lines) that the frame sends to OpenGL, captured from OpenGL itself with feedback, drawn
// back from one vertex buffer with one draw call after the same frame set-up, under the
// same lights, material and shade model.
//
// The Wireframe floor is the edges themselves as lines: the outlines OpenGL makes of the
// frame's polygons. Drawing the triangles again in the line polygon mode instead would
// either add the inner edges of the quads or need an edge flag per corner, which Mesa
// draws by a far slower road than the frame's own quads (measured: about twice the frame). The
// program's frame and the floor's are drawn in turns.

#define GL_GLEXT_PROTOTYPES
#include "BenchScene.h"

#include "app/ModelerApplication.h"
#include "creature/CreatureView.h"
#include "drawing/DrawSettings.h"
#include "viewing/ModelerView.h"

#include <FL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <utility>
#include <vector>

namespace {
using namespace bench;

// While the floor is captured, the frame's projection is a box so large that nothing the
// frame sends is clipped away; feedback then returns every primitive. The frame calls
// gluPerspective once, so standing in for it costs the program's frames nothing.
bool capturing = false;
const double kBox = 500; // eye units, every way

} // namespace

extern "C" void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    using Real = void (*)(GLdouble, GLdouble, GLdouble, GLdouble);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "gluPerspective"));
    if (capturing)
        glOrtho(-kBox, kBox, -kBox, kBox, -kBox, kBox);
    else
        real(fovy, aspect, zNear, zFar);
}

// Every change of the modelview matrix ends the driver's batch; of the other calls the frame
// makes between its primitives none does (bench/run's batch probe shows both; the driver
// also ends a batch by itself every 64 strips or fans). While the floor is captured, each
// matrix call leaves a mark in the feedback, so that the floor knows where the frame's
// batches begin.
#define ORVANE_MARKED(name, params, args)                                                          \
    extern "C" void name params {                                                                  \
        using Real = void(*) params;                                                               \
        static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, #name));                  \
        if (capturing) glPassThrough(0);                                                           \
        real args;                                                                                 \
    }
ORVANE_MARKED(glPushMatrix, (), ())
ORVANE_MARKED(glPopMatrix, (), ())
ORVANE_MARKED(glLoadIdentity, (), ())
ORVANE_MARKED(glTranslated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))
ORVANE_MARKED(glScaled, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))
ORVANE_MARKED(glRotated, (GLdouble a, GLdouble x, GLdouble y, GLdouble z), (a, x, y, z))
ORVANE_MARKED(glMultMatrixf, (const GLfloat* m), (m))
ORVANE_MARKED(glMultMatrixd, (const GLdouble* m), (m))
#undef ORVANE_MARKED

namespace {
// A frame's primitives as OpenGL assembled them, in eye coordinates, ready to draw again.
class Floor {
public:
    explicit Floor(ShadeMode style);
    ~Floor() { glDeleteBuffers(1, &buffer_); }
    // All of them with one draw call.
    void draw() const;
    // In the frame's batches, each begun by a change of the modelview matrix (one that
    // leaves its numbers as they are), from the vertex buffer or in immediate mode: what
    // the frame's batches cost the driver, and what sending each vertex by a call adds.
    void drawBatched(bool immediate) const;
    size_t triangles() const { return mode_ == GL_TRIANGLES ? vertices_ / 3 : 0; }
    size_t lines() const { return mode_ == GL_LINES ? vertices_ / 2 : 0; }
    size_t batches() const { return batches_.size(); }

private:
    void prepare() const;
    void bindArrays() const; // the buffer as vertex and normal arrays
    static void unbindArrays();

    struct Batch {
        GLint first;
        GLsizei count;
    };
    GLuint buffer_ = 0;
    GLenum mode_ = GL_TRIANGLES;
    GLsizei vertices_ = 0;
    std::vector<GLfloat> data_; // per vertex: position, normal
    std::vector<Batch> batches_;
};

// Window coordinates of the capture back to eye coordinates.
void unproject(const float* window, float* eye) {
    eye[0] = float((2.0 * window[0] / kWidth - 1) * kBox);
    eye[1] = float((2.0 * window[1] / kHeight - 1) * kBox);
    eye[2] = float(-(2.0 * window[2] - 1) * kBox);
}

Floor::Floor(ShadeMode style) {
    std::vector<GLfloat> feedback(1 << 22);
    GLint used = -1;
    while (used < 0) {
        glFeedbackBuffer(GLsizei(feedback.size()), GL_3D, feedback.data());
        glRenderMode(GL_FEEDBACK);
        capturing = true;
        drawFrame();
        capturing = false;
        used = glRenderMode(GL_RENDER);
        if (used < 0) feedback.resize(feedback.size() * 4);
    }
    mode_ = style == Wireframe ? GL_LINES : GL_TRIANGLES;
    std::vector<GLfloat> data;    // per vertex: position, normal
    std::vector<GLint> starts{0}; // of the batches, in vertices; may repeat
    const auto corner = [&](const float* window, const float* normal) {
        float eye[3];
        unproject(window, eye);
        data.insert(data.end(), eye, eye + 3);
        data.insert(data.end(), normal, normal + 3);
    };
    const float up[3] = {0, 0, 1};
    for (GLint i = 0; i < used;) {
        const GLint token = GLint(feedback[i++]);
        if (token == GL_POLYGON_TOKEN) {
            const int n = int(feedback[i++]);
            const float* v = &feedback[i];
            // A fan, as OpenGL splits polygons; the normal of the face, for the same lighting
            // work per vertex (its direction changes no cost).
            for (int k = 1; k + 1 < n; ++k) {
                float a[3], b[3], c[3];
                unproject(v, a), unproject(v + 3 * k, b), unproject(v + 3 * (k + 1), c);
                const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                float normal[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                   u[0] * w[1] - u[1] * w[0]};
                const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] +
                                               normal[2] * normal[2]);
                for (float& c : normal)
                    c = length > 0 ? c / length : 0;
                corner(v, normal), corner(v + 3 * k, normal), corner(v + 3 * (k + 1), normal);
            }
            i += 3 * n;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            corner(&feedback[i], up), corner(&feedback[i + 3], up);
            i += 6;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            starts.push_back(GLint(data.size() / 6));
            i += 1;
        } else { // points, bitmaps, pixels: one vertex each; the frame draws none
            i += 3;
        }
    }
    vertices_ = GLsizei(data.size() / 6);
    starts.push_back(vertices_);
    for (size_t k = 0; k + 1 < starts.size(); ++k)
        if (starts[k + 1] > starts[k]) batches_.push_back({starts[k], starts[k + 1] - starts[k]});
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(GLfloat), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    data_ = std::move(data); // for the batches in immediate mode
}

void Floor::prepare() const {
    prepareFrame(*view().camera, kWidth, kHeight, false);
    glLoadIdentity(); // the vertices are in eye coordinates
    materialAmbient(0.1f, 0.1f, 0.1f);
    materialDiffuse(0.2f, 0.7f, 0.5f);
    applyShadeMode();
}

void Floor::bindArrays() const {
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(GLfloat), nullptr);
    glNormalPointer(GL_FLOAT, 6 * sizeof(GLfloat),
                    reinterpret_cast<const void*>(3 * sizeof(GLfloat)));
}

void Floor::unbindArrays() {
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Floor::drawBatched(bool immediate) const {
    prepare();
    if (!immediate) bindArrays();
    for (const Batch& batch : batches_) {
        // Ends the batch as the frame's matrix changes do, and leaves the matrix as it is
        // (Mesa skips a multiplication by the identity matrix without ending the batch).
        glTranslated(0, 0, 0);
        if (immediate) {
            glBegin(mode_);
            const GLfloat* v = &data_[6 * size_t(batch.first)];
            for (GLsizei k = 0; k < batch.count; ++k, v += 6) {
                glNormal3fv(v + 3);
                glVertex3fv(v);
            }
            glEnd();
        } else {
            glDrawArrays(mode_, batch.first, batch.count);
        }
    }
    if (!immediate) unbindArrays();
}

void Floor::draw() const {
    prepare();
    bindArrays();
    glDrawArrays(mode_, 0, vertices_);
    unbindArrays();
}

void Frame(benchmark::State& state) {
    const DetailLevel detail = DetailLevel(state.range(0));
    const ShadeMode style = ShadeMode(state.range(1));
    const Switches switches = Switches(state.range(2));
    configure(detail, style, switches);
    const Floor floor(style);
    Paired times;
    for (auto _ : state) {
        times.program(state, [&] {
            drawFrame(); // what the view's draw() does
            glFinish();  // the frame is done only when the rasteriser is
        });
        times.floor([&] {
            floor.draw();
            glFinish();
        });
        times.variant("batched", [&] {
            floor.drawBatched(false);
            glFinish();
        });
        times.variant("immediate", [&] {
            floor.drawBatched(true);
            glFinish();
        });
    }
    times.report(state);
    state.counters["batches"] = double(floor.batches());
    state.counters["triangles"] = double(floor.triangles());
    state.counters["lines"] = double(floor.lines());
    state.SetLabel(describe(detail, style, switches));
    configure(Medium, Smooth, Switches::Off);
}
BENCHMARK(Frame)
    ->ArgNames({"detail", "style", "switches"})
    ->ArgsProduct({{High, Medium, Low, Poor}, {Smooth, Flat, Wireframe}, {0, 1, 2}})
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
} // namespace
