/*
 * Builds transforms by overwriting a few entries of a default-constructed identity matrix, and
 * applies a matrix to a point.
 */
#include "viewing/Matrix4.h"

#include <cmath>

Vector3 operator*(const Matrix4& m, const Vector3& p) {
    Vector3 result;
    for (int r = 0; r < 3; ++r)
        result[r] = m[r][0] * p.x + m[r][1] * p.y + m[r][2] * p.z + m[r][3];
    return result;
}

Matrix4 translationMatrix(float x, float y, float z) {
    Matrix4 t;
    t[0][3] = x;
    t[1][3] = y;
    t[2][3] = z;
    return t;
}

Matrix4 translationMatrix(const Vector3& v) {
    return translationMatrix(v.x, v.y, v.z);
}

Matrix4 rotationXMatrix(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    // A quarter turn takes (0, 1, 0) to (0, 0, 1).
    Matrix4 r;
    r[1][1] = c;
    r[1][2] = -s;
    r[2][1] = s;
    r[2][2] = c;
    return r;
}

Matrix4 rotationYMatrix(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    Matrix4 r;
    r[0][0] = c;
    // The positive sine sits above the diagonal here, unlike in the X rotation: a quarter turn
    // takes (0, 0, 1) to (1, 0, 0).
    r[0][2] = s;
    r[2][0] = -s;
    r[2][2] = c;
    return r;
}
