#pragma once

// The short names in which the creature is described, so that each drawer reads like the
// steps it follows. Each transform multiplies the current matrix on the right; angles are
// degrees. Every step goes to the current drawing target; a push may name the part it
// draws, and part() names a segment of a chain, for the targets that keep names.

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "drawing/DrawingTarget.h"
#include "drawing/Shapes.h"

namespace creature {

// clang-format off
inline DrawingTarget& target() { return DrawingTarget::current(); }
inline void push(const char* part = nullptr) { target().push(part); }
inline void pop() { target().pop(); }
inline void part(const char* name) { target().part(name); }
inline void T(double x, double y, double z) { target().translate(x, y, z); }
inline void R(double degrees, double x, double y, double z) { target().rotate(degrees, x, y, z); }
inline void Rx(double degrees) { R(degrees, 1, 0, 0); }
inline void Ry(double degrees) { R(degrees, 0, 1, 0); }
inline void Rz(double degrees) { R(degrees, 0, 0, 1); }
inline void S(double k) { target().scale(k, k, k); }
inline void S(double x, double y, double z) { target().scale(x, y, z); }

inline void Sphere(double r) { shapeSphere(r); }
inline void Cyl(double h, double r1, double r2) { shapeCylinder(h, r1, r2); }
// clang-format on

struct Point {
    double x, y, z;
};
inline void Tri(Point p, Point q, Point r) {
    shapeTriangle(p.x, p.y, p.z, q.x, q.y, q.z, r.x, r.y, r.z);
}

// A control's current value, read afresh at every use. The creature reaches up to the
// application for it: the drawers read the controls through its gateway by design.
inline double valueOf(control::Index index) {
    return ModelerApplication::Get()->ReadControl(index);
}

} // namespace creature
