#include "creature/CreatureFixture.h"

#include "drawing/DrawSettings.h"
#include "support/FileContents.h"

#include <cmath>

namespace {
double distance(const Point3& p, const Point3& q) {
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                     (p[2] - q[2]) * (p[2] - q[2]));
}

// The mean goes over corners as listed, so a shared corner counts once for each triangle. For a
// pentagon fan this is harmless: the centre comes five times and each rim corner twice, and the
// rim averages to the centre too. An empty list gives the origin, as the division is never
// reached.
Point3 mean(const std::vector<Point3>& points) {
    Point3 m{0, 0, 0};
    for (const Point3& p : points)
        for (int i = 0; i < 3; ++i)
            m[i] += p[i] / points.size();
    return m;
}

// Keeps the order of the triangles and of the corners within each: corner c of triangle t ends up
// at 3 * t + c. The fire test relies on this when it pairs two solids corner by corner.
std::vector<Point3> cornersOf(const std::vector<RayRecord>& triangles) {
    std::vector<Point3> points;
    for (const RayRecord& r : triangles)
        for (const Point3& p : r.corners())
            points.push_back(p);
    return points;
}

// An arbitrary modelview matrix to start from, so that "unchanged" means something.
void loadSomeMatrix() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0.5, -1, -8);
    glRotated(37, 1, 2, 3);
    glScaled(0.7, 0.7, 0.7);
}

// Each test gets a fresh fixture and so a temporary folder of its own; file names need to differ
// only within one test.
class Drawers : public CreatureScene {};
} // namespace

// Exact equality is a fair demand here: a matrix saved with glPushMatrix comes back from
// glPopMatrix bit for bit, while turning back by opposite angles would leave rounding behind.
TEST_F(Drawers, DrawersThatKeepTheMatrixLeaveItExactly) {
    struct Case {
        const char* name;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"spike", [&] { view->drawSpike(1); }},
        {"whisker", [&] { view->drawWhisker(1); }},
        {"thumb", [&] { view->drawWingThumb(1, 35); }},
        {"thumb, span 0", [&] { view->drawWingThumb(1, 0); }},
        {"toe", [&] { view->drawToe(1, 3.0 / 7); }},
        {"leg", [&] { view->drawLeg(1, 30, 100, -70, -0.25, 4.0 / 7); }},
        {"leg with fire",
         [&] {
             // `drawLeg` takes the fire from the control and not from an argument. Putting the
             // switch back keeps the other cases free of fire in whatever order the table lists
             // them.
             write(control::FireSwitch, 1);
             view->drawLeg(2, 60, 40, -70, 0.25, 0.4);
             write(control::FireSwitch, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadSomeMatrix();
        const std::vector<double> before = currentMatrix();
        c.draw();
        EXPECT_EQ(currentMatrix(), before);
        GLint depth = 0;
        // Depth 1 means only the bottom matrix is left. A push without its pop could still show
        // the right matrix on top, so the depth is checked apart from it. One pop too many leaves
        // the depth at 1, but raises the underflow error that the glGetError check would report.
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(Drawers, WingFingerLeavesItsRotations) {
    // The matrix a finger leaves, built from the starting matrix by `turn`.
    auto expectAfterFinger = [&](double span, const std::function<void()>& turn) {
        // `turn` runs through GL from the same starting matrix, so the expected result goes
        // through the same kind of rounding as the drawer's. For span 35 the turns are 25 about z,
        // -70 about y, 25 about z and 70 about y.
        SCOPED_TRACE(testing::Message() << "span " << span);
        loadSomeMatrix();
        turn();
        const std::vector<double> expected = currentMatrix();
        loadSomeMatrix();
        view->drawWingFinger(1, span);
        const std::vector<double> actual = currentMatrix();
        // The matrix stack holds single precision.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-6) << "entry " << i;
    };
    for (double span : {35.0, -12.0}) {
        expectAfterFinger(span, [span] {
            glRotated(25, 0, 0, 1);
            glRotated(-2 * span, 0, 1, 0);
            glRotated(25, 0, 0, 1);
            glRotated(2 * span, 0, 1, 0);
        });
    }
    // With span 0 both turns about y vanish, and the two of 25 about z add up to one of 50.
    expectAfterFinger(0, [] { glRotated(50, 0, 0, 1); });
}

TEST_F(Drawers, WingFingerIsTwoPanelsAndABone) {
    const RayScene finger = exportDrawing([&] { view->drawWingFinger(2, 30); });
    ASSERT_EQ(finger.error, "");
    ASSERT_EQ(finger.kinds(), "TTCSC");
    // The short value of pi matters: with M_PI the panel's far corner, 6 units out, would move by
    // about 0.00008, well beyond the tolerance of 1e-6.
    const double angle = 25 * 3.1415 / 180;
    const std::vector<double> panel{0, 0, 0, 0, -6, 0, 6 * std::sin(angle), -6 * std::cos(angle),
                                    0};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(finger.records[i].values[k], panel[k], 1e-6);
    // A cylinder record holds its length, then its base radius and its top radius. The bone has
    // equal radii, while the claw's top radius of 0 makes it a cone.
    const std::vector<double> bone{6, 2.0 / 18, 2.0 / 18};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(finger.records[2].values[k], bone[k], 1e-6);
    EXPECT_EQ(finger.records[4].values[2], 0); // the claw is pointed
}

TEST_F(Drawers, WhiskerIsFourteenRodsAndElevenBeads) {
    const RayScene whisker = exportDrawing([&] { view->drawWhisker(1); });
    ASSERT_EQ(whisker.error, "");
    EXPECT_EQ(whisker.count('C'), 14);
    EXPECT_EQ(whisker.count('S'), 11);
    const RayRecord& tip = whisker.records.back();
    EXPECT_EQ(tip.kind, 'C');
    EXPECT_NEAR(tip.values[1], 1.0 / 35, 1e-6);
    EXPECT_EQ(tip.values[2], 0);
    // Stops before the last record, the pointed tip; the other thirteen rods must end as thick as
    // the tip begins.
    for (size_t i = 0; i + 1 < whisker.records.size(); ++i) {
        if (whisker.records[i].kind == 'C') {
            EXPECT_NEAR(whisker.records[i].values[2], 1.0 / 35, 1e-6);
        }
    }
    // Six bends one way and five back: the tip points 30 degrees off the base's axis.
    const double z = tip.matrix[2][2];
    // This matrix entry is the z part of the tip's own z axis, hence the cosine of its angle to
    // the base's axis, about 0.866. It does not tell to which side the tip leans.
    EXPECT_NEAR(z, std::cos(30 * M_PI / 180), 1e-5);
}

TEST_F(Drawers, LegIsTwentyOnePrimitivesPlusFortyDodecahedraWithFire) {
    struct Case {
        double fire;
        int triangles;
    };
    // A switch at 0.5 counts as off. At 1 there are 40 solids of 70 triangles each, 2800 in all.
    for (const Case& c : {Case{0, 0}, Case{1, 40 * 70}, Case{0.5, 0}}) {
        SCOPED_TRACE(testing::Message() << "fire " << c.fire);
        write(control::FireSwitch, c.fire);
        const RayScene leg = exportDrawing([&] { view->drawLeg(1, 30, 100, -70, -0.25, 0.4); });
        ASSERT_EQ(leg.error, "");
        EXPECT_EQ(leg.count('S'), 8);
        EXPECT_EQ(leg.count('C'), 13);
        EXPECT_EQ(leg.count('T'), c.triangles);
        // The leg has 8 + 13 = 21 primitives, so no triangle among the first 21 records means that
        // the fire starts at record 21. The plume test slices the records on that basis.
        EXPECT_EQ(leg.kinds().substr(0, 21).find('T'), std::string::npos); // the leg comes first
    }
}

TEST_F(Drawers, LegJointsFollowTheirAngles) {
    // With every angle 0 the leg runs straight along +z from its offset.
    const RayScene straight = exportDrawing([&] { view->drawLeg(1, 0, 0, 0, 0.25, 0.4); });
    ASSERT_EQ(straight.error, "");
    const Point3 knee = straight.records[1].origin();
    EXPECT_NEAR(knee[0], 0.25, 1e-6);
    EXPECT_NEAR(knee[2], 1.5, 1e-6);
    const std::vector<double> thigh{1.5, 0.4, 1.0 / 3};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(straight.records[0].values[k], thigh[k], 1e-6);
    // A thigh of 90 points it straight down.
    const RayScene down = exportDrawing([&] { view->drawLeg(1, 90, 0, 0, 0, 0.4); });
    // The thigh turns about x, which carries +z to -y at 90 degrees. The offset is 0 here, so the
    // knee lands 1.5 straight below the origin.
    const Point3 lowKnee = down.records[1].origin();
    EXPECT_NEAR(lowKnee[1], -1.5, 1e-6);
    EXPECT_NEAR(lowKnee[2], 0, 1e-6);
}

TEST_F(Drawers, FirePlumeGrowsAndWavesAlongZ) {
    // A dodecahedron of size s placed at P has the corners of the unit one, scaled by s, at P.
    const RayScene unit = exportDrawing([&] { view->drawDodecahedron(1); }, "unit.ray");
    ASSERT_EQ(unit.error, "");
    const std::vector<Point3> unitCorners = cornersOf(unit.records);
    ASSERT_EQ(unitCorners.size(), 70u * 3);

    write(control::FireSwitch, 1);
    const RayScene leg = exportDrawing([&] { view->drawLeg(1, 30, 100, -70, -0.25, 0.4); });
    ASSERT_EQ(leg.error, "");
    ASSERT_EQ(leg.records.size(), 21u + 40 * 70);

    struct Row {
        int k;
        Point3 position;
        double size;
    };
    const double rise = std::sin(-10 / 1.5);
    // Sizes grow by 0.025 a step: 0.2 + 39 * 0.025 = 1.175 for the last. In these rows x is -0.7
    // for even k and 0.3 for odd k, and z is 7 plus k / 2 rounded down, so 39 gives 26. The sine
    // is scaled by k / 10, which leaves the first solid at exactly 2.2.
    const Row rows[] = {
        {0, {-0.7, 2.2, 7}, 0.2},
        {1, {0.3, 2.2 + 0.1 * rise, 7}, 0.225},
        {2, {-0.7, 2.2 + 0.2 * rise, 8}, 0.25},
        {39, {0.3, 2.2 + 3.9 * std::sin(6.0), 26}, 1.175},
    };
    EXPECT_NEAR(rows[3].position[1], 1.1103, 1e-4);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "dodecahedron " << row.k);
        // Solid k fills 70 records from 21 + 70 * k. The last one, k = 39, runs from 2751 up to
        // 2821, the exact record count asserted above, so the slice stays within the list.
        const std::vector<RayRecord> dodecahedron(leg.records.begin() + 21 + 70 * row.k,
                                                  leg.records.begin() + 21 + 70 * (row.k + 1));
        const std::vector<Point3> corners = cornersOf(dodecahedron);
        double worst = 0;
        for (size_t i = 0; i < corners.size(); ++i) {
            Point3 expected;
            for (int j = 0; j < 3; ++j)
                expected[j] = row.position[j] + row.size * unitCorners[i][j];
            // Keeping only the largest error gives one failure for a misplaced solid instead of
            // one for each of its 210 corners.
            worst = std::fmax(worst, distance(corners[i], expected));
        }
        EXPECT_LT(worst, 2e-5);
    }
}

TEST_F(Drawers, DodecahedronClosesTwelveFaces) {
    // `a` is the distance from a pentagon's centre to its corners, so the edge is 2 * 0.5 * sin 36
    // = 0.588 and each face should lie about 0.654 from the middle.
    const double a = 0.5;
    const RayScene solid = exportDrawing([&] { view->drawDodecahedron(a); });
    ASSERT_EQ(solid.error, "");
    ASSERT_EQ(solid.kinds(), std::string(70, 'T'));
    for (const RayRecord& r : solid.records)
        EXPECT_TRUE(std::fabs(r.diffuse[0] - 0.7) < 1e-6 && std::fabs(r.diffuse[1] - 0.2) < 1e-6 &&
                    r.diffuse[2] == 0);
    // The records carry the colour in force while the solid was drawn; the settings show the
    // colour that the drawer leaves for whatever is drawn next, and it is a different one.
    const DrawSettings* settings = DrawSettings::Get();
    EXPECT_FLOAT_EQ(settings->diffuse[0], 0.2f);
    EXPECT_FLOAT_EQ(settings->diffuse[1], 0.7f);
    EXPECT_FLOAT_EQ(settings->diffuse[2], 0.5f);

    std::vector<Point3> centres; // of the fourteen pentagons
    for (int p = 0; p < 14; ++p)
        centres.push_back(
            mean(cornersOf({solid.records.begin() + 5 * p, solid.records.begin() + 5 * p + 5})));
    // The middle of the solid: of the twelve distinct faces, without the 6th and 9th.
    std::vector<Point3> faces = centres;
    // Index 8 goes before index 5, since erasing 5 first would move the 9th pentagon to index 7.
    // Left in, the two doubled faces would pull the mean towards themselves.
    faces.erase(faces.begin() + 8);
    faces.erase(faces.begin() + 5);
    const Point3 centre = mean(faces);

    // The 1st and 6th, and the 4th and 9th, cover the same face; all others are distinct.
    for (int p = 0; p < 14; ++p)
        for (int q = p + 1; q < 14; ++q) {
            // Centres of neighbouring faces lie about 1.38a apart, so a limit of a thousandth of
            // `a` cannot confuse two faces.
            const bool same = (p == 0 && q == 5) || (p == 3 && q == 8);
            EXPECT_EQ(distance(centres[p], centres[q]) < 1e-3 * a, same) << p + 1 << ", " << q + 1;
        }
    // Twelve faces at about one distance from the middle, as on a regular solid of edge
    // 1.1756a (inradius 1.1135 times the edge); the rounded angles make it nearly regular.
    for (int p = 0; p < 14; ++p)
        EXPECT_NEAR(distance(centres[p], centre), 1.1135 * 1.1756 * a, 5e-3 * a) << p + 1;
    // Every face of the first thirteen pentagons faces outwards; the fourteenth inwards.
    for (int t = 0; t < 70; ++t) {
        const std::array<Point3, 3> c = solid.records[t].corners();
        const Point3 u{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
        const Point3 v{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
        const Point3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                       u[0] * v[1] - u[1] * v[0]};
        // The normal n points to the side from which the corners run counter-clockwise. Its dot
        // product with the way from the middle to the triangle is positive when that side is the
        // outside. Only the sign counts, so n needs no scaling; the first 65 triangles are the
        // thirteen pentagons of five.
        const double out = n[0] * (c[0][0] - centre[0]) + n[1] * (c[0][1] - centre[1]) +
                           n[2] * (c[0][2] - centre[2]);
        EXPECT_EQ(out > 0, t < 65) << "triangle " << t;
    }
}

TEST_F(Drawers, PentagonIsAFanOfFiveAroundItsCentre) {
    const double a = 0.8;
    const RayScene pentagon = exportDrawing([&] { view->drawPentagon(a); });
    ASSERT_EQ(pentagon.error, "");
    ASSERT_EQ(pentagon.kinds(), "TTTTT");
    const Point3 centre = pentagon.records[0].corners()[0];
    std::vector<Point3> rim;
    for (const RayRecord& r : pentagon.records) {
        const std::array<Point3, 3> c = r.corners();
        EXPECT_LT(distance(c[0], centre), 1e-5); // every fan triangle starts at the centre
        EXPECT_NEAR(distance(c[1], centre), a, 1e-5);
        EXPECT_NEAR(distance(c[2], centre), a, 1e-5);
        EXPECT_NEAR(distance(c[1], c[2]), 2 * a * std::sin(36 * M_PI / 180), 1e-3);
        rim.push_back(c[1]);
    }
    // The five rim corners are distinct and the fan closes: each triangle ends where the
    // next begins.
    for (int i = 0; i < 5; ++i) {
        // A rim edge is 2a * sin 36, about 1.18a or 0.94 here, so neighbouring corners must be
        // further apart than the radius. The index wraps round, which compares the fifth
        // triangle's end with the first one's start.
        EXPECT_GT(distance(rim[i], rim[(i + 1) % 5]), a);
        EXPECT_LT(distance(pentagon.records[i].corners()[2], rim[(i + 1) % 5]), 1e-3);
    }
    // The centre lies at Rz(36) T(a, 0, 0) from where the pentagon started.
    EXPECT_NEAR(centre[0], a * std::cos(36 * M_PI / 180), 1e-5);
    EXPECT_NEAR(centre[1], a * std::sin(36 * M_PI / 180), 1e-5);
}

TEST_F(Drawers, ZeroWingSpanKeepsTheThumbFinite) {
    // Only a position file can set the span to 0: the thumb folds as at the narrowest span.
    const RayScene zero = exportDrawing([&] { view->drawWingThumb(1, 0); }, "zero.ray");
    const RayScene narrowest = exportDrawing([&] { view->drawWingThumb(1, 10); }, "ten.ray");
    ASSERT_EQ(zero.error, "");
    ASSERT_EQ(zero.kinds(), "SCSC");
    EXPECT_TRUE(sameFile(folder.path("zero.ray"), folder.path("ten.ray")));
    const RayScene tiny = exportDrawing([&] { view->drawWingThumb(1, -1e-320); }, "tiny.ray");
    EXPECT_TRUE(sameFile(folder.path("tiny.ray"), folder.path("ten.ray")));

    // Drawn on screen, every vertex the thumb sends is finite.
    std::vector<GLfloat> feedback(1 << 20);
    glFeedbackBuffer(GLsizei(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScaled(2, 2, 2);
    view->drawWingThumb(1, 0);
    const GLint used = glRenderMode(GL_RENDER);
    ASSERT_GT(used, 0);
    for (GLint i = 0; i < used; ++i)
        ASSERT_TRUE(std::isfinite(feedback[i])) << "value " << i;
}

TEST_F(Drawers, ZeroWingSpanExportsNoNonFiniteNumber) {
    write(control::WingSpan, 0);
    const RayScene scene = exportFrame();
    ASSERT_EQ(scene.error, "");
    // Searching the raw text covers matrices as well as shape sizes.
    const std::string text = readFile(folder.path("frame.ray"));
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
    // The exact count guards against a frame that is free of such numbers only because parts of it
    // were not drawn.
    EXPECT_EQ(scene.records.size(), 311u);
}
