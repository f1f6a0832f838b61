// The camera's viewing transformation onto the current OpenGL matrix: the one part of the
// camera that needs OpenGL.

#include "viewing/OrbitCamera.h"

#include <FL/gl.h>

void OrbitCamera::applyView() {
    if (dirty) updateEye();
    multLookAt(position.x, position.y, position.z, lookAt.x, lookAt.y, lookAt.z, upVector.x,
               upVector.y, upVector.z);
}

void OrbitCamera::multLookAt(double eyeX, double eyeY, double eyeZ, double atX, double atY,
                             double atZ, double upX, double upY, double upZ) {
    GLfloat m[16];
    lookAtRotation(eyeX, eyeY, eyeZ, atX, atY, atZ, upX, upY, upZ, m);
    glMultMatrixf(m);
    glTranslated(-eyeX, -eyeY, -eyeZ);
}
