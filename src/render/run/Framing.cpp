#include "render/run/Framing.h"

#include "creature/CreatureView.h"
#include "render/mesh/Welder.h"
#include "render/options/RenderOptions.h"
#include "render/run/FramePose.h"
#include "render/run/FrameWriter.h"
#include "render/run/Signals.h"
#include "render/run/StandardOutput.h"
#include "render/run/Supervisor.h"
#include "render/scene/FrameCapture.h"
#include "render/scene/HeadlessScene.h"
#include "render/scene/OffscreenContext.h"
#include "viewing/ModelerView.h"
#include "viewing/OrbitCamera.h"

#include <FL/gl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
const double kMargin = 0.05;     // of the picture's smaller side, inside each edge
const int kCaptureSide = 16;     // pixels of the context the triangles are captured in
const int kPosesEachAtLeast = 3; // of the distinct poses, for each measuring process

double radians(double degrees) {
    return degrees * (3.14159265358979323846 / 180);
}

void applyCameraOption(const RenderOptions& options, OrbitCamera& camera) {
    if (!options.cameraGiven) return;
    camera.setElevation(float(radians(options.cameraElevation)));
    camera.setAzimuth(float(radians(options.cameraAzimuth)));
    camera.setDolly(float(options.cameraDolly));
    if (options.lookAtGiven)
        camera.setLookAt(
            Vector3(float(options.lookAt[0]), float(options.lookAt[1]), float(options.lookAt[2])));
}

// Looking straight up or down, the camera takes its turn about the view's axis from the
// rounding of the eye's position, which changes as the fit moves the eye: the picture would
// turn away from the one measured. Tilted by a hundredth of a degree or less, away from the
// side where the up vector flips, it takes the turn from its azimuth, as in the limit.
void keepOffThePole(OrbitCamera& camera) {
    const double kTilt = 1e-4; // radians: cos(elevation) at least this
    const double turn = 2 * 3.14159265358979323846;
    const double e = std::fmod(double(camera.getElevation()), turn);
    const double top = turn / 4, bottom = 3 * turn / 4;
    if (std::fabs(e - top) < kTilt)
        camera.setElevation(float(top - kTilt));
    else if (std::fabs(e - bottom) < kTilt)
        camera.setElevation(float(bottom + kTilt));
}

// Points in a plane of two of the view's axes: a sideways one (x or y) and the depth z.
struct Flat {
    double side, depth;
    bool operator<(const Flat& other) const {
        return side < other.side || (side == other.side && depth < other.depth);
    }
};

double turnOf(const Flat& o, const Flat& a, const Flat& b) {
    return (a.side - o.side) * (b.depth - o.depth) - (a.depth - o.depth) * (b.side - o.side);
}

// Leaves only the corners of the points' convex hull (Andrew's monotone chain): the only
// points that can be the first a view's edge meets, wherever the eye is.
void keepHull(std::vector<Flat>& points) {
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end(),
                             [](const Flat& a, const Flat& b) {
                                 return a.side == b.side && a.depth == b.depth;
                             }),
                 points.end());
    if (points.size() < 3) return;
    std::vector<Flat> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && turnOf(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turnOf(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    points.swap(hull);
}

// The points farthest out in eight directions of the plane (along the axes and the
// diagonals), of all the points it was shown: a polygon inside their hull. A point well
// inside it is not a corner of the hull, now or once more points come, and need not be kept
// for the hull's sort. "Well": by a margin far above the rounding of turnOf, so that the
// hull of the points kept is the hull of them all, to the bit.
class Octagon {
public:
    // Whether p is well inside the octagon of the points shown before it; then shows it.
    bool inside(const Flat& p) {
        // Inside a polygon of three edges or more (where the corners fall together, an edge
        // is left out: one point or a line has no inside).
        int edges = 0;
        bool within = count_ > 0;
        for (int i = 0; i < 8 && within; ++i) {
            const Flat& a = best_[i];
            const Flat& b = best_[(i + 1) % 8];
            if (a.side == b.side && a.depth == b.depth) continue;
            within = turnOf(a, b, p) > kMargin * scale_;
            ++edges;
        }
        within = within && edges >= 3;
        if (!within) within = insideHull(p);
        if (!within) show(p);
        return within;
    }
    // A hull of points shown before (counter-clockwise, as keepHull leaves it), which the
    // octagon lies in: frames differ little, and most points of a frame lie well inside the
    // hull of the frames before it.
    void setHull(const std::vector<Flat>& hull) { hull_ = hull; }

private:
    static constexpr double kMargin = 1e-9;
    // In the fan of triangles from the hull's first corner: the wedge by halving, then its
    // outer edge. Near a diagonal either wedge may be taken, and both answer alike.
    bool insideHull(const Flat& p) const {
        const size_t n = hull_.size();
        const double margin = kMargin * scale_;
        if (n < 3 || !(turnOf(hull_[0], hull_[1], p) > margin) ||
            !(turnOf(hull_[n - 1], hull_[0], p) > margin))
            return false;
        size_t low = 1, high = n - 1; // p is left of 0 -> low and not left of 0 -> high
        while (high - low > 1) {
            const size_t middle = low + (high - low) / 2;
            if (turnOf(hull_[0], hull_[middle], p) > 0)
                low = middle;
            else
                high = middle;
        }
        return turnOf(hull_[low], hull_[high], p) > margin;
    }
    std::vector<Flat> hull_;
    // Directions at 0, 45, ..., 315 degrees, counter-clockwise (side, depth): their farthest
    // points are the octagon's corners in that order.
    static double reach(int i, const Flat& p) {
        static const double d[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                       {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
        return d[i][0] * p.side + d[i][1] * p.depth;
    }
    void show(const Flat& p) {
        for (int i = 0; i < 8; ++i)
            if (count_ == 0 || reach(i, p) > reach(i, best_[i])) best_[i] = p;
        ++count_;
        const double width = best_[0].side - best_[4].side,
                     height = best_[2].depth - best_[6].depth;
        scale_ = std::max(width * width, height * height);
    }

    Flat best_[8] = {};
    long long count_ = 0;
    double scale_ = 0; // the square of the octagon's size, which turnOf's values scale with
};

// What the fit needs of a set of frames, in the view's axes: x to the right (s), y up (u),
// z forward (f), each a point's dot product with the axis. A point lies within the margins
// of an eye at E when |x - s·E| ≤ kx (z - f·E) and |y - u·E| ≤ ky (z - f·E): for each side
// only the largest of x - kx z (and so on) over all the points matters, exactly. To centre
// the creature in pixels across the other direction, where its nearer side looks bigger,
// the corners of the hulls of the points seen edge-on from below (x, z) and from the side
// (y, z) are kept. So frames combine by largest and smallest values and by joining corners,
// whichever process measured them.
struct Extent {
    double axes[3][3] = {};      // s, u, f in model space, from the view's matrix
    double kx = 0, ky = 0;       // tangents of the half angles of the picture within margins
    double nearPlane = 0;        // model units from the eye along the axis, where the view
    double farPlane = 0;         // clips
    double right = -HUGE_VAL;    // largest x - kx z
    double left = -HUGE_VAL;     // largest -x - kx z
    double top = -HUGE_VAL;      // largest y - ky z
    double bottom = -HUGE_VAL;   // largest -y - ky z
    double nearest = HUGE_VAL;   // smallest z
    double farthest = -HUGE_VAL; // largest z
    long long points = 0;
    std::vector<Flat> across, down; // (x, z) and (y, z): hull corners, or points to add

    void add(const float* p) {
        double c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = axes[i][0] * p[0] + axes[i][1] * p[1] + axes[i][2] * p[2];
        right = std::max(right, c[0] - kx * c[2]);
        left = std::max(left, -c[0] - kx * c[2]);
        top = std::max(top, c[1] - ky * c[2]);
        bottom = std::max(bottom, -c[1] - ky * c[2]);
        nearest = std::min(nearest, c[2]);
        farthest = std::max(farthest, c[2]);
        if (!acrossBound_.inside({c[0], c[2]})) across.push_back({c[0], c[2]});
        if (!downBound_.inside({c[1], c[2]})) down.push_back({c[1], c[2]});
        ++points;
    }
    void keepCorners() {
        keepHull(across);
        keepHull(down);
        acrossBound_.setHull(across);
        downBound_.setHull(down);
    }

    void add(const Extent& other) {
        right = std::max(right, other.right);
        left = std::max(left, other.left);
        top = std::max(top, other.top);
        bottom = std::max(bottom, other.bottom);
        nearest = std::min(nearest, other.nearest);
        farthest = std::max(farthest, other.farthest);
        points += other.points;
        across.insert(across.end(), other.across.begin(), other.across.end());
        down.insert(down.end(), other.down.begin(), other.down.end());
    }

    // One line of text that loses no bit ("%a"), and back.
    std::string line() const {
        std::string text = "extent";
        char number[40];
        auto put = [&](double value) {
            std::snprintf(number, sizeof number, " %a", value);
            text += number;
        };
        Extent copy = *this;
        for (const double* value : copy.fields())
            put(*value);
        text += " " + std::to_string(points);
        for (const std::vector<Flat>* corners : {&across, &down}) {
            text += " " + std::to_string(corners->size());
            for (const Flat& corner : *corners) {
                put(corner.side);
                put(corner.depth);
            }
        }
        return text + "\n";
    }
    bool read(const std::string& text) {
        if (text.rfind("extent ", 0) != 0) return false;
        const char* at = text.c_str() + 6;
        char* end = nullptr;
        auto number = [&](double& value) {
            value = std::strtod(at, &end);
            const bool read = end != at;
            at = end;
            return read;
        };
        auto count = [&](long long& value) {
            value = std::strtoll(at, &end, 10);
            const bool read = end != at && value >= 0;
            at = end;
            return read;
        };
        for (double* value : fields())
            if (!number(*value)) return false;
        if (!count(points)) return false;
        for (std::vector<Flat>* corners : {&across, &down}) {
            long long n = 0;
            if (!count(n)) return false;
            corners->resize(size_t(n));
            for (Flat& corner : *corners)
                if (!number(corner.side) || !number(corner.depth)) return false;
        }
        return true;
    }

private:
    Octagon acrossBound_, downBound_;

    std::vector<double*> fields() {
        std::vector<double*> all;
        for (auto& axis : axes)
            for (double& value : axis)
                all.push_back(&value);
        for (double* value :
             {&kx, &ky, &nearPlane, &farPlane, &right, &left, &top, &bottom, &nearest, &farthest})
            all.push_back(value);
        return all;
    }
};

// Across the direction the creature does not span, the eye's sideways place between
// `low` and `high` (where either side stays within the margin) at which its two sides lie
// equally far in the picture from the edges: the farthest any corner reaches to either
// side, as seen from the eye, falls as the eye moves towards that side.
double centred(const std::vector<Flat>& corners, double eyeDepth, double low, double high) {
    auto reach = [&](double eye, double sign) {
        double most = -HUGE_VAL;
        for (const Flat& corner : corners)
            most = std::max(most, sign * (corner.side - eye) / (corner.depth - eyeDepth));
        return most;
    };
    for (int i = 0; i < 200 && low < high; ++i) {
        const double middle = low + (high - low) / 2;
        if (middle <= low || middle >= high) break;
        if (reach(middle, 1) > reach(middle, -1))
            low = middle;
        else
            high = middle;
    }
    return low + (high - low) / 2;
}

namespace shapes {
const double kSmallest = 1e-6; // a curved shape smaller has no certain points
const double kMargin = 1e-4;   // of the coordinates' size: far above a float's rounding

// A shape placed in the extent's axes: c = a v + b for a point v of its own coordinates.
struct Placed {
    double a[3][3], b[3];

    void at(const double v[3], double c[3]) const {
        for (int i = 0; i < 3; ++i)
            c[i] = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2] + b[i];
    }
};

// What points reach: the largest and smallest values as Extent keeps them, the corners of
// their hulls, and the size of the coordinates.
struct Reach {
    double right = -HUGE_VAL, left = -HUGE_VAL, top = -HUGE_VAL, bottom = -HUGE_VAL;
    double nearest = HUGE_VAL, farthest = -HUGE_VAL, size = 1;
    std::vector<Flat> across, down;
};

// The largest w · v over the points v of the shape, in its own coordinates: a ball, the
// hull of a cylinder's two end circles, or the corners of a box or a triangle.
double reach(const FrameShape& shape, const double w[3]) {
    const double* z = shape.size;
    switch (shape.kind) {
    case FrameShape::Sphere:
        return std::fabs(z[0]) * std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    case FrameShape::Cylinder: {
        const double across = std::sqrt(w[0] * w[0] + w[1] * w[1]);
        return std::max(std::fabs(z[1]) * across, w[2] * z[0] + std::fabs(z[2]) * across);
    }
    case FrameShape::Box:
        return std::max(0.0, w[0] * z[0]) + std::max(0.0, w[1] * z[1]) + std::max(0.0, w[2] * z[2]);
    case FrameShape::Triangle:
        return std::max({w[0] * z[0] + w[1] * z[1] + w[2] * z[2],
                         w[0] * z[3] + w[1] * z[4] + w[2] * z[5],
                         w[0] * z[6] + w[1] * z[7] + w[2] * z[8]});
    }
    return HUGE_VAL;
}

// The largest value over the shape of f(c) = f · c, with c in the extent's axes.
double reach(const FrameShape& shape, const Placed& placed, const double f[3]) {
    double w[3];
    for (int j = 0; j < 3; ++j)
        w[j] = f[0] * placed.a[0][j] + f[1] * placed.a[1][j] + f[2] * placed.a[2][j];
    return f[0] * placed.b[0] + f[1] * placed.b[1] + f[2] * placed.b[2] + reach(shape, w);
}

// Points that lie within the hull of what the shape's recording gives for certain. GLU's
// spheres and discs are polygons of 8 sides or more (and as many stacks or loops), whose
// hulls hold the ball or the disc of 0.9 of their radius: for a sphere not too small to
// send triangles that cover something, points on the ball of 0.85 of its radius; for a
// cylinder, points on the circle of 0.85 of the radius of each end closed by a disc, and a
// cone's tip (where its side's triangles cover something); a box's corners (its triangles
// are a unit cube's, scaled by the matrix, and never cover nothing) and a triangle's that
// covers something.
void certainPoints(const FrameShape& shape, std::vector<std::array<double, 3>>& points) {
    const double kInside = 0.85, kDiagonal = 0.70710678118654752;
    const double* z = shape.size;
    auto circle = [&](double r, double at) {
        const double c = kInside * r, d = kDiagonal * c;
        for (const std::array<double, 2> p : {std::array<double, 2>{c, 0},
                                              {-c, 0},
                                              {0, c},
                                              {0, -c},
                                              {d, d},
                                              {d, -d},
                                              {-d, d},
                                              {-d, -d}})
            points.push_back({p[0], p[1], at});
    };
    switch (shape.kind) {
    case FrameShape::Sphere: {
        const double r = std::fabs(z[0]);
        if (r < kSmallest) break;
        circle(r, 0);
        const double c = kInside * r, d = c / std::sqrt(3.0);
        points.push_back({0, 0, c});
        points.push_back({0, 0, -c});
        for (int k = 0; k < 8; ++k)
            points.push_back({k & 1 ? d : -d, k & 2 ? d : -d, k & 4 ? d : -d});
        break;
    }
    case FrameShape::Cylinder: {
        const double h = z[0], r1 = z[1], r2 = z[2];
        if (r1 >= kSmallest) circle(r1, 0);
        if (r2 >= kSmallest) circle(r2, h);
        // A tip's triangles cover something unless the cone is some 10^5 times taller
        // than wide.
        if (r1 == 0 && std::fabs(r2) >= kSmallest && std::fabs(h) <= 1e4 * std::fabs(r2))
            points.push_back({0, 0, 0});
        if (r2 == 0 && std::fabs(r1) >= kSmallest && std::fabs(h) <= 1e4 * std::fabs(r1))
            points.push_back({0, 0, h});
        break;
    }
    case FrameShape::Box:
        for (int k = 0; k < 8; ++k)
            points.push_back({k & 1 ? z[0] : 0, k & 2 ? z[1] : 0, k & 4 ? z[2] : 0});
        break;
    case FrameShape::Triangle: {
        RecordedCorner corners[3] = {};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                corners[k].objectPosition[i] = float(z[3 * k + i]); // as glVertex3d has it
        if (!coversNothing(corners))
            for (int k = 0; k < 3; ++k)
                points.push_back({z[3 * k], z[3 * k + 1], z[3 * k + 2]});
        break;
    }
    }
}
} // namespace shapes

// Takes a frame's recorded corners straight into an extent, with no mesh built: the
// corners of the triangles that cover something, in model space, which are the mesh's
// vertices, each as many times as it was sent (which changes no largest or smallest value
// and no hull).
//
// A shape all of whose points lie well within what the frames give anyway adds nothing, and
// is left out of the recording: each shape's box, in the extent's axes, is held against the
// hulls and the largest and smallest values of the points that are recorded for certain
// (the earlier frames' corners, and points that lie within each shape's own corners: a
// sphere's centre, a cylinder's ends, a box's and a triangle's corners). A shape left out is
// well inside them, so what they reach out to is always another shape's, which is recorded;
// so the hulls and the values come out to the bit as from every shape.
class ExtentRecord : public CornerSink {
public:
    ExtentRecord(Extent& extent, const double camera[16]) : extent_(extent), camera_(camera) {}
    bool choosesShapes() const override { return true; }
    void leaveOut(const std::vector<FrameShape>& shapes, std::vector<char>& skip) override;
    // Takes the certain points of a pose's shapes, whichever process records it, as what
    // the whole sequence gives for certain (camera: as the recording fills it).
    void learn(const std::vector<FrameShape>& shapes);
    // Before each frame.
    void next() { again_ = false; }
    void start() override {
        // A frame recorded again forgets what its first pass gave.
        if (again_)
            extent_ = before_;
        else
            before_ = extent_;
        again_ = true;
        hasLast_ = false;
        toModel_.reset(new EyeToModel(camera_));
    }
    // A strip sends each corner in three triangles in a row: a corner of the triangle added
    // just before is left out, as the same point again.
    void add(const RecordedCorner* corners, size_t triangles) override {
        for (size_t t = 0; t < triangles; ++t) {
            const RecordedCorner* triangle = corners + 3 * t;
            if (coversNothing(triangle)) continue;
            for (int k = 0; k < 3; ++k) {
                const float* eye = triangle[k].eyePosition;
                if (before(eye)) continue;
                float p[3];
                toModel_->position(eye, p);
                extent_.add(p);
            }
            for (int k = 0; k < 3; ++k)
                std::memcpy(last_[k], triangle[k].eyePosition, sizeof last_[k]);
            hasLast_ = true;
        }
    }

private:
    bool before(const float* eye) const {
        if (!hasLast_) return false;
        for (const auto& corner : last_)
            if (std::memcmp(corner, eye, sizeof corner) == 0) return true;
        return false;
    }

    bool place(const std::vector<FrameShape>& list, std::vector<shapes::Placed>& placed) const;
    void gather(const std::vector<FrameShape>& list, const std::vector<shapes::Placed>& placed,
                shapes::Reach& reach) const;

    shapes::Reach known_;   // the certain points of the poses learnt
    float last_[3][3] = {}; // the eye positions of the triangle added last
    bool hasLast_ = false;
    Extent& extent_;
    Extent before_;
    bool again_ = false;
    const double* camera_;
    std::unique_ptr<EyeToModel> toModel_;
};

bool ExtentRecord::place(const std::vector<FrameShape>& list,
                         std::vector<shapes::Placed>& placed) const {
    const EyeToModel toModel(camera_);
    const Extent& e = extent_;
    placed.resize(list.size());
    double toAxes[3][3]; // axes times the way back
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            toAxes[i][j] = e.axes[i][0] * toModel.inverse[0][j] +
                           e.axes[i][1] * toModel.inverse[1][j] +
                           e.axes[i][2] * toModel.inverse[2][j];
    for (size_t s = 0; s < list.size(); ++s) {
        const float* m = list[s].modelview;
        if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return false; // not a plain move
        shapes::Placed& p = placed[s];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                p.a[i][j] = toAxes[i][0] * m[4 * j] + toAxes[i][1] * m[4 * j + 1] +
                            toAxes[i][2] * m[4 * j + 2];
            p.b[i] = 0;
            for (int k = 0; k < 3; ++k)
                p.b[i] += toAxes[i][k] * (double(m[12 + k]) - toModel.t[k]);
        }
    }
    return true;
}

void ExtentRecord::gather(const std::vector<FrameShape>& list,
                          const std::vector<shapes::Placed>& placed, shapes::Reach& r) const {
    const Extent& e = extent_;
    std::vector<std::array<double, 3>> own;
    // Only the points outside what the hulls hold so far go to their sort. (These hulls only
    // say what to leave out, and one that missed a corner would leave out less.)
    keepHull(r.across);
    keepHull(r.down);
    Octagon acrossBound, downBound;
    acrossBound.setHull(r.across);
    downBound.setHull(r.down);
    for (size_t s = 0; s < list.size(); ++s) {
        own.clear();
        shapes::certainPoints(list[s], own);
        for (const std::array<double, 3>& v : own) {
            double c[3];
            placed[s].at(v.data(), c);
            const double x = c[0], y = c[1], z = c[2];
            r.right = std::max(r.right, x - e.kx * z);
            r.left = std::max(r.left, -x - e.kx * z);
            r.top = std::max(r.top, y - e.ky * z);
            r.bottom = std::max(r.bottom, -y - e.ky * z);
            r.nearest = std::min(r.nearest, z);
            r.farthest = std::max(r.farthest, z);
            if (!acrossBound.inside({x, z})) r.across.push_back({x, z});
            if (!downBound.inside({y, z})) r.down.push_back({y, z});
        }
        // The coordinates' size, which a float's rounding scales with.
        for (int i = 0; i < 3; ++i) {
            double f[3] = {0, 0, 0};
            f[i] = 1;
            r.size = std::max(r.size, shapes::reach(list[s], placed[s], f));
            f[i] = -1;
            r.size = std::max(r.size, shapes::reach(list[s], placed[s], f));
        }
    }
    keepHull(r.across);
    keepHull(r.down);
}

void ExtentRecord::learn(const std::vector<FrameShape>& list) {
    std::vector<shapes::Placed> placed;
    if (place(list, placed)) gather(list, placed, known_);
}

void ExtentRecord::leaveOut(const std::vector<FrameShape>& list, std::vector<char>& skip) {
    const Extent& e = extent_;
    std::vector<shapes::Placed> placed;
    if (!place(list, placed)) return;
    // What the certain points reach, with the earlier frames' and the other poses' certain
    // points.
    shapes::Reach r = known_;
    r.right = std::max(r.right, e.right);
    r.left = std::max(r.left, e.left);
    r.top = std::max(r.top, e.top);
    r.bottom = std::max(r.bottom, e.bottom);
    r.nearest = std::min(r.nearest, e.nearest);
    r.farthest = std::max(r.farthest, e.farthest);
    r.across.insert(r.across.end(), e.across.begin(), e.across.end());
    r.down.insert(r.down.end(), e.down.begin(), e.down.end());
    gather(list, placed, r);
    double size = r.size;
    for (const std::vector<Flat>* flats : {&r.across, &r.down})
        for (const Flat& f : *flats)
            size = std::max({size, std::fabs(f.side), std::fabs(f.depth)});
    const double m = shapes::kMargin * size;
    const double right = r.right, left = r.left, top = r.top, bottom = r.bottom;
    const double nearest = r.nearest, farthest = r.farthest;
    const std::vector<Flat>& across = r.across;
    const std::vector<Flat>& down = r.down;

    // Each test: f · c + g < 0 for every point c of a shape left out.
    struct Test {
        double f[3], g;
    };
    std::vector<Test> tests = {
        {{1, 0, -e.kx}, -right + m * (1 + e.kx)},
        {{-1, 0, -e.kx}, -left + m * (1 + e.kx)},
        {{0, 1, -e.ky}, -top + m * (1 + e.ky)},
        {{0, -1, -e.ky}, -bottom + m * (1 + e.ky)},
        {{0, 0, -1}, nearest + m},
        {{0, 0, 1}, -farthest + m},
    };
    // Within a hull, farther than m from each edge: turnOf(a, b, q) > m |b - a|.
    for (int plane = 0; plane < 2; ++plane) {
        const std::vector<Flat>& hull = plane == 0 ? across : down;
        if (hull.size() < 3) return; // no inside
        for (size_t i = 0; i < hull.size(); ++i) {
            const Flat& a = hull[i];
            const Flat& b = hull[(i + 1) % hull.size()];
            const double ds = b.side - a.side, dd = b.depth - a.depth;
            Test t = {{0, 0, -ds}, ds * a.depth - dd * a.side + m * std::hypot(ds, dd)};
            t.f[plane] = dd;
            tests.push_back(t);
        }
    }
    for (size_t s = 0; s < list.size(); ++s) {
        bool within = true;
        for (size_t t = 0; t < tests.size() && within; ++t)
            within = shapes::reach(list[s], placed[s], tests[t].f) + tests[t].g < 0;
        skip[s] = within;
    }
}

// In the current context: measures frames[w], frames[w + workers], ... and writes the
// extent's line to `results`. A stop ends it between two poses.
int measureFrames(HeadlessScene& scene, const RenderOptions& options,
                  const std::vector<int>& frames, size_t w, size_t workers, int results) {
    // The view's own matrices for the picture: the axes from the viewing transformation,
    // the angles and the depth range from the projection.
    Extent extent;
    prepareFrame(*scene.view().camera, options.width, options.height, false);
    double view[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, view);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const double rowSign[3] = {1, 1, -1}; // the matrix's third row is -f
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            extent.axes[i][j] = rowSign[i] * view[j * 4 + i];
    const double margin = kMargin * std::min(options.width, options.height);
    extent.kx = (1 - 2 * margin / options.width) / projection[0];
    extent.ky = (1 - 2 * margin / options.height) / projection[5];
    extent.nearPlane = projection[14] / (projection[10] - 1);
    extent.farPlane = projection[14] / (projection[10] + 1);

    // One recording's program and buffers for all the frames, whose corners go straight
    // into the extent; buffers of a quarter of the mesh capture's room, since most shapes
    // are left out.
    FrameCapture capture(FrameCapture::kChunkTriangles / 4);
    double camera[16];
    ExtentRecord record(extent, camera);
    // Every pose's certain points first, from passes that draw nothing: each of this
    // process's poses leaves out what lies well within the whole sequence's.
    std::vector<FrameShape> shapes;
    for (const int frame : frames) {
        if (stopSignal()) return kChildStopped;
        poseFrame(scene, options, frame);
        scene.listShapes(kCaptureSide, kCaptureSide, capture, shapes, camera);
        record.learn(shapes);
    }
    for (size_t i = w; i < frames.size(); i += workers) {
        if (stopSignal()) return kChildStopped;
        poseFrame(scene, options, frames[i]); // recorded through a camera of its own
        record.next();
        if (!scene.recordTriangles(kCaptureSide, kCaptureSide, capture, record, camera))
            return kChildFailed;
        extent.keepCorners();
    }
    const std::string line = extent.line();
    return writeToDescriptor(results, line.data(), line.size()) ? kChildDone : kChildFailed;
}

// A measuring child: its end is told before its context's teardown, which may block.
int measureInContext(HeadlessScene& scene, const RenderOptions& options,
                     const std::vector<int>& frames, size_t w, size_t workers, ChildSide& side) {
    // Nothing to keep half-done: a stop ends it at once.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    // It rasterises nothing (the recording turns the rasteriser off), so the software
    // driver's drawing threads would only be started and stopped: it is asked for none,
    // which the measuring processes, one beside another, start and end sooner without.
    setenv("LP_NUM_THREADS", "0", 1);
    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(kCaptureSide, kCaptureSide);
    const int status =
        gl ? measureFrames(scene, options, frames, w, workers, side.results()) : kChildFailed;
    side.finish(status);
    return status;
}

// The camera the fit starts from: the pose's with --camera set over it, off the poles.
void cameraBeforeFit(HeadlessScene& scene, const RenderOptions& options) {
    OrbitCamera& camera = *scene.view().camera;
    applyCameraOption(options, camera);
    if (options.fit) keepOffThePole(camera);
}

// Moves the camera so that the creature fills the picture, from the whole sequence's
// extent; false after a line on stderr.
bool placeCamera(HeadlessScene& scene, const RenderOptions& options, const Extent& e) {
    OrbitCamera& camera = *scene.view().camera;
    if (e.points == 0) {
        std::fprintf(stderr, "Error: --fit: the frames draw nothing to fit the camera to\n");
        return false;
    }
    // The eye's coordinates along the axes: as far forward as the tighter of the two
    // directions allows, which the creature then spans, between its two sides there; and
    // centred in the picture across the other one.
    const double acrossDepth = -(e.right + e.left) / (2 * e.kx);
    const double downDepth = -(e.top + e.bottom) / (2 * e.ky);
    const double z = std::min(acrossDepth, downDepth);
    double x = (e.right - e.left) / 2;
    double y = (e.top - e.bottom) / 2;
    if (acrossDepth > downDepth)
        x = centred(e.across, z, e.right + e.kx * z, -e.left - e.kx * z);
    else
        y = centred(e.down, z, e.top + e.ky * z, -e.bottom - e.ky * z);
    if (e.nearest - z < e.nearPlane || e.farthest - z > e.farPlane) {
        std::fprintf(stderr,
                     "Error: --fit: at %d x %d pixels the creature would reach from %.1f to %.1f "
                     "model units from the eye, beyond the view's depth range of %.4g to %.4g\n",
                     options.width, options.height, e.nearest - z, e.farthest - z, e.nearPlane,
                     e.farPlane);
        return false;
    }
    const double depth = (e.nearest + e.farthest) / 2 - z;
    double lookAt[3];
    for (int j = 0; j < 3; ++j)
        lookAt[j] = x * e.axes[0][j] + y * e.axes[1][j] + (z + depth) * e.axes[2][j];
    // The dolly keeps its sign: a positive one looks the other way along the same line.
    camera.setDolly(float(camera.getDolly() > 0 ? depth : -depth));
    camera.setLookAt(Vector3(float(lookAt[0]), float(lookAt[1]), float(lookAt[2])));
    return true;
}

// Runs the measuring children and combines what they find; false after a line on stderr
// (none when stopped).
bool measure(HeadlessScene& scene, const RenderOptions& options, Extent& total) {
    const FitPoses plan = posesToFit(scene, options, options.jobs);
    const std::vector<int>& frames = plan.poses;
    const int workers = plan.shares;

    std::vector<std::string> sent(static_cast<size_t>(workers));
    bool reported = false;
    Supervisor::Events events;
    events.results = [&](size_t child, const char* bytes, size_t size) {
        sent[child].append(bytes, size);
    };
    events.error = [&](const std::string& line) {
        reported = true;
        std::fprintf(stderr, "%s\n", line.c_str());
    };
    events.notice = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    int extents = 0;
    events.ended = [&](size_t child, const ChildEnd& end) {
        Extent part;
        if (end.finished && end.status == kChildDone && part.read(sent[child])) {
            if (extents++ == 0)
                total = part;
            else
                total.add(part);
        } else if (end.signal && !end.killed && !reported && !stopSignal()) {
            reported = true;
            std::fprintf(stderr, "Error: a process fitting the camera ended by signal %d\n",
                         end.signal);
        }
    };
    Supervisor children(events);
    for (int w = 0; w < workers; ++w)
        if (!children.start(
                [&](ChildSide& side) {
                    return measureInContext(scene, options, frames, size_t(w), size_t(workers),
                                            side);
                },
                {}, "a process to fit the camera")) {
            reported = true;
            children.stopAll();
            break;
        }
    children.run();
    if (stopSignal()) return false;
    if (!reported && extents < workers) {
        std::fprintf(stderr, "%s\n", kFitWithoutResult);
        reported = true;
    }
    return !reported;
}
} // namespace

const char* const kFitWithoutResult =
    "Error: the processes fitting the camera ended without a result";

FitPoses posesToFit(HeadlessScene& scene, const RenderOptions& options, int workers) {
    cameraBeforeFit(scene, options);
    FitPoses plan;
    // Frames of the same controls send the same triangles: each is measured once.
    std::vector<int> all(size_t(options.frameCount()));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    const std::vector<size_t> first = firstOfEachPose(scene, options, all, false);
    for (size_t i = 0; i < all.size(); ++i)
        if (first[i] == i) plan.poses.push_back(all[i]);
    // A process costs its start, its context and a first pose that readies the recording,
    // together about as much as ten more poses: each process measures three at least.
    plan.shares =
        std::max(1, std::min({options.jobs, workers, int(plan.poses.size()) / kPosesEachAtLeast}));
    return plan;
}

int measureShare(HeadlessScene& scene, const RenderOptions& options, const FitPoses& plan,
                 size_t share, int results) {
    return measureFrames(scene, options, plan.poses, share, size_t(plan.shares), results);
}

bool fitCamera(HeadlessScene& scene, const RenderOptions& options,
               const std::vector<std::string>& lines) {
    Extent total;
    for (size_t i = 0; i < lines.size(); ++i) {
        Extent part;
        if (!part.read(lines[i])) {
            std::fprintf(stderr, "%s\n", kFitWithoutResult);
            return false;
        }
        if (i == 0)
            total = part;
        else
            total.add(part);
    }
    return placeCamera(scene, options, total);
}

bool setUpCamera(HeadlessScene& scene, const RenderOptions& options) {
    if (!options.fit) {
        cameraBeforeFit(scene, options);
        return true;
    }
    Extent e;
    return measure(scene, options, e) && placeCamera(scene, options, e);
}
