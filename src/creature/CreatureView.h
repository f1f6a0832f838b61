#pragma once

#include "viewing/ModelerView.h"

// The creature: composed at every frame from the control values.
class CreatureView : public ModelerView {
public:
    CreatureView(int x, int y, int w, int h, const char* label);

    void draw() override;
};

// The ViewFactory of the program.
ModelerView* makeCreatureView(int x, int y, int w, int h, const char* label);
