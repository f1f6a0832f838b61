#pragma once

#include <array>
#include <cmath>

// A 4 × 4 matrix as OpenGL keeps it, column by column, in doubles; for the tests that follow
// the drawing's transformation steps outside OpenGL.
using ColumnMatrix = std::array<double, 16>;

inline const ColumnMatrix kIdentityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// a · b: b's transformation first, as glMultMatrix puts b after a.
inline ColumnMatrix multiply(const ColumnMatrix& a, const ColumnMatrix& b) {
    ColumnMatrix m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return m;
}

// The matrix of glRotated: `degrees` about the axis (x, y, z), which need not be of unit length.
inline ColumnMatrix rotation(double degrees, double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    x /= length, y /= length, z /= length;
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    // clang-format off
    return {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
            t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
            t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
            0,                 0,                 0,                 1};
    // clang-format on
}

// The matrix of a glTF node: the scale s, then the rotation by the unit quaternion q
// (x, y, z, w), then the translation t.
inline ColumnMatrix fromTrs(const double t[3], const double q[4], const double s[3]) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double rot[9] = {
        1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
        2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
        2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    ColumnMatrix m{};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[c * 4 + r] = rot[c * 3 + r] * s[c];
    for (int r = 0; r < 3; ++r)
        m[12 + r] = t[r];
    m[15] = 1;
    return m;
}
