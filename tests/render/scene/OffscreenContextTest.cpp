// The offscreen context against the modeler's own window: the same frame function drawn into
// both must give the same bytes, and with no display at all it must still draw.

#include "render/scene/OffscreenContext.h"

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "creature/CreatureView.h"
#include "files/FramePixels.h"
#include "render/scene/HeadlessScene.h"
#include "support/AppFixture.h"
#include "support/GlContext.h"
#include "support/ModelerSetup.h"

#include <FL/gl.h>
#include <FL/x.H>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
int differingBytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

// Whether the frame shows something other than the background: a blank frame would match
// another blank frame byte for byte.
bool showsTheCreature(const std::vector<unsigned char>& pixels) {
    int lit = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        lit += pixels[i] || pixels[i + 1] || pixels[i + 2];
    return lit > int(pixels.size() / 3 / 100);
}
} // namespace

TEST(OffscreenContext, DrawsTheDefaultFrameByteForByteAsTheModelWindow) {
    ModelerApplication* app = setUpModeler();
    auto* view = dynamic_cast<CreatureView*>(app->window->view);
    ASSERT_NE(view, nullptr);

    // Offscreen first: a thread may hold only one current context at a time.
    std::vector<unsigned char> offscreen;
    {
        std::unique_ptr<OffscreenContext> gl =
            OffscreenContext::create(kStartViewWidth, kStartViewHeight);
        ASSERT_NE(gl, nullptr);
        view->drawFrame(gl->width(), gl->height(), true);
        offscreen = readFramePixels(gl->width(), gl->height());
    }
    ASSERT_TRUE(showsTheCreature(offscreen));

    // The snapshot's way: the view shown (here off to the side), drawn, read back.
    showViewOffscreen(app);
    ASSERT_EQ(view->w(), kStartViewWidth);
    ASSERT_EQ(view->h(), kStartViewHeight);
    view->draw();
    const std::vector<unsigned char> onScreen = readFramePixels(kStartViewWidth, kStartViewHeight);
    app->window->modelWindow->hide();

    EXPECT_EQ(differingBytes(offscreen, onScreen), 0);
}

TEST(OffscreenContext, FramesTakeTheContextsSize) {
    setUpControlsOnly();
    CreatureView view(0, 0, kStartViewWidth, kStartViewHeight, nullptr);

    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(900, 300);
    ASSERT_NE(gl, nullptr);
    view.drawFrame(gl->width(), gl->height(), true);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 900);
    EXPECT_EQ(viewport[3], 300);
    // A wider picture, not a stretched one: the projection follows the aspect 3.
    const std::vector<double> projection = currentMatrix(GL_PROJECTION_MATRIX);
    EXPECT_NEAR(projection[5] / projection[0], 3.0, 1e-6);
    EXPECT_TRUE(showsTheCreature(readFramePixels(900, 300)));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// With no DISPLAY the toolkit must never open one: it would exit the process on failure.
// (Like every test here, it runs in a process of its own, which has opened no display yet.)
TEST(OffscreenContext, DrawsTheCreatureWithNoDisplay) {
    unsetenv("DISPLAY");
    ModelerApplication* app = setUpControlsOnly();
    EXPECT_EQ(app->ControlCount(), control::Count);
    EXPECT_EQ(app->ReadControl(control::ChestAngle), -13);
    app->WriteControl(control::Animation, 250); // neither clamped nor snapped, as in Setup
    EXPECT_EQ(app->ReadControl(control::Animation), 250);
    app->WriteControl(control::Animation, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(app->Run(), -1); // nothing to show
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");

    CreatureView view(0, 0, kStartViewWidth, kStartViewHeight, nullptr);
    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(64, 48);
    ASSERT_NE(gl, nullptr);
    view.drawFrame(64, 48, true);
    EXPECT_TRUE(showsTheCreature(readFramePixels(64, 48)));
    EXPECT_EQ(fl_display, nullptr);
}

TEST(OffscreenContext, RefusesSizesItCannotHaveWithOneLine) {
    struct Case {
        int width, height;
        std::string message;
    };
    const Case cases[] = {
        {0, 10, "Error: no offscreen OpenGL context of 0 x 10 pixels\n"},
        {10, -1, "Error: no offscreen OpenGL context of 10 x -1 pixels\n"},
        {1 << 20, 10, "Error: no offscreen OpenGL context of 1048576 x 10 pixels: at most "},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(OffscreenContext::create(c.width, c.height), nullptr) << c.width;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind(c.message, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}
