#include "drawing/DrawingTarget.h"
#include "support/ColumnMatrix.h"

#include "creature/CreatureFixture.h"
#include "drawing/DrawSettings.h"
#include "files/FramePixels.h"

#include <algorithm>

#include <array>
#include <cmath>

namespace {
using Matrix = ColumnMatrix;

// A target of another kind: it keeps its own matrix stack, in double precision, and the
// matrix and kind of every shape, and draws nothing.
class MatrixTarget : public DrawingTarget {
public:
    void push(const char* part) override {
        stack.push_back(stack.back());
        if (part) parts.push_back(part);
    }
    void pop() override { stack.pop_back(); }
    void part(const char* name) override { parts.push_back(name); }
    void translate(double x, double y, double z) override {
        multiply({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
    }
    void rotate(double degrees, double x, double y, double z) override {
        multiply(rotation(degrees, x, y, z));
    }
    void scale(double x, double y, double z) override {
        multiply({x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1});
    }
    void sphere(double) override { shape('S'); }
    void box(double, double, double) override { shape('B'); }
    void cylinder(double, double, double) override { shape('C'); }
    void triangle(const double*) override { shape('T'); }

    std::vector<Matrix> stack{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    std::string kinds;
    std::vector<Matrix> placed;
    std::vector<std::string> parts;

private:
    void multiply(const Matrix& m) { stack.back() = ::multiply(stack.back(), m); }
    void shape(char kind) {
        kinds += kind;
        placed.push_back(stack.back());
    }
};

class DrawingTargetScene : public CreatureScene {};

// Put in place for a pass, another target sees every step of the frame that the screen
// sees: the same shapes in the same order, each where the ray file (which reads OpenGL's
// own matrix) places it, the camera aside. OpenGL meanwhile draws nothing.
TEST_F(DrawingTargetScene, AnotherTargetSeesEveryStepTheScreenSees) {
    write(control::DodecahedronSwitch, 1);
    write(control::WingFlap, 50);
    write(control::TailBase, 3);
    const RayScene ray = exportFrame();
    ASSERT_EQ(ray.error, "");
    const std::vector<double> camera = cameraMatrix();

    MatrixTarget target;
    {
        DrawingTarget::Use use(target);
        view->draw();
        EXPECT_EQ(&DrawingTarget::current(), &target);
        // The frame's set-up cleared the picture, and nothing was drawn into it.
        const std::vector<unsigned char> pixels = readFramePixels(view->w(), view->h());
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), long(pixels.size()));
    }
    EXPECT_NE(&DrawingTarget::current(), &target);
    EXPECT_EQ(target.stack.size(), 1u); // every push popped

    ASSERT_EQ(target.kinds, ray.kinds());
    Matrix view{};
    std::copy(camera.begin(), camera.end(), view.begin());
    double worst = 0;
    for (size_t i = 0; i < ray.records.size(); ++i) {
        const Matrix m = multiply(view, target.placed[i]);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                worst = std::fmax(worst, std::fabs(m[c * 4 + r] - ray.records[i].matrix[r][c]));
    }
    EXPECT_LT(worst, 2e-5); // the ray file's six decimals, and OpenGL's floats

    // The screen has no use for names; a target that keeps them gets the parts.
    for (const char* part : {"creature", "chest", "neck", "head", "left wing", "tail segment"})
        EXPECT_NE(std::find(target.parts.begin(), target.parts.end(), part), target.parts.end())
            << part;
}

TEST(DrawingTarget, UseRestoresTheTargetBeforeIt) {
    DrawingTarget& screen = DrawingTarget::current();
    MatrixTarget outer, inner;
    {
        DrawingTarget::Use first(outer);
        {
            DrawingTarget::Use second(inner);
            EXPECT_EQ(&DrawingTarget::current(), &inner);
        }
        EXPECT_EQ(&DrawingTarget::current(), &outer);
    }
    EXPECT_EQ(&DrawingTarget::current(), &screen);
    EXPECT_NE(dynamic_cast<ScreenTarget*>(&screen), nullptr);
}
} // namespace
