#include "viewing/OrbitCamera.h"

#include "viewing/Matrix4.h"

#include <algorithm>
#include <cmath>

namespace {
const float kTwoPi = 6.2831855f;
const float kHalfPi = 1.5707964f;
const float kThreeHalvesPi = 4.712389f;
const float kPanPerPixel = 0.03f;          // world units
const float kOrbitPerPixel = 0.011111111f; // radians: 90 pixels turn one radian
const float kDollyPerPixel = 0.08f;        // world units

float length(const Vector3& v) {
    return std::sqrt(dot(v, v));
}

// Divides v by its length. A vector so short that its squared length would lose precision
// (or underflow) is first scaled by its largest component, so its direction survives.
// False for a zero or non-finite vector, which has no direction.
bool normalise(Vector3& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    const float full = length(v);
    if (full >= 1e-18f && std::isfinite(full)) {
        v /= full;
        return true;
    }
    const float largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    if (!(largest > 0)) return false;
    v /= largest;
    v /= length(v);
    return true;
}
} // namespace

OrbitCamera::OrbitCamera() {
    updateEye();
}

void OrbitCamera::updateEye() {
    const Matrix4 dollyXform = translationMatrix(0, 0, dolly);
    const Matrix4 elevXform = rotationXMatrix(elevation);
    const Matrix4 azimXform = rotationYMatrix(azimuth);
    const Matrix4 originXform = translationMatrix(lookAt);
    position = originXform * (azimXform * (elevXform * (dollyXform * Vector3())));

    // The up vector flips whenever the eye passes over a pole.
    const float e = std::fmod(elevation, kTwoPi);
    upVector = (e > kHalfPi && e < kThreeHalvesPi) ? Vector3(0, -1, 0) : Vector3(0, 1, 0);
    dirty = false;
}

// The standard look-at basis. Only an exactly degenerate one (the eye on the look-at point,
// or a view exactly along the up vector) takes a direction from the camera's angles instead:
// the ones the basis tends to as the eye comes near, so the view turns smoothly there.
void OrbitCamera::lookAtRotation(double eyeX, double eyeY, double eyeZ, double atX, double atY,
                                 double atZ, double upX, double upY, double upZ,
                                 float m[16]) const {
    Vector3 forward{float(atX - eyeX), float(atY - eyeY), float(atZ - eyeZ)};
    if (!normalise(forward)) forward = orbitForward();
    Vector3 up{float(upX), float(upY), float(upZ)};
    if (!normalise(up)) up = Vector3(0, 1, 0);
    Vector3 side = cross(forward, up);
    if (!normalise(side)) side = orbitSide();
    const Vector3 u = cross(side, forward);
    const Vector3& s = side;
    const Vector3& f = forward;
    const float columns[16] = {s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, 0, 0, 0, 1};
    std::copy(columns, columns + 16, m);
}

// From the eye towards the look-at point: with the usual negative dolly the eye sits at
// lookAt - dolly * direction, so the view runs along +direction; a positive dolly turns it.
// A dolly of 0 is taken as the limit of the usual side.
Vector3 OrbitCamera::orbitForward() const {
    const float sign = dolly > 0 ? -1.0f : 1.0f;
    const float c = std::cos(elevation);
    return Vector3(sign * std::sin(azimuth) * c, -sign * std::sin(elevation),
                   sign * std::cos(azimuth) * c);
}

// The screen's right: horizontal, at right angles to the azimuth. It is the limit of the
// look-at side vector as the eye nears either pole, from both sides (the up vector flips
// as the eye passes over), so a view straight along the up vector fits between its
// neighbours.
Vector3 OrbitCamera::orbitSide() const {
    const float sign = dolly > 0 ? -1.0f : 1.0f;
    return Vector3(-sign * std::cos(azimuth), 0, sign * std::sin(azimuth));
}

void OrbitCamera::mousePressed(CameraAction action, int x, int y) {
    mouseAction = action;
    lastMousePosition.x = float(x);
    lastMousePosition.y = float(y);
}

void OrbitCamera::mouseDragged(int x, int y) {
    const Vector3 mouse(float(x), float(y), 0);
    const Vector3 delta = mouse - lastMousePosition;
    lastMousePosition = mouse;

    switch (mouseAction) {
    case ActionTranslate: {
        updateEye();
        const float dx = -delta.x * kPanPerPixel;
        const float dy = delta.y * kPanPerPixel;
        const Vector3 back = position - lookAt;
        // With the eye on the look-at point (or straight above it) the screen plane is
        // unknown; a NaN here would stick in the look-at point for good. An eye very far
        // off or very near gives axes whose squared lengths overflow or underflow:
        // normalise keeps their directions.
        Vector3 xAxis = cross(upVector, back);
        if (!normalise(xAxis)) break;
        Vector3 yAxis = cross(back, xAxis);
        if (!normalise(yAxis)) break;
        setLookAt(lookAt + xAxis * dx + yAxis * dy);
        break;
    }
    case ActionRotate:
        setAzimuth(azimuth + (-delta.x * kOrbitPerPixel));
        setElevation(elevation + delta.y * kOrbitPerPixel);
        break;
    case ActionDolly:
        setDolly(dolly + (-delta.y * kDollyPerPixel));
        break;
    case ActionNone:
        break;
    }
}

void OrbitCamera::mouseReleased(int, int) {
    mouseAction = ActionNone;
}

void OrbitCamera::endGesture(int x, int y) {
    if (mouseAction != ActionNone &&
        (float(x) != lastMousePosition.x || float(y) != lastMousePosition.y))
        mouseDragged(x, y);
    mouseReleased(x, y);
}

void OrbitCamera::setElevation(float radians) {
    elevation = radians < 0 ? radians + kTwoPi : radians;
    dirty = true;
}

void OrbitCamera::setAzimuth(float radians) {
    azimuth = radians;
    dirty = true;
}

void OrbitCamera::setDolly(float distance) {
    dolly = distance;
    dirty = true;
}

void OrbitCamera::setTwist(float radians) {
    twist = radians;
    dirty = true;
}

void OrbitCamera::setLookAt(const Vector3& point) {
    lookAt = point;
    dirty = true;
}
