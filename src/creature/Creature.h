#pragma once

// The creature's composition on its own: what CreatureView draws after the frame set-up,
// with nothing of a window, a toolkit or OpenGL. Every step goes to the current drawing
// target and every control is read through the application's gateway, so the same code
// poses the creature in the modeler, in the renderer and in the web page's module.
//
// The drawers draw one body part each in the frame of the current transformation, with
// every length scaled by their size a.
namespace creature {

// The creature of one frame: the pose that "Animation" stands for when it is not 0, then
// the body, chest outwards. Leaves the current transformation as it found it.
void drawCreature();
// The creature's own colours: every frame sets them first, and every part that changes
// them puts them back, so they are also what a frame leaves behind.
void applyBodyMaterial();
// Writes the pose that the "Animation" value stands for into the pose controls.
void applyAnimation();

// Leave the current transformation unchanged.
void drawSpike(double a);
void drawWhisker(double a);
void drawWingThumb(double a, double span);
void drawToe(double a, double length);
void drawLeg(double a, double thigh, double shin, double ankle, double offsetX,
             double topRadius); // and its fire plume while "Fire 0n/Off" is 1
// Leaves the transformation multiplied by Rz(25) Ry(-2 span) Rz(25) Ry(2 span), so that
// calls in a row fan the fingers out.
void drawWingFinger(double a, double span);
// Move the current transformation: callers enclose them in push and pop.
void drawDodecahedron(double a);
void drawPentagon(double a);

} // namespace creature
