#include "viewing/OrbitCamera.h"

#include "support/GlContext.h"

#include <FL/gl.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {
void expectNear(const Vector3& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The camera's matrix as OpenGL ends up holding it.
std::vector<double> appliedMatrix(OrbitCamera& camera) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    camera.applyView();
    return currentMatrix();
}

bool allFinite(const std::vector<double>& m) {
    for (double v : m)
        if (!std::isfinite(v)) return false;
    return true;
}

// A column-major matrix whose upper 3x3 block is a rotation (orthonormal, determinant 1)
// and whose bottom row is (0, 0, 0, 1).
bool isRotationWithTranslation(const std::vector<double>& m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double d = 0;
            for (int k = 0; k < 3; ++k)
                d += m[i * 4 + k] * m[j * 4 + k];
            if (std::fabs(d - (i == j ? 1 : 0)) > 1e-5) return false;
        }
    const double det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                       m[8] * (m[1] * m[6] - m[5] * m[2]);
    return std::fabs(det - 1) < 1e-5 && m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
}

// Where the column-major matrix takes the point.
std::array<double, 3> eyeCoordinates(const std::vector<double>& m, const Vector3& p) {
    std::array<double, 3> e{};
    for (int r = 0; r < 3; ++r)
        e[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
    return e;
}
} // namespace

TEST(OrbitCamera, StartsBehindTheOriginSlightlyAbove) {
    OrbitCamera camera;
    EXPECT_EQ(camera.getElevation(), 0.2f);
    EXPECT_EQ(camera.getAzimuth(), 3.1415927f);
    EXPECT_EQ(camera.getDolly(), -20.0f);
    EXPECT_EQ(camera.getTwist(), 0.0f);
    expectNear(camera.getLookAt(), 0, 0, 0);
    expectNear(camera.position, 0.0000017f, 3.9733865f, 19.601332f);
    expectNear(camera.upVector, 0, 1, 0);
    EXPECT_FALSE(camera.dirty);
    EXPECT_EQ(camera.mouseAction, ActionNone);
}

TEST(OrbitCamera, SetElevationAddsTwoPiOnceToNegativeValues) {
    struct Case {
        float set, stored;
    };
    const Case cases[] = {{-0.5f, 5.7831855f}, {-7.0f, -0.7168145f}, {7.0f, 7.0f}, {0.3f, 0.3f}};
    for (const Case& c : cases) {
        OrbitCamera camera;
        camera.setElevation(c.set);
        EXPECT_NEAR(camera.getElevation(), c.stored, 1e-6f) << c.set;
        EXPECT_TRUE(camera.dirty);
    }
}

TEST(OrbitCamera, UpVectorFlipsBetweenTheTwoPoles) {
    struct Case {
        float elevation, up;
    };
    const Case cases[] = {{2.0f, -1}, {1.5707964f, 1}, {4.712389f, 1}, {8.0f, -1},
                          {-7.0f, 1}, {4.0f, -1},      {5.0f, 1},      {0.2f, 1}};
    for (const Case& c : cases) {
        OrbitCamera camera;
        camera.setElevation(c.elevation);
        camera.updateEye();
        EXPECT_FALSE(camera.dirty);
        expectNear(camera.upVector, 0, c.up, 0);
    }
}

TEST(OrbitCamera, GesturesMoveTheEyeByTheirFactors) {
    struct Case {
        const char* name;
        CameraAction action;
        int pressX, pressY, dragX, dragY;
        float elevation, azimuth, dolly;
        Vector3 lookAt;
    };
    const Case cases[] = {
        {"orbit right", ActionRotate, 100, 100, 190, 100, 0.2f, 2.1415927f, -20, {}},
        {"orbit down", ActionRotate, 100, 100, 100, 190, 1.2f, 3.1415927f, -20, {}},
        {"dolly down", ActionDolly, 0, 0, 0, 100, 0.2f, 3.1415927f, -28, {}},
        {"dolly up", ActionDolly, 0, 0, 0, -100, 0.2f, 3.1415927f, -12, {}},
        {"pan right", ActionTranslate, 0, 0, 10, 0, 0.2f, 3.1415927f, -20, {-0.3f, 0, 0}},
        {"pan down", ActionTranslate, 0, 0, 0, 10, 0.2f, 3.1415927f, -20, {0, 0.29402f, -0.0596f}},
        {"no action", ActionNone, 0, 0, 50, 50, 0.2f, 3.1415927f, -20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrbitCamera camera;
        camera.mousePressed(c.action, c.pressX, c.pressY);
        camera.mouseDragged(c.dragX, c.dragY);
        EXPECT_NEAR(camera.getElevation(), c.elevation, 1e-5f);
        EXPECT_NEAR(camera.getAzimuth(), c.azimuth, 1e-5f);
        EXPECT_NEAR(camera.getDolly(), c.dolly, 1e-4f);
        expectNear(camera.getLookAt(), c.lookAt.x, c.lookAt.y, c.lookAt.z);
        expectNear(camera.lastMousePosition, float(c.dragX), float(c.dragY), 0);
    }
}

TEST(OrbitCamera, DragsAccumulateFromTheLastPointerPosition) {
    OrbitCamera camera;
    camera.mousePressed(ActionRotate, 100, 100);
    camera.mouseDragged(145, 100);
    camera.mouseDragged(190, 100);
    EXPECT_NEAR(camera.getAzimuth(), 2.1415927f, 1e-5f);
    camera.mouseReleased(190, 100);
    EXPECT_EQ(camera.mouseAction, ActionNone);

    camera.mouseDragged(400, 400); // after the release: only the pointer is tracked
    EXPECT_NEAR(camera.getAzimuth(), 2.1415927f, 1e-5f);
    EXPECT_NEAR(camera.getElevation(), 0.2f, 1e-6f);
    expectNear(camera.lastMousePosition, 400, 400, 0);

    // A new press restarts the tracking at its own position.
    camera.mousePressed(ActionDolly, 0, 0);
    camera.mouseDragged(0, 100);
    EXPECT_NEAR(camera.getDolly(), -28.0f, 1e-4f);
}

// The toolkit drops the pending motion when the release comes in the same batch of events,
// so the release may be the first the camera hears of the pointer's last position.
TEST(OrbitCamera, GestureEndsWhereTheButtonIsReleased) {
    const int drags[][2] = {{120, 110}, {150, 125}};
    struct Release {
        const char* name;
        int x, y;
    };
    const Release releases[] = {{"further on", 190, 160}, {"where the last drag was", 150, 125}};
    for (CameraAction action : {ActionRotate, ActionTranslate, ActionDolly})
        for (const Release& r : releases) {
            SCOPED_TRACE(testing::Message() << "action " << action << ", released " << r.name);
            OrbitCamera ended, dragged;
            for (OrbitCamera* camera : {&ended, &dragged}) {
                camera->mousePressed(action, 100, 100);
                for (const auto& d : drags)
                    camera->mouseDragged(d[0], d[1]);
                camera->updateEye();
            }
            ended.endGesture(r.x, r.y);
            if (r.x != drags[1][0] || r.y != drags[1][1]) dragged.mouseDragged(r.x, r.y);
            dragged.mouseReleased(r.x, r.y);

            EXPECT_EQ(ended.getElevation(), dragged.getElevation());
            EXPECT_EQ(ended.getAzimuth(), dragged.getAzimuth());
            EXPECT_EQ(ended.getDolly(), dragged.getDolly());
            expectNear(ended.getLookAt(), dragged.getLookAt().x, dragged.getLookAt().y,
                       dragged.getLookAt().z, 0);
            expectNear(ended.lastMousePosition, float(r.x), float(r.y), 0, 0);
            EXPECT_EQ(ended.dirty, dragged.dirty); // nothing changes when nothing was dropped
            EXPECT_EQ(ended.mouseAction, ActionNone);
        }
}

TEST(OrbitCamera, AppliedViewIsTheStandardLookAt) {
    GlContext gl;
    OrbitCamera camera;
    camera.setLookAt(Vector3(1, 2, -3));
    camera.setAzimuth(0.7f);
    const std::vector<double> ours = appliedMatrix(camera);
    EXPECT_FALSE(camera.dirty);

    glLoadIdentity();
    gluLookAt(camera.position.x, camera.position.y, camera.position.z, 1, 2, -3, 0, 1, 0);
    const std::vector<double> reference = currentMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(ours[i], reference[i], 1e-5) << i;
}

TEST(OrbitCamera, ApplyViewMultipliesOntoTheCurrentMatrix) {
    GlContext gl;
    OrbitCamera camera;
    const std::vector<double> alone = appliedMatrix(camera);
    glLoadIdentity();
    glTranslated(0, 0, -5);
    camera.applyView();
    const std::vector<double> after = currentMatrix();
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(after[i], alone[i], 1e-6) << i;
    EXPECT_NEAR(after[14], alone[14] - 5, 1e-5);
}

TEST(OrbitCamera, TwistIsCarriedButTakesNoPartInTheView) {
    GlContext gl;
    OrbitCamera camera;
    const std::vector<double> before = appliedMatrix(camera);
    camera.setTwist(1.25f);
    EXPECT_EQ(camera.getTwist(), 1.25f);
    EXPECT_EQ(appliedMatrix(camera), before);
    expectNear(camera.upVector, 0, 1, 0);
}

// Straight above or below the look-at point, and close by: every elevation gives a view aimed
// at the look-at point; the standard look-at wherever that is defined, and where it is not
// (the eye's offset from the vertical lost in rounding), one that fits between its neighbours.
TEST(OrbitCamera, ViewsFromThePolesAimAtTheLookAtPoint) {
    GlContext gl;
    const float elevations[] = {1.570796f,  -1.570796f, 1.5707964f, 1.5707963f, 4.712389f,
                                4.7123885f, -4.712389f, 7.853982f,  1.5697964f, 1.5717964f};
    // Far from the origin the eye's offset from the vertical through the look-at point
    // vanishes in rounding, and the view runs exactly along the up vector.
    const Vector3 lookAts[] = {{0, 0, 0}, {1, 2, -3}, {1000, 0, -1000}};
    int degenerate = 0;
    for (const Vector3& at : lookAts)
        for (float elevation : elevations)
            for (float azimuth : {3.1415927f, 0.7f, 0.0f, -2.0f}) {
                SCOPED_TRACE(testing::Message() << "elevation " << elevation << ", azimuth "
                                                << azimuth << ", look-at x " << at.x);
                auto cameraAt = [&](float e) {
                    OrbitCamera camera;
                    camera.setLookAt(at);
                    camera.setAzimuth(azimuth);
                    camera.setElevation(e);
                    return camera;
                };
                OrbitCamera camera = cameraAt(elevation);
                const std::vector<double> m = appliedMatrix(camera);
                ASSERT_TRUE(allFinite(m));
                EXPECT_TRUE(isRotationWithTranslation(m));
                const std::array<double, 3> seen = eyeCoordinates(m, at);
                EXPECT_NEAR(seen[0], 0, 1e-3);
                EXPECT_NEAR(seen[1], 0, 1e-3);
                EXPECT_NEAR(seen[2], -20, 1e-3); // in front of the eye, at the dolly's distance

                glLoadIdentity();
                gluLookAt(camera.position.x, camera.position.y, camera.position.z, at.x, at.y, at.z,
                          camera.upVector.x, camera.upVector.y, camera.upVector.z);
                const std::vector<double> reference = currentMatrix();
                if (isRotationWithTranslation(reference)) {
                    for (int i = 0; i < 16; ++i)
                        EXPECT_NEAR(m[i], reference[i], 1e-5 * (1 + std::fabs(reference[i]))) << i;
                    continue;
                }
                ++degenerate;
                for (float neighbour : {elevation - 1e-3f, elevation + 1e-3f}) {
                    OrbitCamera near = cameraAt(neighbour);
                    const std::vector<double> n = appliedMatrix(near);
                    for (int i = 0; i < 12; ++i)
                        EXPECT_NEAR(m[i], n[i], 2e-3) << "against elevation " << neighbour;
                }
            }
    EXPECT_GT(degenerate, 0) << "no view ran exactly along the up vector";
}

// The eye on the look-at point gives no direction: the camera's angles do, and the view is
// the one a usual negative dolly gives, whatever frames came before.
TEST(OrbitCamera, EyeOnTheLookAtPointLooksAsTheAnglesSay) {
    GlContext gl;
    struct Case {
        float elevation, azimuth;
    };
    for (const Case& c :
         {Case{0.4f, 0.7f}, Case{0.2f, 3.1415927f}, Case{1.5707964f, 2.0f}, Case{3.0f, -1.0f}}) {
        SCOPED_TRACE(testing::Message()
                     << "elevation " << c.elevation << ", azimuth " << c.azimuth);
        OrbitCamera away;
        away.setElevation(c.elevation);
        away.setAzimuth(c.azimuth);
        const std::vector<double> usual = appliedMatrix(away);

        OrbitCamera camera;
        appliedMatrix(camera); // an earlier frame from elsewhere
        camera.setElevation(c.elevation);
        camera.setAzimuth(c.azimuth);
        camera.setDolly(0);
        const std::vector<double> onPoint = appliedMatrix(camera);
        ASSERT_TRUE(allFinite(onPoint));
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(onPoint[i], usual[i], 1e-5) << i;
    }
}

// The axes of a pan are directions only: a position file can put the eye so far off, or so
// near, that their squared lengths overflow or underflow a float, and the pan is the same.
TEST(OrbitCamera, PanMovesTheSameWhateverTheEyesDistance) {
    for (float dolly : {-2e19f, -1e20f, -3e38f, -1e-22f, -5e-23f, -2e-23f}) {
        SCOPED_TRACE(testing::Message() << "dolly " << dolly);
        OrbitCamera camera;
        camera.setDolly(dolly);
        camera.mousePressed(ActionTranslate, 0, 0);
        camera.mouseDragged(10, 10);
        expectNear(camera.getLookAt(), -0.3f, 0.29402f, -0.0596f);
    }
}

TEST(OrbitCamera, PanWithTheEyeOnTheLookAtPointLeavesItInPlace) {
    OrbitCamera camera;
    camera.setLookAt(Vector3(1, 2, 3));
    camera.setDolly(0);
    camera.mousePressed(ActionTranslate, 0, 0);
    camera.mouseDragged(10, 10);
    expectNear(camera.getLookAt(), 1, 2, 3);
}
