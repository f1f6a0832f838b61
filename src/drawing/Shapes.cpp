#include "drawing/Shapes.h"

#include "drawing/DrawSettings.h"
#include "drawing/DrawingTarget.h"

#include <algorithm>

namespace {
const int kDivisions[] = {32, 20, 12, 8}; // by DetailLevel, High to Poor
} // namespace

// The level is an int underneath, and a field anyone may set: one out of range takes the
// nearest level there is instead of reading past the table.
int divisions() {
    const int level = std::clamp(int(DrawSettings::Get()->detailLevel), int(High), int(Poor));
    return kDivisions[level];
}

void shapeSphere(double r) {
    applyShadeMode();
    DrawingTarget::current().sphere(r);
}

void shapeBox(double x, double y, double z) {
    applyShadeMode();
    DrawingTarget::current().box(x, y, z);
}

void shapeCylinder(double h, double r1, double r2) {
    applyShadeMode();
    DrawingTarget::current().cylinder(h, r1, r2);
}

void shapeTriangle(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                   double y3, double z3) {
    applyShadeMode();
    const double corners[9] = {x1, y1, z1, x2, y2, z2, x3, y3, z3};
    DrawingTarget::current().triangle(corners);
}
