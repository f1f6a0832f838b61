// The screen of the modeler and the renderer: OpenGL's modelview matrix and immediate mode,
// or the open ray file's records in place of the shapes.

#include "drawing/DrawSettings.h"
#include "drawing/DrawingTarget.h"
#include "drawing/RayFile.h"
#include "drawing/Screen.h"
#include "drawing/Shapes.h"

#include <FL/gl.h>
#include <GL/glu.h>

namespace {
bool rayFile() {
    return DrawSettings::Get()->rayFile != nullptr;
}

// Every curved piece gets a quadric of its own, made and deleted around it. Without memory
// for one, the piece is skipped.
template <typename Draw> void withQuadric(GLenum orientation, Draw draw) {
    GLUquadricObj* q = gluNewQuadric();
    if (!q) return;
    gluQuadricDrawStyle(q, GLU_FILL);
    gluQuadricTexture(q, GL_TRUE);
    // Zero leaves GLU's default orientation, normals pointing outwards, which the sphere and the
    // cylinder wall use.
    if (orientation) gluQuadricOrientation(q, orientation);
    draw(q);
    gluDeleteQuadric(q);
}

// Pushes the modelview matrix whatever the current matrix mode, and restores both.
class ModelviewScope {
public:
    ModelviewScope() {
        glGetIntegerv(GL_MATRIX_MODE, &savedMode);
        // The mode has to change before the push, because glPushMatrix acts on the stack of
        // whichever mode is current.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    ~ModelviewScope() {
        // Pop while modelview is still the current mode; restoring the saved mode first could pop
        // a different stack.
        glPopMatrix();
        glMatrixMode(savedMode);
    }

private:
    GLint savedMode = GL_MODELVIEW;
};

} // namespace

DrawingTarget& screenTarget() {
    static ScreenTarget screen;
    return screen;
}

void sendMaterial(MaterialValue which) {
    const DrawSettings* settings = DrawSettings::Get();
    // Outside Smooth mode only Diffuse reaches OpenGL, as the current colour; the other three
    // values stay in the settings and nothing is sent.
    const bool smooth = settings->shadeMode == Smooth;
    switch (which) {
    case MaterialValue::Ambient:
        if (smooth) glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, settings->ambient);
        break;
    case MaterialValue::Diffuse:
        if (smooth)
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, settings->diffuse);
        else
            glColor3f(settings->diffuse[0], settings->diffuse[1], settings->diffuse[2]);
        break;
    case MaterialValue::Specular:
        if (smooth) glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, settings->specular);
        break;
    case MaterialValue::Shininess:
        if (smooth) glMaterialf(GL_FRONT, GL_SHININESS, settings->shininess);
        break;
    }
}

void applyShadeMode() {
    switch (DrawSettings::Get()->shadeMode) {
    case Smooth:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glShadeModel(GL_SMOOTH);
        break;
    case Flat:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glShadeModel(GL_FLAT);
        break;
    case Wireframe:
        // Wireframe is made here and not in the quadrics, which stay GLU_FILL: their polygons,
        // like the box and triangles, are then drawn as edges.
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glShadeModel(GL_FLAT);
        break;
    }
}

void ScreenTarget::push(const char*) {
    // Unlike ModelviewScope this does not select the matrix mode, so the modelview matrix must
    // already be current, here and in the steps below.
    glPushMatrix();
}

void ScreenTarget::pop() {
    glPopMatrix();
}

void ScreenTarget::translate(double x, double y, double z) {
    // The step issued last acts on the vertices first: after translate(1,0,0) and scale(2,2,2),
    // the point (1,0,0) lands on (3,0,0).
    glTranslated(x, y, z);
}

void ScreenTarget::rotate(double degrees, double x, double y, double z) {
    glRotated(degrees, x, y, z);
}

void ScreenTarget::scale(double x, double y, double z) {
    glScaled(x, y, z);
}

// The screen's shapes: OpenGL, or the ray file's records while one is open.

void ScreenTarget::sphere(double r) {
    if (rayFile()) {
        // The closing text ends the sphere, the scale and also the "transform(" that
        // writeRayRecord opens, hence one brace and two parentheses.
        writeRayRecord("scale(%f,%f,%f,sphere {\n", {r, r, r}, "}))\n");
        return;
    }
    const int n = divisions();
    withQuadric(0, [&](GLUquadricObj* q) { gluSphere(q, r, n, n); });
}

void ScreenTarget::box(double x, double y, double z) {
    if (rayFile()) {
        // The half-unit shift lies inside the scale, so for sides 2, 4 and 6 it becomes an offset
        // of (1,2,3).
        writeRayRecord("scale(%f,%f,%f,translate(0.5,0.5,0.5,box {\n", {x, y, z}, "})))\n");
        return;
    }
    // Keeps the scale below from reaching later shapes. It is undone when the function returns,
    // after glEnd, since matrix calls are not allowed between glBegin and glEnd.
    ModelviewScope scope;
    glScaled(x, y, z);
    // The unit cube, every face counter-clockwise seen from outside; GL_NORMALIZE mends
    // the normals that the scale stretches.
    glBegin(GL_QUADS);
    glNormal3d(0, 0, -1);
    glVertex3d(0, 0, 0), glVertex3d(0, 1, 0), glVertex3d(1, 1, 0), glVertex3d(1, 0, 0);
    glNormal3d(0, -1, 0);
    glVertex3d(0, 0, 0), glVertex3d(1, 0, 0), glVertex3d(1, 0, 1), glVertex3d(0, 0, 1);
    glNormal3d(-1, 0, 0);
    glVertex3d(0, 0, 0), glVertex3d(0, 0, 1), glVertex3d(0, 1, 1), glVertex3d(0, 1, 0);
    glNormal3d(0, 0, 1);
    glVertex3d(0, 0, 1), glVertex3d(1, 0, 1), glVertex3d(1, 1, 1), glVertex3d(0, 1, 1);
    glNormal3d(0, 1, 0);
    glVertex3d(0, 1, 0), glVertex3d(0, 1, 1), glVertex3d(1, 1, 1), glVertex3d(1, 1, 0);
    glNormal3d(1, 0, 0);
    glVertex3d(1, 0, 0), glVertex3d(1, 1, 0), glVertex3d(1, 1, 1), glVertex3d(1, 0, 1);
    glEnd();
}

void ScreenTarget::cylinder(double h, double r1, double r2) {
    if (rayFile()) {
        writeRayRecord("cone { height=%f; bottom_radius=%f; top_radius=%f;\n", {h, r1, r2}, "})\n");
        return;
    }
    const int n = divisions();
    withQuadric(0, [&](GLUquadricObj* q) { gluCylinder(q, r1, r2, h, n, n); });
    // gluCylinder draws only the wall, so the ends need disks. A disk faces +z by default;
    // GLU_INSIDE turns this one towards -z, away from the body. An end of radius 0 is a point and
    // gets none: radii 1 and 0 give a cone with just its base.
    if (r1 > 0) withQuadric(GLU_INSIDE, [&](GLUquadricObj* q) { gluDisk(q, 0, r1, n, n); });
    if (r2 > 0) {
        ModelviewScope scope;
        glTranslated(0, 0, h);
        withQuadric(GLU_OUTSIDE, [&](GLUquadricObj* q) { gluDisk(q, 0, r2, n, n); });
    }
}

void ScreenTarget::triangle(const double p[9]) {
    const double x1 = p[0], y1 = p[1], z1 = p[2], x2 = p[3], y2 = p[4], z2 = p[5];
    const double x3 = p[6], y3 = p[7], z3 = p[8];
    if (rayFile()) {
        writeRayRecord("polymesh { points=((%f,%f,%f),(%f,%f,%f),(%f,%f,%f)); faces=((0,1,2));\n",
                       {x1, y1, z1, x2, y2, z2, x3, y3, z3}, "})\n");
        return;
    }
    // Both edges start at p1, and their cross product follows the winding of the corners. For
    // (0,0,0), (2,0,0), (0,3,0) it is (0,0,6): towards +z, from where they run counter-clockwise,
    // and twice the area of 3 in length. Corners on one line give a zero normal.
    const double ax = x2 - x1, ay = y2 - y1, az = z2 - z1;
    const double bx = x3 - x1, by = y3 - y1, bz = z3 - z1;
    glBegin(GL_TRIANGLES);
    glNormal3d(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx); // not normalised
    glVertex3d(x1, y1, z1);
    glVertex3d(x2, y2, z2);
    glVertex3d(x3, y3, z3);
    glEnd();
}
