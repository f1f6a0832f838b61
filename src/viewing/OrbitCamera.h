#pragma once

#include "viewing/Vector3.h"

enum CameraAction {
    ActionNone = 0,
    ActionTranslate = 1, // pan the look-at point in the screen plane
    ActionRotate = 2,    // orbit the eye around the look-at point
    ActionDolly = 3,     // move the eye nearer or farther
};

// An eye that orbits a look-at point. Elevation, azimuth and dolly place the eye; mouse
// gestures change them; applyView multiplies the viewing transformation onto the current
// OpenGL matrix.
class OrbitCamera {
public:
    OrbitCamera();

    void updateEye();
    void applyView();
    void multLookAt(double eyeX, double eyeY, double eyeZ, double atX, double atY, double atZ,
                    double upX, double upY, double upZ);
    // The rotation that multLookAt multiplies on before it moves the eye to the origin:
    // column by column, as OpenGL takes a matrix. Needs no OpenGL.
    void lookAtRotation(double eyeX, double eyeY, double eyeZ, double atX, double atY, double atZ,
                        double upX, double upY, double upZ, float m[16]) const;

    // x and y are pixels in the view, origin top-left, y downwards.
    void mousePressed(CameraAction action, int x, int y);
    void mouseDragged(int x, int y);
    void mouseReleased(int x, int y);
    // The release as the view gets it: the gesture ends at (x, y). A motion to there that
    // never arrived as a drag (the toolkit drops the pending motion when a button event
    // comes in the same batch) is applied first; then mouseReleased.
    void endGesture(int x, int y);

    void setElevation(float radians); // a negative value gets 2π added once
    float getElevation() const { return elevation; }
    void setAzimuth(float radians);
    float getAzimuth() const { return azimuth; }
    void setDolly(float distance);
    float getDolly() const { return dolly; }
    void setTwist(float radians);
    float getTwist() const { return twist; }
    void setLookAt(const Vector3& point);
    Vector3 getLookAt() const { return lookAt; }

    float elevation = 0.2f;     // radians, tilt of the eye above the look-at point
    float azimuth = 3.1415927f; // radians, turn about the vertical through the look-at point
    float dolly = -20.0f;       // world units along z before the two rotations
    float twist = 0.0f;         // radians; saved and restored, takes no part in the view
    Vector3 lookAt;             // world point the eye looks at
    Vector3 position;           // eye, derived from the four above
    Vector3 upVector;           // (0, 1, 0), or (0, -1, 0) while the eye is past a pole
    bool dirty = false;         // set by every setter, cleared by updateEye
    Vector3 lastMousePosition;  // pixels (x, y, 0) at the last press or drag
    CameraAction mouseAction = ActionNone;

private:
    // Directions of the view from the angles alone, for a basis that the eye, the look-at
    // point and the up vector cannot give.
    Vector3 orbitForward() const;
    Vector3 orbitSide() const;
};
