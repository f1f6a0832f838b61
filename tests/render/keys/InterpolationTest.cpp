// The in-betweens of key poses: each number through its keys by the interpolation asked
// for, the switches stepping, and every number held outside the keys.

#include "render/keys/Interpolation.h"
#include "render/keys/KeyPoses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
struct Sample {
    double frame;
    double value; // exactly
};
} // namespace

TEST(Interpolation, CurvesThroughTheirKeys) {
    struct Case {
        std::string what;
        std::vector<Knot> knots;
        Interpolation how;
        std::vector<Sample> samples;
    };
    const std::vector<Knot> turn = {{0, 0}, {10, 40}, {20, 10}, {30, 10}};
    const Case cases[] = {
        {"linear between two keys",
         {{0, 10}, {10, 60}},
         Interpolation::Linear,
         {{0, 10}, {1, 15}, {4, 30}, {9, 55}, {10, 60}}},
        {"linear through a turn, exact at each key",
         turn,
         Interpolation::Linear,
         {{5, 20}, {10, 40}, {15, 25}, {20, 10}, {25, 10}}},
        {"step holds each key until the next",
         turn,
         Interpolation::Step,
         {{0, 0}, {9, 0}, {10, 40}, {19.5, 40}, {20, 10}, {29, 10}}},
        {"held before the first key and after the last",
         {{5, 3}, {8, -7}},
         Interpolation::Smooth,
         {{0, 3}, {4.5, 3}, {5, 3}, {8, -7}, {9, -7}, {1000, -7}}},
        {"one key holds everywhere",
         {{12, 45}},
         Interpolation::Linear,
         {{0, 45}, {12, 45}, {13, 45}}},
        {"smooth through two keys is the straight line",
         {{0, 0.5}, {10, 50.5}},
         Interpolation::Smooth,
         {{0, 0.5}, {3, 15.5}, {7, 35.5}, {10, 50.5}}},
        {"an in-between that is a whole number is exactly that number",
         {{0, 0}, {100, 100}},
         Interpolation::Linear,
         {{29, 29}, {57, 57}, {58, 58}, {99, 99}}},
        {"and so through the smooth curve",
         {{0, 0}, {100, 100}, {200, 200}},
         Interpolation::Smooth,
         {{29, 29}, {57, 57}, {129, 129}, {157, 157}}},
        {"smooth rests on a key where the motion turns",
         turn,
         Interpolation::Smooth,
         {{10, 40}, {20, 10}, {25, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Curve curve(c.knots, c.how);
        for (const Sample& sample : c.samples)
            EXPECT_EQ(curve.at(sample.frame), sample.value) << "at frame " << sample.frame;
    }
}

// Keys in a straight line, evenly spaced or not, with values such as a position file holds:
// every in-between of the smooth curve is the linear one, to the last bit.
TEST(Interpolation, SmoothThroughKeysInALineIsLinear) {
    const std::vector<std::vector<Knot>> lines = {
        {{0, 0}, {10, 5}, {30, 15}, {40, 20}},
        {{0, 0.1}, {7, 0.8}, {10, 1.1}, {31, 3.2}},
        {{3, -2.5}, {13, -7.5}, {23, -12.5}, {100, -51}},
        {{0, 3.141593}, {50, 3.141593}, {60, 3.141593}}, // a number that does not move
    };
    for (const std::vector<Knot>& knots : lines) {
        SCOPED_TRACE(testing::PrintToString(knots.front().value));
        const Curve smooth(knots, Interpolation::Smooth);
        const Curve linear(knots, Interpolation::Linear);
        for (double frame = knots.front().frame; frame <= knots.back().frame; frame += 0.25)
            EXPECT_EQ(smooth.at(frame), linear.at(frame)) << "at frame " << frame;
    }
}

// Fritsch and Carlson's condition: between two keys the smooth curve stays within their
// values, however the keys zigzag, rest or jump; and it is not the straight line there.
TEST(Interpolation, SmoothNeverOvershootsItsKeys) {
    const std::vector<std::vector<Knot>> keys = {
        {{0, 0}, {10, 100}, {20, 0}, {30, 100}},        // zigzag
        {{0, 0}, {1, 100}, {40, 101}, {41, 200}},       // steep, flat, steep: a cubic would bulge
        {{0, 10}, {10, 10}, {11, 90}, {50, 90}},        // a rest, a jump, a rest
        {{0, -3}, {2, 4}, {3, 4.5}, {60, 5}, {61, -9}}, // uneven spacing, a turn at the end
    };
    for (const std::vector<Knot>& knots : keys) {
        SCOPED_TRACE(testing::PrintToString(knots[1].value));
        const Curve smooth(knots, Interpolation::Smooth);
        for (size_t k = 0; k + 1 < knots.size(); ++k) {
            const double low = std::min(knots[k].value, knots[k + 1].value);
            const double high = std::max(knots[k].value, knots[k + 1].value);
            double previous = knots[k].value;
            for (double frame = knots[k].frame; frame <= knots[k + 1].frame; frame += 0.125) {
                const double value = smooth.at(frame);
                EXPECT_GE(value, low) << "at frame " << frame;
                EXPECT_LE(value, high) << "at frame " << frame;
                // Monotone between the keys: never a step back.
                if (knots[k + 1].value >= knots[k].value)
                    EXPECT_GE(value, previous) << "at frame " << frame;
                else
                    EXPECT_LE(value, previous) << "at frame " << frame;
                previous = value;
            }
        }
    }
    // Eased into the turn: slower than the straight line near the top of the zigzag.
    const Curve zigzag(keys[0], Interpolation::Smooth);
    EXPECT_GT(zigzag.at(9), 90);
    EXPECT_LT(zigzag.at(9), 100);
}

TEST(Interpolation, KeyedMotionStepsTheSwitchesAndHoldsOutsideTheKeys) {
    PoseValues first{}, second{};
    first.camera[1] = 3.0;
    second.camera[1] = 9.0; // an azimuth past 2π, as stored: asked for, not wrapped
    first.controls[control::WingFlap] = 30;
    second.controls[control::WingFlap] = 60;
    first.controls[control::FireSwitch] = 0;
    second.controls[control::FireSwitch] = 1;
    first.controls[control::DodecahedronSwitch] = 1;
    second.controls[control::DodecahedronSwitch] = 0;
    for (const Interpolation how :
         {Interpolation::Smooth, Interpolation::Linear, Interpolation::Step}) {
        SCOPED_TRACE(int(how));
        const KeyedMotion motion({{20, second}, {10, first}}, how, true); // any order
        EXPECT_EQ(motion.firstFrame(), 10);
        EXPECT_EQ(motion.lastFrame(), 20);
        for (const int frame : {0, 10, 11, 19}) {
            const PoseValues pose = motion.at(frame);
            EXPECT_EQ(pose.controls[control::FireSwitch], 0) << "at frame " << frame;
            EXPECT_EQ(pose.controls[control::DodecahedronSwitch], 1) << "at frame " << frame;
        }
        for (const int frame : {20, 21, 500}) {
            const PoseValues pose = motion.at(frame);
            EXPECT_EQ(pose.controls[control::FireSwitch], 1) << "at frame " << frame;
            EXPECT_EQ(pose.controls[control::DodecahedronSwitch], 0) << "at frame " << frame;
            EXPECT_EQ(pose.controls[control::WingFlap], 60) << "at frame " << frame;
            EXPECT_EQ(pose.camera[1], 9.0) << "at frame " << frame;
        }
        EXPECT_EQ(motion.at(0).controls[control::WingFlap], 30);
        const double middle = how == Interpolation::Step ? 30 : 45;
        EXPECT_EQ(motion.at(15).controls[control::WingFlap], middle);
        EXPECT_EQ(motion.at(15).camera[1], how == Interpolation::Step ? 3.0 : 6.0);
    }
}

// An angle's keys either side of the horizon, one stored as 2π − 0.15 (as the modeler stores
// an elevation just below it): every in-between stays on the short arc between them, and
// each key keeps its value as stored. As stored, the in-betweens go the long way round.
TEST(Interpolation, AnglesTakeTheShortWayRoundAndKeepTheirStoredValuesAtKeys) {
    const double below = kFullTurn - 0.15;
    const std::vector<Knot> knots = {{0, 0.2}, {10, below}, {20, 0.37}, {30, 0.3 + 2 * kFullTurn}};
    for (const Interpolation how :
         {Interpolation::Smooth, Interpolation::Linear, Interpolation::Step}) {
        SCOPED_TRACE(int(how));
        const Curve shortWay(knots, how, kFullTurn), storedWay(knots, how);
        for (const Knot& knot : knots)
            EXPECT_EQ(shortWay.at(knot.frame), knot.value) << "at key " << knot.frame;
        for (int frame = 1; frame < 30; ++frame) {
            // The same view whichever way it is stated: the angle within half a turn.
            const double angle = std::remainder(shortWay.at(frame), kFullTurn);
            const double low = frame < 20 ? -0.15 : 0.3, high = frame < 10 ? 0.2 : 0.37;
            EXPECT_GE(angle, low - 1e-12) << "at frame " << frame;
            EXPECT_LE(angle, high + 1e-12) << "at frame " << frame;
        }
        EXPECT_EQ(shortWay.at(-5), 0.2);
        EXPECT_EQ(shortWay.at(40), 0.3 + 2 * kFullTurn);
        if (how == Interpolation::Linear) {
            // Stated in the turns of the key before: 0.025 between 0.2 and 2π − 0.15.
            EXPECT_NEAR(shortWay.at(5), 0.025, 1e-12);
            EXPECT_NEAR(shortWay.at(15), below + 0.26, 1e-12);
            EXPECT_NEAR(storedWay.at(5), (0.2 + below) / 2, 1e-12);
        }
    }
}

// The camera's elevation, azimuth and twist take the short way; its dolly and look-at point,
// which are no angles, and the controls do not; --angles-as-stored keeps every number's way.
TEST(Interpolation, KeyedMotionTurnsTheCamerasAnglesTheShortWayUnlessAsStored) {
    PoseValues first{}, second{};
    const double start[kCameraNumbers] = {0.2, 3.0, -20, 0.1, 0, 0, 0};
    const double end[kCameraNumbers] = {
        kFullTurn - 0.15, 9.0, -20 - kFullTurn, 7.0, kFullTurn, 0, 0};
    for (int i = 0; i < kCameraNumbers; ++i) {
        first.camera[i] = start[i];
        second.camera[i] = end[i];
    }
    first.controls[control::Tail] = 0;
    second.controls[control::Tail] = kFullTurn;
    const KeyedMotion shortWay({{0, first}, {10, second}}, Interpolation::Linear);
    const KeyedMotion storedWay({{0, first}, {10, second}}, Interpolation::Linear, true);
    const PoseValues middle = shortWay.at(5), stored = storedWay.at(5);
    EXPECT_NEAR(middle.camera[kCameraElevation], 0.025, 1e-12);
    EXPECT_NEAR(middle.camera[kCameraAzimuth], 3.0 + (9.0 - kFullTurn - 3.0) / 2, 1e-12);
    EXPECT_NEAR(middle.camera[kCameraTwist], 0.1 + (7.0 - kFullTurn - 0.1) / 2, 1e-12);
    for (int i = 0; i < kCameraNumbers; ++i) {
        SCOPED_TRACE("camera number " + std::to_string(i));
        EXPECT_NEAR(stored.camera[i], (start[i] + end[i]) / 2, 1e-12);
        EXPECT_EQ(shortWay.at(10).camera[i], end[i]);
        if (i != kCameraElevation && i != kCameraAzimuth && i != kCameraTwist) {
            EXPECT_EQ(middle.camera[i], stored.camera[i]);
        }
    }
    EXPECT_EQ(middle.controls[control::Tail], kFullTurn / 2);
}
