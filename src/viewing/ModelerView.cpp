/*
 * Turns mouse events into camera gestures and sets up OpenGL for a frame. An event changes the
 * camera and asks for a redraw; draw() then hands that camera to prepareFrame, which needs a
 * current context and works on any, not just this view's. Drawing outside the toolkit's repaint
 * has to go through showAndMakeCurrent first.
 */
#include "viewing/ModelerView.h"

#include "viewing/OrbitCamera.h"

#include <FL/Fl.H>
#include <FL/gl.h>
#include <GL/glu.h>

#include <cstdio>

const FrameLight kFrameLights[2] = {{{4, 2, -4, 0}, {1, 1, 1, 1}}, {{-2, 1, 5, 0}, {1, 1, 1, 1}}};

ModelerView::ModelerView(int x, int y, int w, int h, const char* label)
    : Fl_Gl_Window(x, y, w, h, label), camera(new OrbitCamera()) {}

ModelerView::~ModelerView() {
    delete camera;
}

int ModelerView::handle(int event) {
    const int x = Fl::event_x();
    const int y = Fl::event_y();
    const int button = Fl::event_button();
    switch (event) {
    case FL_PUSH:
        if (button == FL_LEFT_MOUSE)
            camera->mousePressed(ActionRotate, x, y);
        else if (button == FL_MIDDLE_MOUSE)
            camera->mousePressed(ActionTranslate, x, y);
        else if (button == FL_RIGHT_MOUSE)
            camera->mousePressed(ActionDolly, x, y);
        break;
    case FL_DRAG:
        camera->mouseDragged(x, y);
        break;
    case FL_RELEASE:
        // Other buttons start no gesture on a push, so their release must not end one that is
        // still under way.
        if (button >= FL_LEFT_MOUSE && button <= FL_RIGHT_MOUSE) camera->endGesture(x, y);
        break;
    default:
        return 0;
    }
    redraw();
    return 1;
}

// The GL subwindow is shown on its own; make_current() on one that has never been shown
// has no window to bind to.
bool ModelerView::showAndMakeCurrent(const char* path) {
    show();
    if (!shown()) {
        std::fprintf(stderr, "Error: %s, so %s was not written\n",
                     displayOffersOpenGL() ? "the model view is not on screen"
                                           : "the display offers no OpenGL",
                     path ? path : "");
        return false;
    }
    make_current();
    return true;
}

// The view's own mode: RGB, double-buffered, with a depth buffer.
bool ModelerView::displayOffersOpenGL() {
    return Fl_Gl_Window::can_do(FL_RGB | FL_DOUBLE | FL_DEPTH) != 0;
}

void ModelerView::draw() {
    // FLTK keeps valid() false for a new or resized context until a draw has finished, so the
    // one-time state is set again then.
    prepareFrame(*camera, w(), h(), !valid());
}

void prepareContext() {
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    // Rescales normals to unit length after the modelview transformation; without it, a scaled
    // model would be lit too brightly or too darkly.
    glEnable(GL_NORMALIZE);
}

void prepareFrame(OrbitCamera& camera, int width, int height, bool freshContext) {
    if (freshContext) prepareContext();

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The casts keep the fraction of the aspect ratio: 340 × 296 gives about 1.15, where integer
    // division would give 1 and distort the picture.
    gluPerspective(kFieldOfView, float(width) / float(height), kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Has to come before the light positions, because OpenGL transforms a GL_POSITION by the
    // modelview matrix in force at the call.
    camera.applyView();

    glLightfv(GL_LIGHT0, GL_POSITION, kFrameLights[0].position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kFrameLights[0].diffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, kFrameLights[1].position);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, kFrameLights[1].diffuse);
}
