/*
 * Drives a ModelerView off screen with hand-made mouse events, then checks its camera, its damage
 * flags and the OpenGL state that draw() leaves. Tests start from a 340 by 296 view with its
 * damage cleared, so damage seen later comes from the events sent. Tests that draw make the view's
 * context current first, because the OpenGL queries read whichever context is current.
 */
#include "viewing/ModelerView.h"

#include "support/GlContext.h"
#include "viewing/OrbitCamera.h"

#include <FL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
class ModelerViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A widget built while a group is current becomes its child; with none current the view is
        // a top-level window. The matching end() below closes the group that the view's own
        // constructor opened.
        Fl_Group::current(nullptr);
        view.reset(new ModelerView(0, 0, 340, 296, nullptr));
        view->end();
        showOffscreen(view.get());
        settle();
    }

    // Off-screen windows get no expose events: clear the damage by hand before each step.
    void settle() { view->clear_damage(); }

    // Delivers one mouse event with the pointer at (x, y) and the given button.
    int send(int event, int button, int x, int y) {
        // FLTK keeps the event's details in static members and works out the button as e_keysym
        // minus FL_Button, so these must be set before handle() runs.
        Fl::e_x = x;
        Fl::e_y = y;
        Fl::e_keysym = FL_Button + button;
        return view->handle(event);
    }

    // Googletest builds a new fixture for each test, so camera changes do not carry over.
    std::unique_ptr<ModelerView> view;
};
} // namespace

TEST_F(ModelerViewTest, EachButtonStartsItsGestureAndRedraws) {
    struct Case {
        int button;
        CameraAction action;
    };
    for (const Case& c : {Case{1, ActionRotate}, Case{2, ActionTranslate}, Case{3, ActionDolly}}) {
        settle();
        EXPECT_EQ(send(FL_PUSH, c.button, 100, 100), 1);
        EXPECT_EQ(view->camera->mouseAction, c.action);
        EXPECT_NE(view->damage(), 0);
        // Without this, damage left by the press would satisfy the check after the release.
        settle();
        EXPECT_EQ(send(FL_RELEASE, c.button, 100, 100), 1);
        EXPECT_EQ(view->camera->mouseAction, ActionNone);
        EXPECT_NE(view->damage(), 0);
    }
}

TEST_F(ModelerViewTest, LeftDragOrbitsTheCamera) {
    send(FL_PUSH, 1, 100, 100);
    settle();
    EXPECT_EQ(send(FL_DRAG, 1, 145, 100), 1);
    EXPECT_NE(view->damage(), 0);
    send(FL_DRAG, 1, 190, 100);
    send(FL_RELEASE, 1, 190, 100);
    // 90 pixels to the right lower the azimuth by one radian, from 3.14 to 2.14; each 45-pixel
    // drag gives half of it.
    EXPECT_NEAR(view->camera->getAzimuth(), 3.1415927f - 1.0f, 1e-5f);
}

// The toolkit may drop a drag's last motion when the release arrives with it.
TEST_F(ModelerViewTest, ReleaseEndsTheGestureWhereTheButtonCameUp) {
    send(FL_PUSH, 1, 100, 100);
    send(FL_DRAG, 1, 145, 100);
    // The release lies 45 pixels past the last drag. If its position were ignored, the azimuth
    // would stop at about 2.64.
    send(FL_RELEASE, 1, 190, 100);
    EXPECT_NEAR(view->camera->getAzimuth(), 3.1415927f - 1.0f, 1e-5f);
    EXPECT_EQ(view->camera->mouseAction, ActionNone);
}

TEST_F(ModelerViewTest, OtherButtonsRedrawButLeaveTheCameraAlone) {
    send(FL_PUSH, 4, 10, 10);
    EXPECT_EQ(view->camera->mouseAction, ActionNone);
    EXPECT_NE(view->damage(), 0);
    settle();
    send(FL_PUSH, 3, 0, 0);
    EXPECT_EQ(send(FL_RELEASE, 4, 0, 50), 1); // not a release of the dolly button
    EXPECT_EQ(view->camera->mouseAction, ActionDolly);
    EXPECT_NE(view->damage(), 0);
}

TEST_F(ModelerViewTest, OtherEventsAreNotUsed) {
    const OrbitCamera before = *view->camera;
    for (int event : {FL_KEYBOARD, FL_KEYUP, FL_FOCUS, FL_UNFOCUS, FL_ENTER, FL_LEAVE, FL_MOVE,
                      FL_MOUSEWHEEL, FL_SHORTCUT}) {
        // Returning 0 tells FLTK that the event was not used, so it can be offered elsewhere.
        EXPECT_EQ(send(event, 1, 10, 10), 0) << event;
        EXPECT_EQ(view->damage(), 0) << event;
    }
    EXPECT_EQ(view->camera->getAzimuth(), before.getAzimuth());
}

TEST_F(ModelerViewTest, DrawPreparesTheFrame) {
    view->make_current();
    glClearColor(0, 0, 0, 0);
    view->draw();

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 340);
    EXPECT_EQ(viewport[3], 296);
    for (GLenum capability : {GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_NORMALIZE})
        EXPECT_TRUE(glIsEnabled(capability)) << capability;

    // The modelview matrix holds exactly the camera's viewing transformation.
    const std::vector<double> modelview = currentMatrix();
    // applyView() multiplies onto the current matrix, so the reference has to start from the
    // identity. A default camera matches the view's, which no event has moved.
    glLoadIdentity();
    OrbitCamera reference;
    reference.applyView();
    EXPECT_EQ(modelview, currentMatrix());

    // 30-degree vertical field of view: projection[5] = cot(15°).
    const std::vector<double> projection = currentMatrix(GL_PROJECTION_MATRIX);
    // Half of 30 degrees gives 1 / tan(15°), about 3.732; the width scale is that times 296 / 340,
    // about 3.249.
    EXPECT_NEAR(projection[5], 1.0 / std::tan(15.0 * 3.14159265358979 / 180.0), 1e-5);
    EXPECT_NEAR(projection[0], projection[5] * 296.0 / 340.0, 1e-5);

    // Lights are given in world space: stored in eye space under the camera.
    const double world0[4] = {4, 2, -4, 0};
    GLfloat light0[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, light0);
    // OpenGL transforms a light's position by the modelview matrix in force when it is set. The
    // matrix is column-major, so [j * 4 + i] is row i, column j. With w = 0 the light is a
    // direction and the camera's translation drops out.
    for (int i = 0; i < 4; ++i) {
        double eye = 0;
        for (int j = 0; j < 4; ++j)
            eye += modelview[j * 4 + i] * world0[j];
        EXPECT_NEAR(light0[i], eye, 1e-4) << i;
    }
    GLfloat diffuse[4];
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    // Light 1 starts with a black diffuse colour, unlike light 0, so a red of 1 shows that it was
    // set.
    EXPECT_EQ(diffuse[0], 1.0f);
    EXPECT_EQ(diffuse[3], 1.0f);

    // Nothing is drawn: a black frame.
    const std::vector<unsigned char> pixels = readBackBuffer(340, 296);
    // An assertion stops at the first wrong byte instead of reporting every one.
    for (unsigned char value : pixels)
        ASSERT_EQ(value, 0);
}

TEST_F(ModelerViewTest, ResizeUsesTheNewAspectRatio) {
    view->size(200, 100);
    settle();
    view->make_current();
    view->draw();
    const std::vector<double> projection = currentMatrix(GL_PROJECTION_MATRIX);
    // The aspect ratio is now 200 / 100 = 2, which halves the horizontal scale relative to the
    // vertical one.
    EXPECT_NEAR(projection[0], projection[5] / 2.0, 1e-5);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 100);
}
