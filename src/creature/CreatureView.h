#pragma once

#include "viewing/ModelerView.h"

// The creature: composed at every frame from the control values, chest outwards. Model
// space: +z forward (towards the head), +y up, +x to the creature's left.
//
// The drawers draw one body part each in the frame of the current modelview matrix, with
// every length scaled by their size a. They use no member data: they are the composition's
// (creature/Creature.h), which the web page's module runs without any window.
class CreatureView : public ModelerView {
public:
    CreatureView(int x, int y, int w, int h, const char* label);
    ~CreatureView() override = default;

    void draw() override; // drawFrame at the window's size

    // One whole frame of width × height pixels into the current GL context: the frame
    // set-up, the pose, the creature. The window and the offscreen renderer both draw
    // through it. freshContext as for prepareFrame.
    void drawFrame(int width, int height, bool freshContext);
    // The creature's own colours: every frame sets them first, and every part that changes
    // them puts them back, so they are also what a frame leaves in the context.
    static void applyBodyMaterial();

    // Leave the current matrix unchanged.
    void drawSpike(double a);
    void drawWhisker(double a);
    void drawWingThumb(double a, double span);
    void drawToe(double a, double length);
    void drawLeg(double a, double thigh, double shin, double ankle, double offsetX,
                 double topRadius); // and its fire plume while "Fire 0n/Off" is 1
    // Leaves the current matrix multiplied by Rz(25) Ry(-2 span) Rz(25) Ry(2 span), so that
    // calls in a row fan the fingers out.
    void drawWingFinger(double a, double span);
    // Move the current matrix: callers enclose them in push and pop.
    void drawDodecahedron(double a);
    void drawPentagon(double a);

    // Writes the pose that the "Animation" value stands for into the pose controls.
    void applyAnimation();
};

// The ViewFactory of the program.
ModelerView* makeCreatureView(int x, int y, int w, int h, const char* label);
