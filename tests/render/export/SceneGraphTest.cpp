#include "render/export/SceneGraph.h"
#include "support/ColumnMatrix.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {
using Matrix = ColumnMatrix;

const Matrix kIdentity = kIdentityMatrix;

// The matrices of glTranslated, glRotated and glScaled, multiplied as OpenGL does, for
// every shape: what the screen would place each at.
class Reference : public DrawingTarget {
public:
    void push(const char*) override { stack.push_back(stack.back()); }
    void pop() override { stack.pop_back(); }
    void part(const char*) override {}
    void translate(double x, double y, double z) override {
        stack.back() = multiply(stack.back(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
    }
    void rotate(double degrees, double x, double y, double z) override {
        stack.back() = multiply(stack.back(), rotation(degrees, x, y, z));
    }
    void scale(double x, double y, double z) override {
        stack.back() = multiply(stack.back(), {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1});
    }
    void sphere(double) override { placed.push_back(stack.back()); }
    void box(double, double, double) override { placed.push_back(stack.back()); }
    void cylinder(double, double, double) override { placed.push_back(stack.back()); }
    void triangle(const double*) override { placed.push_back(stack.back()); }

    std::vector<Matrix> stack{kIdentity};
    std::vector<Matrix> placed;
};

// The shapes' matrices from the tree: every node's translation, rotation and scale down
// the path, in drawing order.
void collect(const SceneFrame& frame, size_t node, const Matrix& parent,
             std::vector<Matrix>& placed) {
    const SceneNode& n = frame.nodes[node];
    const Matrix world = multiply(parent, fromTrs(n.translation, n.rotation, n.scale));
    if (frame.nodes[node].mesh != SceneNode::kNoMesh) placed.push_back(world);
    for (const size_t child : frame.nodes[node].children)
        collect(frame, child, world, placed);
}

// Steps of every kind and order: some that one node holds, some that need a node of their
// own (a rotation or translation after an uneven scale, any step after a shape).
void draw(DrawingTarget& d) {
    d.push("arm");
    d.translate(1, 2, 3);
    d.rotate(30, 1, 0, 0);
    d.scale(2, 2, 2);
    d.rotate(40, 0, 1, 0); // after an even scale: the same node
    d.sphere(1);
    d.scale(1, 0.5, 2);    // after a shape: a node of its own
    d.rotate(10, 0, 0, 3); // after an uneven scale: another
    d.translate(0, 1, 0);
    d.cylinder(1, 0.5, 0);
    d.part("hand");
    d.translate(0, 0, 1);
    d.rotate(-70, 1, 1, 0);
    const double corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    d.triangle(corners);
    d.pop();
    d.sphere(0.5); // back in the frame before the push
}

TEST(SceneGraph, NodesHoldEveryStepExactlyInTheDrawingsNesting) {
    Reference reference;
    draw(reference);
    SceneCatalogue catalogue;
    SceneFrame frame;
    SceneGraph graph(catalogue, frame);
    draw(graph);

    std::vector<Matrix> placed;
    collect(frame, 0, kIdentity, placed);
    ASSERT_EQ(placed.size(), reference.placed.size());
    for (size_t i = 0; i < placed.size(); ++i)
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(placed[i][size_t(k)], reference.placed[i][size_t(k)], 1e-12)
                << "shape " << i << ", element " << k;

    // root: arm, sphere; arm: sphere, the uneven scale; it: the rotated and moved node,
    // which holds the cone and the hand, which holds the triangle.
    const std::vector<SceneNode>& n = frame.nodes;
    ASSERT_EQ(n[0].children.size(), 2u);
    const SceneNode& arm = n[n[0].children[0]];
    EXPECT_EQ(arm.name, "arm");
    EXPECT_EQ(arm.translation[2], 3);
    EXPECT_EQ(arm.scale[1], 2);
    ASSERT_EQ(arm.children.size(), 2u);
    EXPECT_EQ(n[arm.children[0]].name, "sphere");
    const SceneNode& uneven = n[arm.children[1]];
    EXPECT_EQ(uneven.scale[1], 0.5);
    EXPECT_EQ(uneven.rotation[3], 1); // no rotation: it came after the scale
    ASSERT_EQ(uneven.children.size(), 1u);
    const SceneNode& turned = n[uneven.children[0]];
    ASSERT_EQ(turned.children.size(), 2u);
    EXPECT_EQ(n[turned.children[0]].name, "cone");
    EXPECT_EQ(n[turned.children[1]].name, "hand");
    EXPECT_EQ(n[n[turned.children[1]].children[0]].name, "triangle");
    EXPECT_EQ(n[n[0].children[1]].name, "sphere");
    EXPECT_EQ(catalogue.shapes.size(), 4u);
}

// The same shape drawn twice in one colour is one shape and one mesh; in another colour, one
// shape and a second mesh.
TEST(SceneGraph, EachShapeIsCataloguedOnce) {
    SceneCatalogue catalogue;
    SceneShape sphere;
    sphere.size[0] = 0.5;
    SceneShape bigger = sphere;
    bigger.size[0] = 0.6;
    const float green[3] = {0.2f, 0.7f, 0.5f}, white[3] = {1, 1, 1};
    EXPECT_EQ(catalogue.meshOf(sphere, green), 0u);
    EXPECT_EQ(catalogue.meshOf(sphere, green), 0u);
    EXPECT_EQ(catalogue.meshOf(sphere, white), 1u);
    EXPECT_EQ(catalogue.meshOf(bigger, green), 2u);
    EXPECT_EQ(catalogue.shapes.size(), 2u);
    EXPECT_EQ(catalogue.colours.size(), 2u);
}
} // namespace
