/*
 * Checks what the shape functions hand to OpenGL, by drawing in feedback mode and reading back the
 * transformed polygons and lines. The fixture sets a simple view, capture() runs a drawing and
 * parses the feedback buffer, and toModel() undoes that view so that tests can compare in model
 * units. The tests then look at triangle counts, positions, winding, normals, matrix state and
 * shading. Detail level, shade mode and the open ray file are settings shared with the shape
 * functions; while a ray file is open, the shapes write records and draw nothing.
 */
#include "drawing/Shapes.h"

#include "drawing/DrawSettings.h"
#include "drawing/RayFile.h"
#include "support/FileContents.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

#include <FL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace {
using Vertex = std::array<double, 3>; // in model coordinates of the test's unit frame

// What GL produced for a drawing, read back in feedback mode: every polygon (GL hands them
// over as triangles) and every outline segment, vertices in model coordinates.
struct Feedback {
    // Kept in drawing order, with each polygon's vertices in the order GL reports them, so winding
    // can be checked.
    std::vector<std::vector<Vertex>> polygons;
    // Only counted; the end points of the segments are skipped.
    int lines = 0;
};

const int kSize = 64;      // the context's width and height
const double kScale = 0.2; // the model frame: 5 model units to the edge of the view

// Window coordinates back to the model frame that the fixture sets up: viewport kSize
// square, identity projection, modelview S(kScale).
Vertex toModel(const GLfloat* w) {
    return {(w[0] / (kSize / 2.0) - 1) / kScale, (w[1] / (kSize / 2.0) - 1) / kScale,
            (2 * w[2] - 1) / kScale};
}

Feedback capture(const std::function<void()>& draw) {
    // A triangle takes 11 values: token, count and three vertices of three coordinates. The finest
    // cylinder, 6080 triangles, needs 66880 of the two million available.
    std::vector<GLfloat> buffer(1 << 21);
    // The buffer must be given before feedback mode is entered; GL refuses to change it
    // afterwards.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of values written, or a negative number if they did
    // not fit. In that case the loop below does not run and the result stays empty.
    const GLint used = glRenderMode(GL_RENDER);
    Feedback result;
    EXPECT_GE(used, 0) << "feedback buffer too small";
    // The buffer is a stream of records with different lengths, so each branch must advance i past
    // exactly its own values or the next token is misread.
    for (GLint i = 0; i < used;) {
        const GLint token = GLint(buffer[i++]);
        if (token == GL_POLYGON_TOKEN) {
            const int n = int(buffer[i++]);
            std::vector<Vertex> polygon;
            for (int k = 0; k < n; ++k, i += 3)
                polygon.push_back(toModel(&buffer[i]));
            result.polygons.push_back(polygon);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            // The reset token marks a segment at which the stipple pattern restarts; it carries
            // the same two vertices as a plain line and counts alike.
            ++result.lines;
            i += 6;
        } else if (token == GL_POINT_TOKEN || token == GL_PASS_THROUGH_TOKEN) {
            i += token == GL_POINT_TOKEN ? 3 : 1;
        } else {
            // The length of an unknown record is not known, so there is no way to find the next
            // token and parsing stops.
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return result;
}

// The signed area of a polygon seen from +z: positive when it runs counter-clockwise.
double areaFromAbove(const std::vector<Vertex>& p) {
    double area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vertex& a = p[i];
        const Vertex& b = p[(i + 1) % p.size()];
        // Shoelace sum over x and y: for (0,0), (1,0), (0,1) the terms are 0, 1 and 0, which gives
        // an area of 0.5. Reversing the order gives -0.5.
        area += a[0] * b[1] - b[0] * a[1];
    }
    return area / 2;
}

// toModel() is the inverse of the view set up here, so a change to the viewport, projection or
// scale must be made in both places.
class Shapes : public ::testing::Test {
protected:
    void SetUp() override {
        glViewport(0, 0, kSize, kSize);
        // With culling on, facets turned away from the viewer would never reach the feedback
        // buffer and the counts would fall short.
        glDisable(GL_CULL_FACE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScaled(kScale, kScale, kScale);
    }
    GlContext gl{kSize, kSize};
};

// The tolerance absorbs the float rounding of the trip through window coordinates.
bool flatAt(const std::vector<Vertex>& polygon, double z) {
    for (const Vertex& v : polygon)
        if (std::fabs(v[2] - z) > 1e-3) return false;
    return true;
}

double radiusOf(const Vertex& v) {
    return std::hypot(v[0], v[1]);
}

// Cross product of the two edges from the first vertex. For (0,0,0), (1,0,0), (0,1,0) it is
// (0,0,1): it points to the side from which the triangle runs counter-clockwise, and its length is
// twice the area.
Vertex normalOf(const std::vector<Vertex>& p) {
    const Vertex a{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const Vertex b{p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// GL keeps the last normal it was sent after the drawing ends, so this reads what the shape
// passed.
std::array<double, 3> currentNormal() {
    std::array<double, 3> n{};
    glGetDoublev(GL_CURRENT_NORMAL, n.data());
    return n;
}
} // namespace

TEST_F(Shapes, CurvedShapesFollowTheDetailLevel) {
    struct Case {
        DetailLevel level;
        int n;
    };
    for (const Case& c : {Case{High, 32}, Case{Medium, 20}, Case{Low, 12}, Case{Poor, 8}}) {
        SCOPED_TRACE(testing::Message() << "divisions " << c.n);
        setDetailLevel(c.level);
        EXPECT_EQ(divisions(), c.n);

        // n slices of n stacks, each quad two triangles; the stacks end on n + 1 rings.
        const Feedback sphere = capture([] { shapeSphere(1); });
        EXPECT_EQ(sphere.polygons.size(), size_t(2 * c.n * c.n));
        // Heights are rounded to 1/10000 unit so that vertices of one ring collapse to one entry.
        // Even at 32 divisions the closest rings, those at a pole, are about 48 such steps apart
        // and stay separate.
        std::set<long> rings;
        for (const auto& polygon : sphere.polygons)
            for (const Vertex& v : polygon)
                rings.insert(std::lround(v[2] * 1e4));
        EXPECT_EQ(rings.size(), size_t(c.n + 1));

        // The side as n by n, and each cap disk as n slices of n loops (the innermost loop
        // a fan of n triangles).
        const Feedback cylinder = capture([] { shapeCylinder(2, 1, 1); });
        // A cap has n * (2 * (n - 1) + 1) = n * (2n - 1) triangles. For n = 8 that makes 128 for
        // the side and 2 * 120 for the caps, 368 in all.
        EXPECT_EQ(cylinder.polygons.size(), size_t(2 * c.n * c.n + 2 * c.n * (2 * c.n - 1)));
    }
}

TEST_F(Shapes, DetailLevelsOutOfRangeCountAsTheNearestLevel) {
    struct Case {
        int level, n;
    };
    for (const Case& c : {Case{-1, 32}, Case{INT_MIN, 32}, Case{4, 8}, Case{INT_MAX, 8}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        // Written straight into the settings, past setDetailLevel, so the limiting has to happen
        // where the level is read.
        DrawSettings::Get()->detailLevel = DetailLevel(c.level);
        EXPECT_EQ(divisions(), c.n);
        EXPECT_EQ(capture([] { shapeSphere(1); }).polygons.size(), size_t(2 * c.n * c.n));
    }
}

TEST_F(Shapes, CylinderHasCapsOnlyAtPositiveRadii) {
    setDetailLevel(Poor);
    // 120 triangles for one cap at eight divisions.
    const size_t capTriangles = 8 * (2 * 8 - 1);
    struct Case {
        double h, r1, r2;
        bool bottom, top;
    };
    const Case cases[] = {
        {2, 1, 0, true, false}, // a cone pointing to +z
        {2, 0, 1, false, true}, {2, 0, 0, false, false},
        {2, 1, 1, true, true},  {3, 0.5, -1, true, false}, // a negative radius is no radius
        {-2, 1, 1, true, true}, // upside down: the top cap follows to z = -2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Cyl(" << c.h << ", " << c.r1 << ", " << c.r2 << ")");
        const Feedback shape = capture([&] { shapeCylinder(c.h, c.r1, c.r2); });
        size_t bottom = 0, top = 0;
        double bottomRadius = 0, topRadius = 0;
        for (const auto& polygon : shape.polygons) {
            // Seen from +z a cap facing +z runs counter-clockwise, one facing -z clockwise.
            if (flatAt(polygon, 0)) {
                ++bottom;
                EXPECT_LT(areaFromAbove(polygon), 0);
                for (const Vertex& v : polygon)
                    bottomRadius = std::fmax(bottomRadius, radiusOf(v));
            } else if (flatAt(polygon, c.h)) {
                ++top;
                EXPECT_GT(areaFromAbove(polygon), 0);
                for (const Vertex& v : polygon)
                    topRadius = std::fmax(topRadius, radiusOf(v));
            }
        }
        EXPECT_EQ(bottom, c.bottom ? capTriangles : 0);
        EXPECT_EQ(top, c.top ? capTriangles : 0);
        // Where no cap was found the radius is still its initial 0, which is also what is expected
        // then.
        EXPECT_NEAR(bottomRadius, c.bottom ? c.r1 : 0, 1e-3);
        EXPECT_NEAR(topRadius, c.top ? c.r2 : 0, 1e-3);
        // GLU refuses to draw a side with a negative height or radius; the caps stand alone.
        const bool side = c.h >= 0 && c.r1 >= 0 && c.r2 >= 0;
        // The upright cone (2, 1, 0) gives 128 + 120 = 248 polygons; height -2 gives the two caps
        // alone, 240; (3, 0.5, -1) gives one cap, 120.
        EXPECT_EQ(shape.polygons.size(), (side ? 2 * 8 * 8 : 0) + bottom + top);
    }
}

TEST_F(Shapes, BoxSpansFromTheOriginToItsCornerWoundOutwards) {
    // Three different edge lengths, so that swapped axes would show in the extents.
    const Feedback box = capture([] { shapeBox(2, 1, 1.5); });
    ASSERT_EQ(box.polygons.size(), 12u); // six quads
    Vertex low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
    for (const auto& polygon : box.polygons) {
        // The mean of the three corners; dividing by 3 relies on GL reporting triangles.
        Vertex centroid{0, 0, 0};
        for (const Vertex& v : polygon)
            for (int i = 0; i < 3; ++i) {
                low[i] = std::fmin(low[i], v[i]);
                high[i] = std::fmax(high[i], v[i]);
                centroid[i] += v[i] / 3;
            }
        // Counter-clockwise seen from outside: the winding's normal points away from the middle.
        const Vertex n = normalOf(polygon);
        // The box's middle is (1, 0.5, 0.75). The dot product of the facet's normal with the
        // direction from there to its centroid is positive when the facet faces outwards.
        const double outwards =
            n[0] * (centroid[0] - 1) + n[1] * (centroid[1] - 0.5) + n[2] * (centroid[2] - 0.75);
        EXPECT_GT(outwards, 0);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(low[i], 0, 1e-3) << "axis " << i;
        EXPECT_NEAR(high[i], (Vertex{2, 1, 1.5})[i], 1e-3) << "axis " << i;
    }
}

TEST_F(Shapes, TriangleSendsItsUnnormalisedNormalAndFacesItsWinding) {
    struct Case {
        std::array<double, 9> corners;
        std::array<double, 3> normal;
        bool counterClockwiseFromAbove;
    };
    // In the third case the edges from the first corner are (2,0,0) and (0,3,0), and their cross
    // product is (0,0,6): the length is passed on as it is.
    const Case cases[] = {
        {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1}, true},
        {{0, 0, 0, 0, 1, 0, 1, 0, 0}, {0, 0, -1}, false},
        {{1, 1, 0, 3, 1, 0, 1, 4, 0}, {0, 0, 6}, true}, // not normalised
        {{0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0}, true}, // collinear
        {{0, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0}, true}, // edge-on from above
    };
    glEnable(GL_CULL_FACE); // back faces are culled: only a front face reaches the feedback
    glCullFace(GL_BACK);
    for (const Case& c : cases) {
        const auto& p = c.corners;
        SCOPED_TRACE(testing::Message()
                     << "normal " << c.normal[0] << " " << c.normal[1] << " " << c.normal[2]);
        const Feedback drawn =
            capture([&] { shapeTriangle(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]); });
        // Exact comparison works because these small whole numbers survive the conversion to float
        // and back unchanged.
        EXPECT_EQ(currentNormal(), c.normal);
        // With a z component of 0 the triangle has no area in this view, so whether GL reports it
        // is left open and only its normal is checked.
        if (c.normal[2] != 0) {
            ASSERT_EQ(drawn.polygons.size(), c.counterClockwiseFromAbove ? 1u : 0u);
            if (!drawn.polygons.empty()) {
                const auto& v = drawn.polygons[0];
                EXPECT_NEAR(v[0][0], p[0], 1e-3); // corners in the order given
                EXPECT_NEAR(v[1][0], p[3], 1e-3);
                EXPECT_NEAR(v[2][1], p[7], 1e-3);
            }
        }
    }
}

TEST_F(Shapes, ShapesKeepTheMatricesAndTheMatrixMode) {
    TempDir folder;
    const std::function<void()> shapes[] = {
        [] { shapeSphere(1); },
        [] { shapeBox(2, 1, 1); },
        [] { shapeCylinder(2, 1, 0.5); },
        [] { shapeCylinder(2, 0, 1); },
        [] { shapeTriangle(0, 0, 0, 1, 0, 0, 0, 1, 0); },
    };
    // The second pass repeats everything with a ray file open, as the export path must leave the
    // matrices alone too.
    for (bool exporting : {false, true}) {
        if (exporting) {
            ASSERT_TRUE(beginRayFile(folder.path("shapes.ray").c_str()));
        }
        for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION}) {
            for (size_t i = 0; i < std::size(shapes); ++i) {
                SCOPED_TRACE(testing::Message() << "shape " << i << (exporting ? ", exporting" : "")
                                                << (mode == GL_PROJECTION ? ", projection" : ""));
                // Both matrices are set to distinct values other than the identity, so a shape
                // that changed or reset either one would show. The mode under test comes last
                // because building them switches it.
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glOrtho(-2, 3, -4, 5, -6, 7);
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                glTranslated(0.1, 0.2, 0.3);
                glRotated(30, 1, 1, 0);
                glMatrixMode(mode);
                const std::vector<double> modelview = currentMatrix(GL_MODELVIEW_MATRIX);
                const std::vector<double> projection = currentMatrix(GL_PROJECTION_MATRIX);

                shapes[i]();

                GLint after = 0, depth = 0;
                glGetIntegerv(GL_MATRIX_MODE, &after);
                EXPECT_EQ(GLenum(after), mode);
                // Compared exactly: saving and restoring a matrix gives back the same bits, while
                // undoing a scale by its inverse could leave rounding errors.
                EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX), modelview);
                EXPECT_EQ(currentMatrix(GL_PROJECTION_MATRIX), projection);
                glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
                // Depth 1 means that just the base matrix is left; a push without its pop would
                // show as 2.
                EXPECT_EQ(depth, 1);
                glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
                EXPECT_EQ(depth, 1);
                // Also catches stack overflow or underflow that happened to leave the depth right.
                EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            }
        }
        if (exporting) endRayFile();
    }
}

TEST_F(Shapes, ShapesPlaceThemselvesWithTheModelviewInEitherMode) {
    // A frame in which scaling the projection instead of the modelview would show.
    glMatrixMode(GL_PROJECTION);
    // With the fixture's identity projection and uniform scale, a shape's own scale gives the same
    // picture from either matrix. These two rotations and the unequal box sides break that.
    // toModel() no longer yields model coordinates here, which does not matter, as the two
    // captures are only compared with each other.
    glRotated(40, 0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glRotated(70, 1, 0, 0);
    for (const std::function<void()>& shape :
         {std::function<void()>([] { shapeBox(2, 1, 0.5); }),
          std::function<void()>([] { shapeCylinder(2, 0, 1); })}) {
        glMatrixMode(GL_MODELVIEW);
        const Feedback inModelview = capture(shape);
        // The caller's matrix mode is now the projection, and the shape must still put its own
        // transform on the modelview.
        glMatrixMode(GL_PROJECTION);
        const Feedback inProjection = capture(shape);
        glMatrixMode(GL_MODELVIEW);
        ASSERT_EQ(inProjection.polygons.size(), inModelview.polygons.size());
        for (size_t i = 0; i < inModelview.polygons.size(); ++i)
            for (size_t k = 0; k < inModelview.polygons[i].size(); ++k)
                for (int j = 0; j < 3; ++j)
                    EXPECT_FLOAT_EQ(inProjection.polygons[i][k][j], inModelview.polygons[i][k][j]);
    }
}

TEST_F(Shapes, ShadeModeDecidesFillAndShading) {
    setDetailLevel(Poor);
    struct Case {
        ShadeMode mode;
        GLint polygonMode, shadeModel;
    };
    for (const Case& c : {Case{Smooth, GL_FILL, GL_SMOOTH}, Case{Flat, GL_FILL, GL_FLAT},
                          Case{Wireframe, GL_LINE, GL_FLAT}}) {
        SCOPED_TRACE(testing::Message() << "shade mode " << c.mode);
        setShadeMode(c.mode);
        const Feedback sphere = capture([] { shapeSphere(1); });
        // GL_POLYGON_MODE returns two values, for front and back faces, hence the array of two.
        GLint polygonMode[2] = {0, 0}, shadeModel = 0;
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
        EXPECT_EQ(polygonMode[0], c.polygonMode);
        EXPECT_EQ(polygonMode[1], c.polygonMode);
        EXPECT_EQ(shadeModel, c.shadeModel);
        if (c.mode == Wireframe) {
            // The outlines of the filled facets: four edges round each of the n n quads. A
            // quadric drawn in line style would trace only its meridians and parallels.
            EXPECT_EQ(sphere.polygons.size(), 0u);
            // 256 segments: each quad traces its own four edges, so an edge shared by two quads
            // counts twice, and the diagonals that split the quads are not drawn.
            EXPECT_EQ(sphere.lines, 4 * 8 * 8);
        } else {
            EXPECT_EQ(sphere.polygons.size(), size_t(2 * 8 * 8));
            EXPECT_EQ(sphere.lines, 0);
        }
    }
}

TEST_F(Shapes, OpenRayFileReplacesDrawingButNotTheShadeMode) {
    TempDir folder;
    const std::function<void()> shapes[] = {
        [] { shapeSphere(1); },
        [] { shapeBox(2, 1, 1); },
        [] { shapeCylinder(2, 1, 1); },
        [] { shapeTriangle(0, 0, 0, 1, 0, 0, 0, 1, 0); },
    };
    ASSERT_TRUE(beginRayFile(folder.path("shapes.ray").c_str()));
    setShadeMode(Wireframe);
    for (const auto& shape : shapes) {
        // Set to the opposite of what wireframe needs before each shape, so the state read back
        // below must come from that shape's own call.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glShadeModel(GL_SMOOTH);
        const Feedback drawn = capture(shape);
        EXPECT_EQ(drawn.polygons.size(), 0u);
        EXPECT_EQ(drawn.lines, 0);
        GLint polygonMode[2] = {0, 0}, shadeModel = 0;
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
        EXPECT_EQ(polygonMode[0], GL_LINE);
        EXPECT_EQ(shadeModel, GL_FLAT);
    }
    // The file has to be finished before it is read.
    EXPECT_TRUE(endRayFile());
    const std::string text = readFile(folder.path("shapes.ray"));
    size_t records = 0;
    // Restarting one character past each match counts every occurrence once and lets the search
    // end.
    for (size_t at = text.find("transform("); at != std::string::npos;
         at = text.find("transform(", at + 1))
        ++records;
    EXPECT_EQ(records, 4u); // one record per shape, and no cap records
}
