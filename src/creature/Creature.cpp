#include "creature/Creature.h"

#include "creature/Notation.h"
#include "drawing/DrawSettings.h"

namespace creature {

namespace {
void drawNeckAndHead(double a);
void drawHead(double a);
void drawCheek(double a, double side); // side: 1 at +x, -1 at -x
void drawMuzzle(double a);
void drawEye(double a, double side);
void drawNose(double a);
void drawHorn(double a, double side);
void drawWhiskers(double a);
void drawBackHindLegsAndTail(double a);
void drawTail(double a);
void drawFrontLegs(double a);
void drawWings(double a);
} // namespace

// clang-format off
void drawCreature() {
    // The pose is written before anything is read, so the whole frame shows it.
    if (valueOf(control::Animation) != 0) applyAnimation();

    const double a = 1.0;
    applyBodyMaterial();
    push("creature");
        part("chest"); // what follows hangs from it
        Sphere(a);
        if (valueOf(control::DodecahedronSwitch) == 1) {
            push("dodecahedron");
                T(-a / 3, 3 * a, 0);
                drawDodecahedron(a / 3);
            pop();
        }
        drawNeckAndHead(a);
        drawBackHindLegsAndTail(a);
        drawFrontLegs(a);
        drawWings(a);
    pop();
}

void applyBodyMaterial() {
    materialAmbient(0.1f, 0.1f, 0.1f);
    materialDiffuse(0.2f, 0.7f, 0.5f);
}

namespace {

void drawNeckAndHead(double a) {
    push("neck");
        for (int i = 0; i < 6; ++i) {
            const double r1 = (10 - i) * a / 12, r2 = (9 - i) * a / 12;
            part("neck segment"); // each carried by the one before
            // Rotations accumulate: the neck bends by three times each angle.
            Rx(valueOf(i < 3 ? control::ChestAngle : control::NeckAngle));
            Cyl(a / 2, r1, r2);
            push();
                T(0, (r1 + r2) / 2, a / 4);
                S(0.9 - 0.05 * i);
                drawSpike(a);
            pop();
            T(0, 0, a / 2);
            Sphere(r2);
        }
        drawHead(a);
    pop();
}

void drawHead(double a) {
    push("head");
        // Undo the bend of the neck first, so the head keeps the chest's orientation.
        Rx(-3 * valueOf(control::NeckAngle) - 3 * valueOf(control::ChestAngle));
        Rx(-valueOf(control::HeadAngle));
        Sphere(7 * a / 12);
        drawCheek(a, 1);
        drawCheek(a, -1);
        drawMuzzle(a);
        drawEye(a, 1);
        drawEye(a, -1);
        drawNose(a);
        drawHorn(a, 1);
        drawHorn(a, -1);
        drawWhiskers(a);
    pop();
}

// The head's pieces, each drawn in the head's frame, which it leaves unchanged.

void drawCheek(double a, double side) {
    push(side > 0 ? "left cheek" : "right cheek");
        T(side * a / 6, -a / 8, a / 6);
        Sphere(5 * a / 12);
        Ry(side * -10);
        Cyl(a, 4 * a / 12, 2 * a / 12);
    pop();
}

void drawMuzzle(double a) {
    push("muzzle");
        T(0, -a / 8, a / 6);
        Rx(-6);
        Cyl(a, 5 * a / 12, 2 * a / 12);
    pop();
}

// The eyeball, its pupil and the brow ridge above it; the body colour is current again after.
void drawEye(double a, double side) {
    push(side > 0 ? "left eye" : "right eye");
        T(side * 0.3 * a, 0.16 * a, 0.38 * a);
        materialDiffuse(1, 1, 1);
        Sphere(a / 7);
        push("pupil");
            materialDiffuse(0, 0, 0);
            T(0, 0, a / 9);
            Cyl(0.05 * a, a / 11, 0);
        pop();
        materialDiffuse(0.2f, 0.7f, 0.5f);
        push("brow ridge");
            T(0, 0.13 * a, 0.1 * a);
            Ry(side * -50);
            T(0, 0, -0.3 * a);
            Cyl(a / 2, a / 10, a / 14);
            Sphere(a / 10);
            T(0, 0, a / 2);
            Sphere(a / 14);
        pop();
    pop();
}

// The nose tip and its two small spikes.
void drawNose(double a) {
    push("nose");
        T(0, 0, 1.2 * a);
        push("nose tip");
            T(0, 0.05 * a, 0);
            Sphere(a / 7);
        pop();
        Ry(90);
        Rz(180);
        S(0.7);
        push();
            Rx(-25);
            T(0, 0, 0.2 * a);
            Ry(-50);
            drawSpike(a);
        pop();
        push();
            Rx(25);
            T(0, 0, -0.2 * a);
            Ry(50);
            drawSpike(a);
        pop();
    pop();
}

void drawHorn(double a, double side) {
    push(side > 0 ? "left horn" : "right horn");
        T(side * 0.6 * a, 0.16 * a, -0.38 * a);
        Rx(-100);
        Ry(side * -30);
        Rz(side * -30);
        S(1.2);
        drawSpike(a);
    pop();
}

void drawWhiskers(double a) {
    push("whiskers");
        push();
            T(0.1 * a, 0, a);
            Rx(-90);
            Ry(30);
            drawWhisker(a);
        pop();
        push();
            T(-0.1 * a, 0, a);
            Rx(-90);
            Rz(180);
            Ry(30);
            drawWhisker(a);
        pop();
    pop();
}

void drawBackHindLegsAndTail(double a) {
    push("back");
        Ry(180); // from here +z points backwards
        T(0, 0, 0.4 * a);
        for (int i = 0; i < 4; ++i) { // the back is straight
            const double r1 = (18 - i) * a / 21, r2 = (17 - i) * a / 21;
            part("back segment");
            Cyl(a / 2, r1, r2);
            push();
                T(0, (r1 + r2) / 2, a / 4);
                drawSpike(a);
            pop();
            T(0, 0, a / 2);
            Sphere(r2);
        }
        push("left hind leg"); // on the -x side of this frame
            T(-0.2 * a, 0, a / 3);
            Sphere(2 * a / 3);
            Ry(180);
            drawLeg(a, valueOf(control::LBThigh), valueOf(control::LBShin),
                    valueOf(control::LBAnkle), 0.25 * a, 0.4 * a);
        pop();
        push("right hind leg"); // on the +x side
            T(0.2 * a, 0, a / 3);
            Sphere(2 * a / 3);
            Ry(180);
            drawLeg(a, valueOf(control::RBThigh), valueOf(control::RBShin),
                    valueOf(control::RBAnkle), -0.25 * a, 0.4 * a);
        pop();
        drawTail(a);
    pop();
}

void drawTail(double a) {
    push("tail");
        Sphere(2 * a / 3);
        push();
            for (int i = 0; i < 16; ++i) {
                const double r1 = (20 - i) * a / 30, r2 = (19 - i) * a / 30;
                part("tail segment"); // each carried by the one before
                // Both rotations at every joint: "Tail" curls, "Tail Base" swings sideways.
                Rx(valueOf(control::Tail));
                Ry(valueOf(control::TailBase));
                Cyl(a / 2, r1, r2);
                push();
                    T(0, (r1 + r2) / 2, a / 4);
                    S(1 - i / 32.0);
                    drawSpike(a);
                pop();
                T(0, 0, a / 2);
                Sphere(r2);
            }
            push("tail tip");
                T(0, 0, 0.4 * a);
                Rx(90);
                Rx(0.7 * valueOf(control::Tail));
                S(1.5);
                drawSpike(a);
            pop();
        pop();
    pop();
}

void drawFrontLegs(double a) {
    push("right front leg");
        T(-0.2 * a, 0, a / 3);
        Sphere(5 * a / 6);
        drawLeg(a, valueOf(control::RFThigh), valueOf(control::RFShin),
                valueOf(control::RFAnkle), -0.25 * a, 4 * a / 7);
    pop();
    push("left front leg");
        T(0.2 * a, 0, a / 3);
        Sphere(5 * a / 6);
        drawLeg(a, valueOf(control::LFThigh), valueOf(control::LFShin),
                valueOf(control::LFAnkle), 0.25 * a, 4 * a / 7);
    pop();
}

// No push or pop between the fingers of a wing: each finger leaves its rotations on the
// matrix, which fans the three out. The second thumb gets "Wing Span" itself, not its negation.
void drawWings(double a) {
    push("left wing"); // the first: leans to +x for positive "Wing Flap"
        part("arm");
        Rx(-90);
        Ry(valueOf(control::WingFlap));
        T(0, 0, 2 * a / 3);
        Cyl(3 * a, a / 4, a / 18);
        part("hand");
        T(0, 0, 3 * a);
        Rx(90);
        Ry(60);
        drawWingThumb(a, valueOf(control::WingSpan));
        Ry(valueOf(control::WingSpan));
        drawWingFinger(a, valueOf(control::WingSpan));
        drawWingFinger(a, valueOf(control::WingSpan));
        drawWingFinger(a, valueOf(control::WingSpan));
    pop();
    push("right wing"); // the second: leans to -x
        part("arm");
        Rx(-90);
        Ry(-valueOf(control::WingFlap));
        T(0, 0, 2 * a / 3);
        Cyl(3 * a, a / 4, a / 18);
        part("hand");
        T(0, 0, 3 * a);
        Rx(90);
        Ry(90);
        Ry(30);
        drawWingThumb(a, valueOf(control::WingSpan));
        R(valueOf(control::WingSpan), 0, -1, 0);
        drawWingFinger(a, -valueOf(control::WingSpan));
        drawWingFinger(a, -valueOf(control::WingSpan));
        drawWingFinger(a, -valueOf(control::WingSpan));
    pop();
}
} // namespace
// clang-format on

} // namespace creature
