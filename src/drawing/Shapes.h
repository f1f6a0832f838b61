#pragma once

// The primitive shapes of every model, in current model coordinates. Each applies the shade
// mode, then goes to the current drawing target: on the screen it draws itself, or writes
// its record instead while a ray file is open. Each leaves the modelview matrix and the
// matrix mode as it found them.
void shapeSphere(double r);                         // centred on the origin
void shapeBox(double x, double y, double z);        // from the origin to (x, y, z)
void shapeCylinder(double h, double r1, double r2); // along +z: r1 at z = 0, r2 at z = h
void shapeTriangle(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                   double y3, double z3); // front face where p1, p2, p3 run counter-clockwise

// Slices and stacks of the curved shapes at the current detail level: 32, 20, 12 or 8.
// A level out of range counts as the nearest one, High below and Poor above.
int divisions();
