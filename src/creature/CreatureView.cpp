/*
 * Puts the creature into a window: each redraw sets up the frame with the view's camera, then runs
 * the composition that poses and draws it. The drawing members hold no state and simply forward to
 * the functions of the same name in the creature namespace.
 */
#include "creature/CreatureView.h"

#include "creature/Creature.h"

CreatureView::CreatureView(int x, int y, int w, int h, const char* label)
    : ModelerView(x, y, w, h, label) {}

ModelerView* makeCreatureView(int x, int y, int w, int h, const char* label) {
    return new CreatureView(x, y, w, h, label);
}

void CreatureView::draw() {
    // FLTK's valid() is 0 for a new context and after a resize, and becomes 1 once a draw has
    // finished.
    drawFrame(w(), h(), !valid());
}

void CreatureView::drawFrame(int width, int height, bool freshContext) {
    // Must come first: drawCreature multiplies onto whatever transformation is current and
    // restores that one.
    prepareFrame(*camera, width, height, freshContext);
    creature::drawCreature();
}

// The drawers are the composition's own, which needs no window.

void CreatureView::applyBodyMaterial() {
    // The creature:: prefix matters here and below: unqualified, the name would find this member
    // and recurse without end.
    creature::applyBodyMaterial();
}
void CreatureView::applyAnimation() {
    creature::applyAnimation();
}
void CreatureView::drawSpike(double a) {
    creature::drawSpike(a);
}
void CreatureView::drawWhisker(double a) {
    creature::drawWhisker(a);
}
void CreatureView::drawWingThumb(double a, double span) {
    creature::drawWingThumb(a, span);
}
void CreatureView::drawWingFinger(double a, double span) {
    creature::drawWingFinger(a, span);
}
void CreatureView::drawToe(double a, double length) {
    creature::drawToe(a, length);
}
void CreatureView::drawDodecahedron(double a) {
    creature::drawDodecahedron(a);
}
void CreatureView::drawPentagon(double a) {
    creature::drawPentagon(a);
}

void CreatureView::drawLeg(double a, double thigh, double shin, double ankle, double offsetX,
                           double topRadius) {
    creature::drawLeg(a, thigh, shin, ankle, offsetX, topRadius);
}
