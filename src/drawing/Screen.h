#pragma once

class DrawingTarget;

// What drawing does on a screen. The rest of the drawing (the settings, the primitive shapes,
// the targets) is the same in every program that links it; these are defined once for each
// kind of program: with OpenGL for the modeler and the renderer (drawing/ScreenTarget.cpp),
// and as nothing at all in the web page's module, which only records passes as node trees.

// The target that the steps go to while no other is in use.
DrawingTarget& screenTarget();

// One of the stored material values (DrawSettings), sent to the screen as the material
// setters send it: in Smooth mode as material, otherwise the diffuse colour as the current
// colour.
enum class MaterialValue { Ambient, Diffuse, Specular, Shininess };
void sendMaterial(MaterialValue which);
