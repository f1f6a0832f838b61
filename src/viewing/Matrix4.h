#pragma once

#include "viewing/Vector3.h"

// A single-precision 4x4 matrix, row-major, acting on column vectors: a translation lies
// in column 3. Default-constructed it is the identity.
struct Matrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }
};

// The transformed point M·(x, y, z, 1); row 3 is not read and there is no division by w.
Vector3 operator*(const Matrix4& m, const Vector3& p);

Matrix4 translationMatrix(float x, float y, float z);
Matrix4 translationMatrix(const Vector3& v);
Matrix4 rotationXMatrix(float radians);
Matrix4 rotationYMatrix(float radians);
