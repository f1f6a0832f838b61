#pragma once

#include "drawing/DrawingTarget.h"

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// A primitive shape with its dimensions, as the drawing asked for it.
struct SceneShape {
    enum Kind { Sphere, Box, Cylinder, Triangle };
    Kind kind = Sphere;
    std::array<double, 9> size{}; // r; x, y, z; h, r1, r2; the corners p1, p2, p3
    int divisions = 0;            // of the curved shapes at the time

    bool operator==(const SceneShape& other) const;
    const char* name() const; // "sphere", "box", "cylinder", "cone", "triangle"
    // Sends it to the current drawing target as shapeSphere and the others would.
    void draw() const;
};

// The distinct shapes and diffuse colours that the frames of one run draw, each once, in
// order of first use, and the pairs of the two that the nodes show.
struct SceneCatalogue {
    struct Mesh {
        size_t shape;
        size_t colour;
    };
    std::vector<SceneShape> shapes;
    std::vector<std::array<float, 3>> colours; // r, g, b, 0 to 1
    std::vector<Mesh> meshes;

    size_t meshOf(const SceneShape& shape, const float diffuse[3]);

private:
    std::unordered_map<std::string, size_t> shapeIndex_, meshIndex_;
};

// One node of a frame's tree: the transformation of a push, a named part or a step of the
// drawing (translation, then rotation, then scale, as a glTF node applies them), or one
// shape drawn in its parent's frame.
struct SceneNode {
    static const size_t kNoMesh = size_t(-1);

    std::string name;  // empty: nothing a person would name
    std::string label; // what made it; with its rank among like siblings, it finds the
                       // same node in another frame
    double translation[3] = {0, 0, 0};
    double rotation[4] = {0, 0, 0, 1}; // unit quaternion x, y, z, w
    double scale[3] = {1, 1, 1};
    size_t mesh = kNoMesh; // in the catalogue; a shape node has no children
    std::vector<size_t> children;
};

// The node tree of one drawing pass; nodes[0] is its root, the frame before the model's
// first step.
struct SceneFrame {
    std::vector<SceneNode> nodes;
};

// The drawing target that records a pass as a node tree. Every step is a pure translation,
// rotation or scale, and is kept as one exactly: a step goes into the current node while
// that node has drawn nothing yet and translation·rotation·scale can still hold the product
// (no rotation or translation after an uneven scale), and otherwise starts a node of its
// own, a child of the current one, which the following steps then draw into. A push starts
// a node too, and its pop returns to the node the push was made in: so the tree follows
// the drawing's nesting, and a chain of steps (a neck, a tail) becomes a chain of nodes,
// each carried by the one before.
class SceneGraph : public DrawingTarget {
public:
    SceneGraph(SceneCatalogue& catalogue, SceneFrame& frame);

    void push(const char* part) override;
    void pop() override;
    void part(const char* name) override;
    void translate(double x, double y, double z) override;
    void rotate(double degrees, double x, double y, double z) override;
    void scale(double x, double y, double z) override;
    void sphere(double r) override;
    void box(double x, double y, double z) override;
    void cylinder(double h, double r1, double r2) override;
    void triangle(const double corners[9]) override;

private:
    size_t addChild(const std::string& label, const char* name);
    // The node a step goes into: the current one if it can hold it, else a new one.
    SceneNode& stepNode(bool possible);
    void addShape(const SceneShape& shape);

    SceneCatalogue& catalogue_;
    SceneFrame& frame_;
    size_t current_ = 0;
    std::vector<size_t> pushed_;    // the node each open push was made in
    std::vector<char> unevenScale_; // per node: its scale differs between the axes
};

// The trees of a sequence of frames as one: every node drawn in any of them, in drawing
// order, with its transformation in each frame. A node is the same node in two frames when
// its parent is and it has the same label and rank among its siblings of that label.
class SceneTimeline {
public:
    struct Sample {
        float translation[3];
        float rotation[4];
        float scale[3];
        bool operator==(const Sample& other) const;
    };
    struct Node {
        std::string name;
        std::string label;
        size_t mesh = SceneNode::kNoMesh;
        std::vector<size_t> children;
        // Per frame, or one for every frame while they are all the same; a frame that
        // does not draw the node repeats the sample before it (the first: the next one).
        std::vector<Sample> samples;
        std::vector<char> drawn; // per frame
    };

    // Adds the next frame.
    void add(const SceneFrame& frame);

    size_t frameCount() const { return frames_; }
    const std::vector<Node>& nodes() const { return nodes_; } // nodes()[0]: the root
    Sample sample(size_t node, size_t frame) const;
    // Whether the node is drawn in that frame.
    bool drawn(size_t node, size_t frame) const { return nodes_[node].drawn[frame] != 0; }

private:
    void merge(const SceneFrame& frame, size_t from, size_t into);
    void record(Node& node, const SceneNode& drawnNode);

    std::vector<Node> nodes_;
    std::vector<std::unordered_map<std::string, size_t>> childByKey_;
    size_t frames_ = 0;
};
