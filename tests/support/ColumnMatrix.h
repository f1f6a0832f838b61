#pragma once

#include <array>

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
