/*
 * Records a frame's drawing calls as a tree of nodes, then folds the trees of successive frames
 * into one tree with samples over time. SceneGraph follows pushes, parts and transformations with
 * a current node and hangs shapes below it as leaves, while SceneCatalogue gives equal shapes and
 * colours the same numbers. Those numbers go into the labels by which SceneTimeline matches nodes
 * between frames, so the frames of one timeline must share a catalogue. Nodes refer to each other
 * by index, which stays valid while the vectors grow.
 */
#include "render/export/SceneGraph.h"

#include "drawing/DrawSettings.h"
#include "drawing/Shapes.h"

#include <cmath>
#include <cstring>

namespace {
// The exact bits of the numbers, as a key.
template <typename T> std::string bitsOf(const T* values, size_t count) {
    return std::string(reinterpret_cast<const char*>(values), count * sizeof(T));
}

// a · b of quaternions (x, y, z, w): the rotation b, then a.
void multiply(const double a[4], const double b[4], double out[4]) {
    // The results wait in locals, so out may be the same array as a or b.
    const double x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    const double y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    const double z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    const double w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    out[0] = x, out[1] = y, out[2] = z, out[3] = w;
}

// v turned by the unit quaternion q.
void turn(const double q[4], const double v[3], double out[3]) {
    const double p[4] = {v[0], v[1], v[2], 0};
    // The conjugate is the inverse only at unit length; any other q would also scale v.
    const double conjugate[4] = {-q[0], -q[1], -q[2], q[3]};
    double qp[4], r[4];
    multiply(q, p, qp);
    multiply(qp, conjugate, r);
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
}
} // namespace

// Compares by value, so sizes 0.0 and -0.0 are equal here, although meshOf, which keys on bits,
// keeps them apart.
bool SceneShape::operator==(const SceneShape& other) const {
    return kind == other.kind && size == other.size && divisions == other.divisions;
}

const char* SceneShape::name() const {
    switch (kind) {
    case Sphere:
        return "sphere";
    case Box:
        return "box";
    case Cylinder:
        // One radius of zero is enough for a cone; two different positive radii still give
        // "cylinder".
        return size[1] > 0 && size[2] > 0 ? "cylinder" : "cone";
    case Triangle:
        return "triangle";
    }
    return "shape";
}

void SceneShape::draw() const {
    const double* s = size.data();
    switch (kind) {
    case Sphere:
        shapeSphere(s[0]);
        break;
    case Box:
        shapeBox(s[0], s[1], s[2]);
        break;
    case Cylinder:
        shapeCylinder(s[0], s[1], s[2]);
        break;
    case Triangle:
        shapeTriangle(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
        break;
    }
}

size_t SceneCatalogue::meshOf(const SceneShape& shape, const float diffuse[3]) {
    // All nine sizes enter the key, so those a kind does not use must agree too for two shapes to
    // match.
    std::string key =
        bitsOf(&shape.kind, 1) + bitsOf(shape.size.data(), 9) + bitsOf(&shape.divisions, 1);
    // emplace leaves an existing entry alone and returns it; a new shape gets the index that
    // push_back then fills.
    const auto foundShape = shapeIndex_.emplace(key, shapes.size());
    if (foundShape.second) shapes.push_back(shape);
    size_t colour = 0;
    while (colour < colours.size() && std::memcmp(colours[colour].data(), diffuse, 12) != 0)
        ++colour;
    if (colour == colours.size()) colours.push_back({diffuse[0], diffuse[1], diffuse[2]});
    // A mesh is a shape in a colour: one sphere drawn in red and in blue is one shape and two
    // meshes.
    const size_t pair[2] = {foundShape.first->second, colour};
    const auto foundMesh = meshIndex_.emplace(bitsOf(pair, 2), meshes.size());
    if (foundMesh.second) meshes.push_back({pair[0], pair[1]});
    return foundMesh.first->second;
}

SceneGraph::SceneGraph(SceneCatalogue& catalogue, SceneFrame& frame)
    : catalogue_(catalogue), frame_(frame) {
    frame_ = SceneFrame();
    frame_.nodes.emplace_back();
    frame_.nodes[0].label = "root";
    // unevenScale_ runs parallel to frame_.nodes, one entry for each node.
    unevenScale_.push_back(0);
}

size_t SceneGraph::addChild(const std::string& label, const char* name) {
    const size_t index = frame_.nodes.size();
    frame_.nodes.emplace_back();
    frame_.nodes.back().label = label;
    if (name) frame_.nodes.back().name = name;
    // The current node is looked up again by index, since emplace_back may have moved the nodes.
    // current_ itself stays, and the caller decides whether to descend.
    frame_.nodes[current_].children.push_back(index);
    unevenScale_.push_back(0);
    return index;
}

void SceneGraph::push(const char* part) {
    pushed_.push_back(current_);
    current_ = addChild(std::string("push ") + (part ? part : ""), part);
}

void SceneGraph::pop() {
    // A pop without its push, which the screen's matrix stack would refuse, is ignored.
    if (pushed_.empty()) return;
    // This also leaves every part and step entered since the push.
    current_ = pushed_.back();
    pushed_.pop_back();
}

void SceneGraph::part(const char* name) {
    // Nothing is saved here, so what follows nests below this part until an enclosing pop; two
    // parts in a row become parent and child.
    current_ = addChild(std::string("part ") + (name ? name : ""), name);
}

SceneNode& SceneGraph::stepNode(bool possible) {
    // A node that already has children cannot take another transformation, which would move what
    // was drawn before it. With sphere, translate, sphere, the translation opens a step that holds
    // only the second sphere. The root is never transformed either.
    if (!possible || !frame_.nodes[current_].children.empty() || current_ == 0)
        current_ = addChild("step", nullptr);
    return frame_.nodes[current_];
}

void SceneGraph::translate(double x, double y, double z) {
    // T R S · T(v) = T(t + R S v) R S, which needs S to be 1.
    const bool scaled = frame_.nodes[current_].scale[0] != 1 ||
                        frame_.nodes[current_].scale[1] != 1 ||
                        frame_.nodes[current_].scale[2] != 1;
    SceneNode& node = stepNode(!scaled);
    const double v[3] = {x, y, z};
    double turned[3];
    // On a node turned 90° about z, translate(1, 0, 0) adds (0, 1, 0).
    turn(node.rotation, v, turned);
    for (int i = 0; i < 3; ++i)
        node.translation[i] += turned[i];
}

void SceneGraph::rotate(double degrees, double x, double y, double z) {
    // T R S · R' = T (R R') S while S is the same on every axis. The axis is made unit
    // length, as glRotated makes it; a zero axis turns nothing.
    SceneNode& node = stepNode(!unevenScale_[current_]);
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0)) return;
    // Degrees times pi / 360 is half the angle in radians, as a quaternion needs. rotate(90, 0, 0,
    // 2) gives s = 0.7071 / 2 and q = (0, 0, 0.7071, 0.7071).
    const double half = degrees * M_PI / 360, s = std::sin(half) / length;
    const double q[4] = {x * s, y * s, z * s, std::cos(half)};
    double product[4];
    multiply(node.rotation, q, product);
    // Dividing by the norm keeps rounding errors from building up over many rotations; turn relies
    // on unit length.
    const double norm = std::sqrt(product[0] * product[0] + product[1] * product[1] +
                                  product[2] * product[2] + product[3] * product[3]);
    for (int i = 0; i < 4; ++i)
        node.rotation[i] = product[i] / norm;
}

void SceneGraph::scale(double x, double y, double z) {
    // T R S · S' = T R (S S'): always, S and S' being diagonal.
    SceneNode& node = stepNode(true);
    node.scale[0] *= x;
    node.scale[1] *= y;
    node.scale[2] *= z;
    // stepNode may have changed current_, so the flag is set after it. Signs count: scale(-1, 1,
    // 1) is uneven, and the next rotation opens a new step.
    unevenScale_[current_] = node.scale[0] != node.scale[1] || node.scale[1] != node.scale[2];
}

void SceneGraph::addShape(const SceneShape& shape) {
    // The colour is the one set at the moment of the call. A shape whose size or colour changes
    // between frames gets another mesh number, hence another label and its own node in the
    // timeline.
    const size_t mesh = catalogue_.meshOf(shape, DrawSettings::Get()->diffuse);
    const size_t index = addChild("shape " + std::to_string(mesh), shape.name());
    frame_.nodes[index].mesh = mesh;
}

void SceneGraph::sphere(double r) {
    SceneShape shape;
    shape.kind = SceneShape::Sphere;
    shape.size[0] = r;
    shape.divisions = divisions();
    addShape(shape);
}

void SceneGraph::box(double x, double y, double z) {
    SceneShape shape;
    shape.kind = SceneShape::Box;
    shape.size[0] = x, shape.size[1] = y, shape.size[2] = z;
    addShape(shape);
}

void SceneGraph::cylinder(double h, double r1, double r2) {
    SceneShape shape;
    shape.kind = SceneShape::Cylinder;
    shape.size[0] = h, shape.size[1] = r1, shape.size[2] = r2;
    shape.divisions = divisions();
    addShape(shape);
}

void SceneGraph::triangle(const double corners[9]) {
    SceneShape shape;
    shape.kind = SceneShape::Triangle;
    // The corners are part of the shape, so a triangle whose corners move is a new shape each
    // time.
    std::copy(corners, corners + 9, shape.size.begin());
    addShape(shape);
}

bool SceneTimeline::Sample::operator==(const Sample& other) const {
    // Compares bits, so 0 and -0 count as a change; this needs a Sample without padding.
    return std::memcmp(this, &other, sizeof *this) == 0;
}

void SceneTimeline::add(const SceneFrame& frame) {
    if (nodes_.empty()) {
        nodes_.emplace_back();
        nodes_[0].label = "root";
        childByKey_.emplace_back();
    }
    // frames_ is still this frame's index during the merge. Nodes that were drawn leave it with
    // frames_ + 1 flags, which is how the loop below tells the others.
    merge(frame, 0, 0);
    for (Node& node : nodes_)
        if (node.drawn.size() == frames_) { // not in this frame
            node.drawn.push_back(0);
            // A node with several samples must have one for each frame, so the last is repeated; a
            // single sample stands for all frames.
            if (node.samples.size() > 1) node.samples.push_back(node.samples.back());
        }
    ++frames_;
}

void SceneTimeline::record(Node& node, const SceneNode& drawnNode) {
    Sample s;
    for (int i = 0; i < 3; ++i) {
        s.translation[i] = float(drawnNode.translation[i]);
        s.scale[i] = float(drawnNode.scale[i]);
    }
    for (int i = 0; i < 4; ++i)
        s.rotation[i] = float(drawnNode.rotation[i]);
    node.drawn.resize(frames_, 0); // a node new in this frame was not drawn before
    node.drawn.push_back(1);
    if (node.samples.empty()) {
        node.samples.push_back(s);
    } else if (node.samples.size() == 1) {
        if (s == node.samples[0]) return;
        // A node constant over frames 0 to 4 that changes in frame 5 gets five copies of its first
        // sample, then the new one.
        node.samples.resize(frames_, node.samples[0]);
        node.samples.push_back(s);
    } else {
        node.samples.push_back(s);
    }
}

void SceneTimeline::merge(const SceneFrame& frame, size_t from, size_t into) {
    record(nodes_[into], frame.nodes[from]);
    std::unordered_map<std::string, int> ranks;
    size_t place = 0; // where in into's children the next new one goes: after the last found
    for (const size_t child : frame.nodes[from].children) {
        const SceneNode& drawnChild = frame.nodes[child];
        // Siblings with the same label are told apart by their order: the second "step" is
        // "step#1". If a frame leaves out the first, the second is matched to the first's node.
        const std::string key = drawnChild.label + "#" + std::to_string(ranks[drawnChild.label]++);
        size_t target;
        const auto found = childByKey_[into].find(key);
        if (found != childByKey_[into].end()) {
            target = found->second;
            const std::vector<size_t>& siblings = nodes_[into].children;
            // With a and c known and a, b, c drawn, finding a sets place to 1, so b goes in
            // between them.
            for (size_t i = 0; i < siblings.size(); ++i)
                if (siblings[i] == target) place = i + 1;
        } else {
            target = nodes_.size();
            nodes_.emplace_back();
            childByKey_.emplace_back();
            Node& added = nodes_.back();
            added.name = drawnChild.name;
            added.label = drawnChild.label;
            added.mesh = drawnChild.mesh;
            childByKey_[into].emplace(key, target);
            // Taken only after nodes_ has grown, which could have left an earlier reference
            // dangling; the recursion below may grow it again.
            std::vector<size_t>& siblings = nodes_[into].children;
            siblings.insert(siblings.begin() + long(place), target);
            ++place;
        }
        merge(frame, child, target);
    }
}

SceneTimeline::Sample SceneTimeline::sample(size_t node, size_t frame) const {
    // Frames without the node still give a sample, a neighbouring one; only the drawn flags tell
    // that it was absent. frame is not checked against the range.
    const std::vector<Sample>& samples = nodes_[node].samples;
    return samples.size() == 1 ? samples[0] : samples[frame];
}
