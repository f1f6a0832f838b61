/*
 * Nested Use scopes swap one shared pointer and put the earlier value back, so they must end in
 * reverse order.
 */
#include "drawing/DrawingTarget.h"

#include "drawing/Screen.h"

namespace {
DrawingTarget* installed = nullptr; // null: the screen
} // namespace

DrawingTarget& DrawingTarget::current() {
    return installed ? *installed : screenTarget();
}

DrawingTarget::Use::Use(DrawingTarget& target) : previous_(installed) {
    installed = &target;
}

DrawingTarget::Use::~Use() {
    installed = previous_;
}
