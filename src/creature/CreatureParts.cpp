// The body-part drawers. Each draws in the frame of the current modelview matrix and scales
// all of its lengths by its size a.

#include "creature/Creature.h"

#include "creature/Notation.h"
#include "drawing/DrawSettings.h"

#include <cmath>

namespace creature {

namespace {
// The model's angles are built with π rounded to 3.1415; the shapes depend on that rounding.
const double kPi = 3.1415;
const double kFingerAngle = 25 * kPi / 180;
const double kDodecahedronAngle = 54 * kPi / 180;
const double kPentagonAngle = 72 * kPi / 180;

// The thumb's angle at the narrowest span of the "Wing Span" slider (10).
const double kMostFoldedThumb = -54;

void drawFirePlume();
} // namespace

// clang-format off

// A fin flattened sideways, standing on a flattened ellipsoid.
void drawSpike(double a) {
    push("spike");
        Ry(90);
        push();
            T(0, a / 8, 0);
            Rx(-90);
            S(0.8, 0.5, 1);
            Cyl(3 * a / 7, a / 5, 0);
        pop();
        S(1, 1.2, 0.6);
        Sphere(a / 5);
    pop();
}

// A thin beaded rod that bends one way in six steps and back in five.
void drawWhisker(double a) {
    push("whisker");
        Cyl(a / 6, a / 35, a / 35);
        T(0, 0, a / 6);
        for (int i = 0; i < 6; ++i) {
            Sphere(a / 35);
            Ry(30);
            Cyl(a / 10, a / 35, a / 35);
            T(0, 0, a / 10);
        }
        Cyl(a / 10, a / 35, a / 35);
        T(0, 0, a / 10);
        for (int i = 0; i < 5; ++i) {
            Sphere(a / 35);
            Ry(-30);
            Cyl(a / 10, a / 35, a / 35);
            T(0, 0, a / 10);
        }
        Cyl(a / 10, a / 35, 0); // the pointed end
    pop();
}

// A bead with a short clawed rod whose angle shrinks as the wing spreads.
void drawWingThumb(double a, double span) {
    // A span of 0 (only a position file can set one) would make the angle infinite and fill
    // the matrix with NaN; the thumb then folds as far as the slider's narrowest span folds it.
    double thumbAngle = -540 / span;
    if (!std::isfinite(thumbAngle)) thumbAngle = kMostFoldedThumb;

    Sphere(a / 18);
    push("thumb");
        Rx(-90);
        Ry(thumbAngle);
        Cyl(a / 8, a / 18, a / 18);
        T(0, 0, a / 8);
        Sphere(a / 18);
        Cyl(a / 6, a / 18, 0);
    pop();
}

// Two membrane panels and a finger bone. The rotations between the panels stay on the
// matrix, so each call starts the next finger where this one turned to.
void drawWingFinger(double a, double span) {
    const double s = std::sin(kFingerAngle), c = std::cos(kFingerAngle);
    const Point p0{0, 0, 0}, p1{0, -3 * a, 0}, p2{3 * a * s, -3 * a * c, 0};

    part("finger");
    Tri(p0, p1, p2);
    Rz(25);
    Ry(-2 * span);
    Tri(p0, p1, p2);
    Rz(25);
    Ry(2 * span);
    push("finger bone");
        Rx(90);
        Cyl(3 * a, a / 18, a / 18); // the bone
        T(0, 0, 3 * a);
        Sphere(a / 18);
        Rx(-0.5 * span);
        Cyl(a / 6, a / 18, 0); // the claw
    pop();
}

void drawToe(double a, double length) {
    push("toe");
        Cyl(length, a / 11, a / 12);
        T(0, 0, length);
        Sphere(a / 12);
        part("claw");
        Rx(30);
        Cyl(a / 3, a / 12, 0); // the claw
    pop();
}

// A thigh angle of 0 points the leg forward along +z, 90 straight down.
void drawLeg(double a, double thigh, double shin, double ankle, double offsetX, double topRadius) {
    push("thigh");
        Rx(thigh);
        T(offsetX, 0, 0);
        Cyl(1.5 * a, topRadius, a / 3); // the thigh
        T(0, 0, 1.5 * a);
        Sphere(a / 3); // the knee
        push("shin");
            Rx(shin);
            Cyl(a, a / 3, a / 4); // the shin
            T(0, 0, a);
            Sphere(a / 4);
            push("foot");
                T(0, 0, a / 3);
                Sphere(a / 5);
                Rx(ankle);
                push("heel spur");
                    Ry(180);
                    Rx(30);
                    Cyl(a / 5, a / 6, a / 10);
                    T(0, 0, a / 5);
                    Sphere(a / 10);
                    Rx(10);
                    Cyl(a / 4, a / 10, 0);
                pop();
                push("sole");
                    S(1, 0.7, 1);
                    Cyl(a / 2, a / 5, a / 4);
                pop();
                T(0, 0, a / 2);
                push();
                    Ry(-10);
                    T(-0.15 * a, 0, 0);
                    drawToe(a, a / 3);
                pop();
                push();
                    T(-0.07 * a, 0, 0);
                    drawToe(a, 3 * a / 7);
                pop();
                push();
                    T(0.07 * a, 0, 0);
                    drawToe(a, 3 * a / 7);
                pop();
                push();
                    Ry(10);
                    T(0.15 * a, 0, 0);
                    drawToe(a, a / 3);
                pop();
            pop();
        pop();
    pop();
    if (valueOf(control::FireSwitch) == 1) drawFirePlume(); // in the caller's frame
}

// 40 dodecahedra that grow and wave along +z in front of the creature.
namespace {
void drawFirePlume() {
    push("fire");
        double u = 0;
        for (int i = -10; i <= 9; ++i) {
            for (int j = -1; j <= 0; ++j) {
                push("dodecahedron");
                    T(j + 0.3, 2.2 + std::sin((i + j) / 1.5) * u / 5, i + 17);
                    drawDodecahedron(u / 20 + 0.2);
                pop();
                u = u + 0.5;
            }
        }
    pop();
}
} // namespace

// Fourteen pentagons chained edge to edge; each pentagon moves the matrix on by itself.
// They cover the twelve faces: the 1st and 6th share one, as do the 4th and 9th.
void drawDodecahedron(double a) {
    const double d = 2 * a * std::cos(kDodecahedronAngle);

    drawPentagon(a);
    Ry(63.5);                                                  drawPentagon(a);
    Ry(63.5);                                                  drawPentagon(a);
    Ry(63.5); Rz(-108); Ry(63.5);                              drawPentagon(a);
    Ry(63.5);                                                  drawPentagon(a);
    Ry(63.5);                                                  drawPentagon(a);
    Ry(63.5); Rz(-18); T(d, 0, 0); Rz(-18); Ry(63.5);          drawPentagon(a);
    Ry(63.5);                                                  drawPentagon(a);
    Ry(63.5);                                                  drawPentagon(a);
    Ry(63.5); Rz(-18); T(d, 0, 0); Rz(-18); Ry(63.5);          drawPentagon(a);
    Ry(63.5);                                                  drawPentagon(a);
    Rz(18); T(-d, 0, 0); Rz(180); Rx(-63.5); Rz(-18); Ry(63.5); drawPentagon(a);
    Ry(63.5); Rz(-108); Ry(63.5);                              drawPentagon(a);
    Rz(18); T(-d, 0, 0); Rz(18); Ry(180); Ry(-63.5);           drawPentagon(a);
}

// A regular pentagon of circumradius a, a fan of five triangles around its centre. Nothing
// is undone: the matrix walks on to where drawDodecahedron places the next pentagon from.
void drawPentagon(double a) {
    part("pentagon");
    materialDiffuse(0.7f, 0.2f, 0);
    Rz(36);
    T(a, 0, 0);
    Rz(36); // the current origin is now the pentagon's centre
    for (int i = 0; i < 5; ++i) {
        Tri({0, 0, 0}, {a, 0, 0}, {a * std::cos(kPentagonAngle), a * std::sin(kPentagonAngle), 0});
        Rz(72);
    }
    T(a, 0, 0);
    Rz(36);
    materialDiffuse(0.2f, 0.7f, 0.5f);
}

// clang-format on

} // namespace creature
