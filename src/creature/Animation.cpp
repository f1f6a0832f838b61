#include "creature/CreatureView.h"

#include "creature/Notation.h"

#include <cmath>

using namespace creature;

namespace {
void write(control::Index index, double value) {
    ModelerApplication::Get()->WriteControl(index, value);
}

// The "Animation" value truncated toward zero. Only its remainder modulo 100 (one cycle)
// matters, so that is taken first: a position file can hold any number, and converting one
// beyond the range of int would be undefined. A non-finite value counts as 0.
int animationStep(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::fmod(std::trunc(value), 100.0));
}
} // namespace

void CreatureView::applyAnimation() {
    write(control::RFThigh, 40);
    write(control::RFShin, 135);
    write(control::RFAnkle, 4);
    write(control::LFThigh, 40);
    write(control::LFShin, 135);
    write(control::LFAnkle, 4);
    write(control::RBThigh, 45);
    write(control::RBShin, 135);
    write(control::RBAnkle, 6);
    write(control::LBThigh, 45);
    write(control::LBShin, 135);
    write(control::LBAnkle, 6);
    write(control::Tail, -1.5);
    write(control::WingSpan, 10);
    write(control::HeadAngle, 0);

    // Integer division truncating toward zero: a negative n has a negative k.
    const int n = animationStep(valueOf(control::Animation));
    const int q = n / 50, k = n % 50, m = k / 10;
    if (q % 2 == 0) { // the wings come down, the tail swings from +2 towards -2
        write(control::TailBase, 2 - k / 12.5);
        write(control::WingFlap, 70 - k);
        write(control::ChestAngle, m - 2.5);
        write(control::NeckAngle, 2.5 - m);
    } else { // and back
        write(control::TailBase, k / 12.5 - 2);
        write(control::WingFlap, k + 20);
        write(control::ChestAngle, 2.5 - m);
        write(control::NeckAngle, m - 2.5);
    }
}
