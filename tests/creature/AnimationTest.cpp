#include "creature/CreatureFixture.h"
#include "support/FileContents.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {
struct Pose {
    double tailBase, wingFlap, chest, neck;
};

// The controls the flap moves from frame to frame; it holds every other pose control still.
const control::Index kMoving[] = {control::TailBase, control::WingFlap, control::ChestAngle,
                                  control::NeckAngle};

bool moves(int index) {
    for (control::Index moving : kMoving)
        if (moving == index) return true;
    return false;
}

class Animation : public CreatureScene {
protected:
    // The pose controls after one frame at `animation`, every pose control set to `before`
    // first.
    std::vector<double> poseAfterFrame(double animation, double before) {
        for (int i = control::ChestAngle; i < control::Count; ++i)
            write(control::Index(i), before);
        write(control::Animation, animation);
        view->draw();
        std::vector<double> pose;
        for (int i = control::ChestAngle; i < control::Count; ++i)
            pose.push_back(read(control::Index(i)));
        return pose;
    }
    void expectPose(const Pose& p) {
        EXPECT_DOUBLE_EQ(read(control::TailBase), p.tailBase);
        EXPECT_EQ(read(control::WingFlap), p.wingFlap);
        EXPECT_EQ(read(control::ChestAngle), p.chest);
        EXPECT_EQ(read(control::NeckAngle), p.neck);
    }
};
} // namespace

// The legs tuck in, the wings fold to one span, the tail and the head hold still: one flying
// pose in every frame, whatever the controls held before and whichever the frame.
TEST_F(Animation, EveryFrameHoldsTheSameFlyingPoseOutsideTheFlap) {
    const std::vector<double> flying = poseAfterFrame(1, 7);
    for (const double animation : {1.0, 37.0, 120.0, -60.0})
        for (const double before : {7.0, -3.0}) {
            SCOPED_TRACE(testing::Message() << "Animation " << animation << " after " << before);
            const std::vector<double> pose = poseAfterFrame(animation, before);
            for (size_t i = 0; i < pose.size(); ++i) {
                const int index = control::ChestAngle + int(i);
                if (moves(index)) continue;
                EXPECT_EQ(pose[i], flying[i]) << controls[index].name;
                EXPECT_NE(pose[i], before) << controls[index].name << " was left alone";
            }
        }
    EXPECT_EQ(read(control::WingSpan), 10); // the folded wings of the flapping cycle
}

TEST_F(Animation, FrameWritesThePoseOfTheAnimationValue) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double animation;
        Pose pose;
    };
    const Case cases[] = {
        {1, {1.92, 69, -2.5, 2.5}},
        {49, {-1.92, 21, 1.5, -1.5}},
        {50, {-2, 20, 2.5, -2.5}}, // below the "Wing Flap" slider's minimum, unclamped
        {199, {1.92, 69, -1.5, 1.5}},
        {200, {2, 70, -2.5, 2.5}},
        {0.5, {2, 70, -2.5, 2.5}}, // not 0, so it animates; truncated to 0
        {-60, {-2.8, 10, 3.5, -3.5}},
        {49.99, {-1.92, 21, 1.5, -1.5}},
        // Values only a position file can hold: beyond int, one cycle is all that counts.
        {1e12 + 49, {-1.92, 21, 1.5, -1.5}},
        {-1e12 - 60, {-2.8, 10, 3.5, -3.5}},
        {inf, {2, 70, -2.5, 2.5}},
        {std::nan(""), {2, 70, -2.5, 2.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Animation " << c.animation);
        for (int i = control::ChestAngle; i < control::Count; ++i)
            write(control::Index(i), 7);
        write(control::Animation, c.animation);
        view->draw();
        expectPose(c.pose);
        EXPECT_EQ(read(control::XPosition), 0);
        EXPECT_EQ(read(control::DodecahedronSwitch), 0);
        EXPECT_EQ(read(control::FireSwitch), 0);
    }
}

TEST_F(Animation, ZeroLeavesEveryControlAlone) {
    write(control::WingSpan, 52);
    write(control::RFAnkle, -33);
    write(control::TailBase, 3.5);
    view->draw();
    for (int i = 0; i < control::Count; ++i) {
        double expected = controls[i].value;
        if (i == control::WingSpan) expected = 52;
        if (i == control::RFAnkle) expected = -33;
        if (i == control::TailBase) expected = 3.5;
        EXPECT_EQ(read(control::Index(i)), expected) << "control " << i;
    }
}

TEST_F(Animation, EveryFrameOverwritesTheUsersChange) {
    write(control::Animation, 30);
    view->draw();
    write(control::WingSpan, 55); // as if the user moved the slider
    view->draw();
    EXPECT_EQ(read(control::WingSpan), 10);
    // Back at 0 the last pose stays.
    write(control::Animation, 0);
    view->draw();
    EXPECT_EQ(read(control::WingSpan), 10);
    EXPECT_EQ(read(control::WingFlap), 40);
}

TEST_F(Animation, FrameShowsThePoseItWrote) {
    write(control::Animation, 77);
    ASSERT_EQ(exportFrame("animated.ray").error, "");
    // The same pose set by hand, with the animation off, draws the same scene.
    write(control::Animation, 0);
    exportFrame("by-hand.ray");
    EXPECT_TRUE(sameFile(folder.path("by-hand.ray"), folder.path("animated.ray")));
    EXPECT_EQ(read(control::WingFlap), 47); // phase 1, k = 27
}
