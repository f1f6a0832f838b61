#pragma once

#include "render/mesh/FrameMesh.h"

#include <cstddef>
#include <memory>

// One corner of a recorded triangle, as the frame's recording writes it: after the frame's
// modelview and normal matrices, with the colour the lighting saw.
struct RecordedCorner {
    float eyePosition[3];
    float eyeNormal[3]; // before GL_NORMALIZE
    float diffuse[3];
    float objectPosition[3]; // as glVertex gave it
};

// The camera the frame was recorded through, as x_eye = A x_model + t, and the way back to
// model space.
struct EyeToModel {
    double inverse[3][3]; // A^-1
    double normal[3][3];  // A^T: an eye normal n_e = A^-T n_m comes back as A^T n_e
    double t[3];

    // camera: column-major, as glGetDoublev returns it.
    explicit EyeToModel(const double camera[16]);
    void position(const float eye[3], float out[3]) const;
    // Unit length, as GL_NORMALIZE makes it; false for a zero normal.
    bool normal3(const float eye[3], float out[3]) const;
};

// A triangle with two corners at one point covers nothing: GLU's at the poles of a sphere
// and the tip of a cone. GLU computes in floats, and the corners it sends for one pole are
// not always the same numbers; in eye coordinates, rounded to the eye's distance, such
// corners may or may not fall together, depending on the camera. So the corners are
// compared as glVertex gave them, to a millionth of the triangle's size, far below the
// shortest true edge of any shape at any detail level.
bool coversNothing(const RecordedCorner* triangle);

// Builds a FrameMesh from recorded triangles, in the order they were drawn: one piece per
// diffuse colour; corners of the same position and normal (the same bits, in model space)
// become one vertex of their piece; triangles that cover nothing are counted and left out;
// and, at finish(), a triangle sent again over itself (same corners, same winding) is
// written once.
class Welder {
public:
    // Empties `mesh`, which the welder fills.
    Welder(const double camera[16], FrameMesh& mesh);
    ~Welder();
    Welder(const Welder&) = delete;
    Welder& operator=(const Welder&) = delete;

    // Three corners per triangle, read by several threads at once, and not after the call:
    // the rest of their build goes on on a thread of the welder's own, into the mesh.
    void add(const RecordedCorner* corners, size_t triangles);
    // Waits for that thread and drops the repeated triangles; the mesh is then complete (and
    // is not to be read before). What the build threw comes out of here or the next add().
    void finish();

private:
    class Build;
    std::unique_ptr<Build> build_;
};
