#pragma once

// The short names in which the creature is described, so that each drawer reads like the
// steps it follows. Each transform multiplies the current matrix on the right; angles are
// degrees.

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "drawing/Shapes.h"

#include <FL/gl.h>

namespace creature {

// clang-format off
inline void push() { glPushMatrix(); }
inline void pop() { glPopMatrix(); }
inline void T(double x, double y, double z) { glTranslated(x, y, z); }
inline void Rx(double degrees) { glRotated(degrees, 1, 0, 0); }
inline void Ry(double degrees) { glRotated(degrees, 0, 1, 0); }
inline void Rz(double degrees) { glRotated(degrees, 0, 0, 1); }
inline void S(double k) { glScaled(k, k, k); }
inline void S(double x, double y, double z) { glScaled(x, y, z); }

inline void Sphere(double r) { shapeSphere(r); }
inline void Cyl(double h, double r1, double r2) { shapeCylinder(h, r1, r2); }
// clang-format on

struct Point {
    double x, y, z;
};
inline void Tri(Point p, Point q, Point r) {
    shapeTriangle(p.x, p.y, p.z, q.x, q.y, q.z, r.x, r.y, r.z);
}

// A control's current value, read afresh at every use.
inline double valueOf(control::Index index) {
    return ModelerApplication::Get()->ReadControl(index);
}

} // namespace creature
