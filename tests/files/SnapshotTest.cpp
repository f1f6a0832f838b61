#include "files/Snapshot.h"

#include "files/Bmp.h"
#include "support/FileContents.h"
#include "support/GlContext.h"
#include "support/TempDir.h"
#include "viewing/ModelerView.h"
#include "viewing/OrbitCamera.h"

#include <FL/Fl_Window.H>
#include <FL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// A view whose picture tells top from bottom: the top half is cleared to `top`, and a green
// square sits on the look-at point of the new camera, below and above the middle line.
class SplitView : public ModelerView {
public:
    SplitView(int w, int h) : ModelerView(0, 0, w, h, nullptr) {}

    void draw() override {
        ModelerView::draw();
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, h() / 2, w(), h() - h() / 2);
        glClearColor(top[0], top[1], top[2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        glDisable(GL_SCISSOR_TEST);

        glDisable(GL_LIGHTING);
        glColor3f(0, 1, 0);
        glBegin(GL_QUADS);
        glVertex3f(-1, -1, 0);
        glVertex3f(1, -1, 0);
        glVertex3f(1, 1, 0);
        glVertex3f(-1, 1, 0);
        glEnd();
        glEnable(GL_LIGHTING);
    }

    float top[3] = {1, 0, 0};
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

const Rgb kBlack{0, 0, 0};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};

// The model window with the view filling it, shown off-screen, as the program has them.
class Snapshot : public testing::Test {
protected:
    void show(int width, int height) {
        window.reset(new Fl_Window(width, height, "Model"));
        view = new SplitView(width, height);
        window->end();
        showOffscreen(window.get());
        view->show(); // a GL subwindow is shown on its own, after its window
        while (!view->shown())
            Fl::wait(0.01);
        Fl::check();
    }

    struct Image {
        std::unique_ptr<unsigned char[]> pixels;
        int width = 0, height = 0;
        Rgb at(int column, int row) const {
            const unsigned char* p = pixels.get() + 3 * (size_t(row) * width + column);
            return {p[0], p[1], p[2]};
        }
    };

    Image snapshot(const std::string& name) {
        const std::string path = dir.path(name);
        EXPECT_TRUE(saveSnapshot(*view, *window, path.c_str()));
        Image image;
        image.pixels.reset(loadBmp(path.c_str(), &image.width, &image.height));
        EXPECT_TRUE(image.pixels);
        return image;
    }

    TempDir dir;
    std::unique_ptr<Fl_Window> window;
    SplitView* view = nullptr; // belongs to the window
};
} // namespace

TEST_F(Snapshot, SavesTheWholeViewUprightAtItsSize) {
    struct Case {
        int width, height, fileSize;
    };
    // 341 pixels make 1023-byte rows: any alignment gap in the read-back would skew them.
    const Case cases[] = {{340, 296, 301974}, {341, 296, 54 + 1024 * 296}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        show(c.width, c.height);
        const std::string path = dir.path("view.bmp");
        ASSERT_TRUE(saveSnapshot(*view, *window, path.c_str()));
        const std::vector<unsigned char> frame = readBackBuffer(c.width, c.height);

        const std::string file = readFile(path);
        ASSERT_EQ(file.size(), size_t(c.fileSize));
        // Straight from the file: its first row is the bottom of the view, blue byte first.
        EXPECT_EQ(file.substr(54, 3), std::string(3, '\0'));
        const size_t stride = (3 * c.width + 3) / 4 * 4;
        EXPECT_EQ(file.substr(54 + stride * (c.height - 1), 3), std::string("\0\0\xff", 3));

        int width, height;
        std::unique_ptr<unsigned char[]> pixels(loadBmp(path.c_str(), &width, &height));
        ASSERT_TRUE(pixels);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), pixels.get()))
            << "the file holds exactly the frame in the back buffer";
        window->hide();
    }
}

TEST_F(Snapshot, ShowsTheStateOfThisMomentWithoutARedraw) {
    show(340, 296);
    Image before = snapshot("before.bmp");
    ASSERT_TRUE(before.pixels);
    EXPECT_EQ(before.at(170, 130), kGreen); // the square, just below the middle
    EXPECT_EQ(before.at(170, 290), kRed);
    EXPECT_EQ(before.at(10, 10), kBlack);

    // Changed without asking for a redraw and without returning to the event loop.
    view->camera->setLookAt(Vector3(50, 0, 0));
    view->top[0] = 0;
    view->top[2] = 1;
    Image after = snapshot("after.bmp");
    ASSERT_TRUE(after.pixels);
    EXPECT_EQ(after.at(170, 130), kBlack) << "the square has left the view";
    EXPECT_EQ(after.at(170, 290), kBlue);
}

TEST_F(Snapshot, LeavesThePackParametersSetForTheView) {
    show(341, 296);
    view->make_current();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    ASSERT_TRUE(saveSnapshot(*view, *window, dir.path("pack.bmp").c_str()));
    GLint alignment = 0, rowLength = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(alignment, 1);
    EXPECT_EQ(rowLength, 341);
}

TEST_F(Snapshot, ShowsTheWindowAndViewFirst) {
    window.reset(new Fl_Window(340, 296, "Model"));
    view = new SplitView(340, 296);
    window->end();
    placeOffscreen(window.get());
    Image image = snapshot("unshown.bmp");
    EXPECT_TRUE(window->shown());
    EXPECT_TRUE(view->shown());
    ASSERT_TRUE(image.pixels);
    EXPECT_EQ(image.at(170, 290), kRed);
}

TEST_F(Snapshot, FileThatCannotBeCreatedIsReported) {
    show(340, 296);
    const std::string path = dir.path("no-such-folder/view.bmp");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveSnapshot(*view, *window, path.c_str()));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find(path), std::string::npos) << messages;
}
