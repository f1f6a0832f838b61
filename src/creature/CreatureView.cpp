#include "creature/CreatureView.h"

CreatureView::CreatureView(int x, int y, int w, int h, const char* label)
    : ModelerView(x, y, w, h, label) {}

void CreatureView::draw() { ModelerView::draw(); }

ModelerView* makeCreatureView(int x, int y, int w, int h, const char* label) {
    return new CreatureView(x, y, w, h, label);
}
