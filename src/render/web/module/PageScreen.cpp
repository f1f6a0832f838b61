// The screen of the web page's module: there is none. Every pass the module draws goes to a
// node tree (render/PagePose.h), and three.js draws what it records, so the material and the
// shade mode are only stored, and a step with no target in use goes nowhere.

#include "drawing/DrawSettings.h"
#include "drawing/DrawingTarget.h"
#include "drawing/Screen.h"

namespace {
class NoScreen : public DrawingTarget {
public:
    void push(const char*) override {}
    void pop() override {}
    void part(const char*) override {}
    void translate(double, double, double) override {}
    void rotate(double, double, double, double) override {}
    void scale(double, double, double) override {}
    void sphere(double) override {}
    void box(double, double, double) override {}
    void cylinder(double, double, double) override {}
    void triangle(const double[9]) override {}
};
} // namespace

DrawingTarget& screenTarget() {
    static NoScreen screen;
    return screen;
}

void sendMaterial(MaterialValue) {}

void applyShadeMode() {}
