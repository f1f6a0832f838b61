/*
 * One pointer selects the target in force, and the screen target passes its matrix steps straight
 * to OpenGL's current matrix stack.
 */
#include "drawing/DrawingTarget.h"

#include <FL/gl.h>

namespace {
ScreenTarget screen;
DrawingTarget* installed = nullptr; // null: the screen
} // namespace

DrawingTarget& DrawingTarget::current() {
    return installed ? *installed : screen;
}

// Keeps only the address, so the target must outlive this object. Nested uses must end in reverse
// order for each to restore its predecessor.
DrawingTarget::Use::Use(DrawingTarget& target) : previous_(installed) {
    installed = &target;
}

DrawingTarget::Use::~Use() {
    installed = previous_;
}

void ScreenTarget::push(const char*) {
    glPushMatrix();
}

void ScreenTarget::pop() {
    glPopMatrix();
}

void ScreenTarget::translate(double x, double y, double z) {
    glTranslated(x, y, z);
}

void ScreenTarget::rotate(double degrees, double x, double y, double z) {
    glRotated(degrees, x, y, z);
}

void ScreenTarget::scale(double x, double y, double z) {
    glScaled(x, y, z);
}
