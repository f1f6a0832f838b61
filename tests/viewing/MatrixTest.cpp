/*
 * Checks vector arithmetic and the matrix builders against small results worked by hand. Values
 * that pass through a square root or a rounded angle are compared with a tolerance, plain stored
 * numbers exactly.
 */
#include "viewing/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The nearest float to a quarter turn: its cosine is about -4e-8 instead of 0, so rotated points
// need the tolerance.
const float kHalfPi = 1.5707964f;

void expectNear(const Vector3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}
} // namespace

TEST(Vector3, ArithmeticAndIndexing) {
    Vector3 v(3, 4, 0);
    EXPECT_EQ(Vector3().x, 0.0f);
    EXPECT_EQ(dot(v, v), 25.0f);
    // dot(v, v) is 25, so (3, 4, 0) is divided by 5.
    v /= std::sqrt(dot(v, v));
    expectNear(v, 0.6f, 0.8f, 0.0f);

    expectNear(cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), 0, 0, 1);
    expectNear(cross(Vector3(0, 1, 0), Vector3(1, 0, 0)), 0, 0, -1);
    expectNear(Vector3(1, 2, 3) + Vector3(1, 1, 1), 2, 3, 4);
    expectNear(Vector3(1, 2, 3) - Vector3(1, 1, 1), 0, 1, 2);
    expectNear(Vector3(1, 2, 3) * 0.5, 0.5f, 1.0f, 1.5f);

    Vector3 w(1, 2, 3);
    w[1] = 7;
    // Reads go through a const reference so that indexing a const vector is covered too.
    const Vector3& read = w;
    EXPECT_EQ(read[0], 1.0f);
    EXPECT_EQ(read[1], 7.0f);
    EXPECT_EQ(read[2], 3.0f);
}

TEST(Matrix4, TransformsPoints) {
    expectNear(Matrix4() * Vector3(1, -2, 3), 1, -2, 3);
    expectNear(translationMatrix(1, 2, 3) * Vector3(), 1, 2, 3);
    expectNear(translationMatrix(Vector3(1, 2, 3)) * Vector3(1, 1, 1), 2, 3, 4);
    // Positive angles turn y towards z about the x axis, and z towards x about the y axis.
    expectNear(rotationXMatrix(kHalfPi) * Vector3(0, 1, 0), 0, 0, 1);
    expectNear(rotationYMatrix(kHalfPi) * Vector3(0, 0, 1), 1, 0, 0);
}

TEST(Matrix4, IsRowMajorWithTranslationInColumnThree) {
    Matrix4 t = translationMatrix(5, 6, 7);
    EXPECT_EQ(t[0][3], 5.0f);
    EXPECT_EQ(t[1][3], 6.0f);
    EXPECT_EQ(t[2][3], 7.0f);
    EXPECT_EQ(t[3][3], 1.0f);
    // Row 3 is never read: a point keeps w = 1 implicitly.
    t[3][0] = 100;
    expectNear(t * Vector3(), 5, 6, 7);
}
