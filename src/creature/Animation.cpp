#include "creature/Creature.h"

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

// The pose the animation holds still, written in this order at every animated frame.
struct FixedPose {
    control::Index control;
    double value;
};
const FixedPose kFixedPose[] = {
    {control::RFThigh, 40}, {control::RFShin, 135},  {control::RFAnkle, 4},
    {control::LFThigh, 40}, {control::LFShin, 135},  {control::LFAnkle, 4},
    {control::RBThigh, 45}, {control::RBShin, 135},  {control::RBAnkle, 6},
    {control::LBThigh, 45}, {control::LBShin, 135},  {control::LBAnkle, 6},
    {control::Tail, -1.5},  {control::WingSpan, 10}, {control::HeadAngle, 0},
};
} // namespace

void creature::applyAnimation() {
    for (const FixedPose& pose : kFixedPose)
        write(pose.control, pose.value);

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
