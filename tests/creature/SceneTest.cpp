#include "creature/CreatureFixture.h"

#include "drawing/DrawSettings.h"
#include "support/FileContents.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {
std::string times(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// The shapes of the creature in drawing order, one letter per shape as RayScene::kinds()
// gives them, composed from the description of each body part.
const std::string spike = "CS"; // fin, then the ellipsoid under it

std::string headKinds() {
    const std::string whisker = "C" + times(6, "SC") + "C" + times(5, "SC") + "C";
    const std::string eye = "SCCSS";          // eyeball, pupil, brow ridge (C S S)
    return "SSCSCC" + eye + eye +             // head, two cheeks (S C), muzzle, eyes
           "S" + spike + spike +              // nose
           spike + spike + whisker + whisker; // horns, whiskers
}
const int kHeadSphere = 1 + 6 * 4; // after the chest and the six neck segments

std::string expectedKinds(bool dodecahedron, bool fire) {
    const std::string head = headKinds();
    const std::string toe = "CSC";
    const std::string plume = times(40 * 70, "T");
    // Thigh and knee, shin and its end, ankle, heel spur (C S C), foot, toes.
    const std::string leg = "CSCSSCSCC" + times(4, toe) + (fire ? plume : "");
    const std::string thumb = "SCSC";   // bead, then rod, bead and claw
    const std::string finger = "TTCSC"; // two panels, bone, knuckle, claw
    const std::string wing = "C" + thumb + times(3, finger);

    return "S" + (dodecahedron ? times(70, "T") : "") +          // chest, dodecahedron
           times(6, "C" + spike + "S") + head +                  // neck and head
           times(4, "C" + spike + "S") + "S" + leg + "S" + leg + // back, hind legs
           "S" + times(16, "C" + spike + "S") + spike +          // tail and its tip
           "S" + leg + "S" + leg +                               // front legs
           wing + wing;
}

bool sameColour(const Colour& c, double r, double g, double b) {
    return std::fabs(c[0] - r) < 1e-6 && std::fabs(c[1] - g) < 1e-6 && std::fabs(c[2] - b) < 1e-6;
}
} // namespace

TEST_F(CreatureScene, DefaultPoseDrawsItsShapesInBodyOrder) {
    const RayScene scene = exportFrame();
    ASSERT_EQ(scene.error, "");
    EXPECT_EQ(scene.count('S'), 137);
    EXPECT_EQ(scene.count('C'), 162);
    EXPECT_EQ(scene.count('T'), 12);
    EXPECT_EQ(scene.count('B'), 0);
    EXPECT_EQ(scene.kinds(), expectedKinds(false, false));

    // The chest comes first: radius 1, body colour, under the camera's matrix alone.
    const RayRecord& chest = scene.records.front();
    EXPECT_EQ(chest.values, (std::vector<double>{1, 1, 1}));
    EXPECT_TRUE(sameColour(chest.diffuse, 0.2, 0.7, 0.5));
    const std::vector<double> camera = cameraMatrix();
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_NEAR(chest.matrix[row][col], camera[col * 4 + row], 1e-6);
}

TEST_F(CreatureScene, OnlyTheEyesAreNotBodyColoured) {
    const RayScene scene = exportFrame();
    ASSERT_EQ(scene.error, "");
    std::string others;
    for (const RayRecord& r : scene.records) {
        // The export writes the diffuse colour in both places.
        EXPECT_TRUE(sameColour(r.ambient, r.diffuse[0], r.diffuse[1], r.diffuse[2]));
        if (sameColour(r.diffuse, 1, 1, 1))
            others += "white " + std::string(1, r.kind) + ",";
        else if (sameColour(r.diffuse, 0, 0, 0))
            others += "black " + std::string(1, r.kind) + ",";
        else
            EXPECT_TRUE(sameColour(r.diffuse, 0.2, 0.7, 0.5));
    }
    EXPECT_EQ(others, "white S,black C,white S,black C,"); // eyeball and pupil, twice
}

TEST_F(CreatureScene, SwitchesAddShapesOnlyWhenExactlyOne) {
    struct Case {
        double dodecahedron, fire;
        bool drawsDodecahedron, drawsFire;
    };
    const Case cases[] = {
        {0, 0, false, false}, {1, 0, true, false},    {0, 1, false, true},
        {1, 1, true, true},   {0.5, 0, false, false}, {0, 0.5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "dodecahedron " << c.dodecahedron << ", fire " << c.fire);
        write(control::DodecahedronSwitch, c.dodecahedron);
        write(control::FireSwitch, c.fire);
        const RayScene scene = exportFrame();
        ASSERT_EQ(scene.error, "");
        EXPECT_EQ(scene.count('T'),
                  12 + (c.drawsDodecahedron ? 70 : 0) + (c.drawsFire ? 4 * 40 * 70 : 0));
        EXPECT_EQ(scene.kinds(), expectedKinds(c.drawsDodecahedron, c.drawsFire));
        // Every pentagon restores the body colour, so nothing after them is orange.
        EXPECT_TRUE(sameColour(scene.records.back().diffuse, 0.2, 0.7, 0.5));
    }
}

TEST_F(CreatureScene, DodecahedronFloatsAboveTheChest) {
    write(control::DodecahedronSwitch, 1);
    const RayScene scene = exportFrame();
    ASSERT_EQ(scene.error, "");
    const std::vector<double> camera = cameraMatrix();
    // In model coordinates: undo the camera (a rigid motion) on every corner.
    double lowest = 1e9, highest = -1e9;
    for (int i = 1; i <= 70; ++i) {
        const RayRecord& r = scene.records[i];
        EXPECT_TRUE(sameColour(r.diffuse, 0.7, 0.2, 0));
        for (const Point3& p : r.corners()) {
            Point3 d{p[0] - camera[12], p[1] - camera[13], p[2] - camera[14]};
            const double y = camera[1] * d[0] + camera[5] * d[1] + camera[9] * d[2];
            lowest = std::fmin(lowest, y);
            highest = std::fmax(highest, y);
        }
    }
    EXPECT_GT(lowest, 1.0); // clear of the chest sphere
    EXPECT_LT(highest, 5.0);
}

TEST_F(CreatureScene, EveryPushIsPopped) {
    write(control::DodecahedronSwitch, 1);
    write(control::FireSwitch, 1);
    const std::vector<double> camera = cameraMatrix();
    while (glGetError() != GL_NO_ERROR) {
    }
    view->draw();
    EXPECT_EQ(currentMatrix(), camera);
    GLint depth = 0, mode = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); // no stack overflow or underflow on the way
}

TEST_F(CreatureScene, FrameLeavesTheBodyMaterial) {
    write(control::DodecahedronSwitch, 1);
    view->draw();
    const DrawSettings* settings = DrawSettings::Get();
    EXPECT_FLOAT_EQ(settings->ambient[0], 0.1f);
    EXPECT_FLOAT_EQ(settings->ambient[1], 0.1f);
    EXPECT_FLOAT_EQ(settings->ambient[2], 0.1f);
    EXPECT_FLOAT_EQ(settings->diffuse[0], 0.2f);
    EXPECT_FLOAT_EQ(settings->diffuse[1], 0.7f);
    EXPECT_FLOAT_EQ(settings->diffuse[2], 0.5f);
}

TEST_F(CreatureScene, PositionControlsDoNotMoveTheCreature) {
    const std::string before = readFile((exportFrame("before.ray"), folder.path("before.ray")));
    write(control::XPosition, 3);
    write(control::YPosition, -2);
    write(control::ZPosition, 4.5);
    exportFrame("after.ray");
    EXPECT_EQ(readFile(folder.path("after.ray")), before);
}

TEST_F(CreatureScene, HeadKeepsTheChestsOrientation) {
    struct Case {
        double chest, neck;
    };
    for (const Case& c : {Case{-13, -13}, Case{0, 0}, Case{7, -15}, Case{10, 4.5}}) {
        SCOPED_TRACE(testing::Message() << "chest " << c.chest << ", neck " << c.neck);
        write(control::ChestAngle, c.chest);
        write(control::NeckAngle, c.neck);
        const RayScene scene = exportFrame();
        ASSERT_EQ(scene.error, "");
        const RayRecord& chest = scene.records[0];
        const RayRecord& head = scene.records[kHeadSphere];
        EXPECT_NEAR(head.values[0], 7.0 / 12, 1e-6);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(head.matrix[row][col], chest.matrix[row][col], 1e-5);
        if (c.chest == 0 && c.neck == 0) {
            // A straight, level neck: the head sits three units ahead along the chest's +z.
            const Point3 ahead = chest.apply({0, 0, 3});
            const Point3 at = head.origin();
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(at[i], ahead[i], 1e-5);
        }
    }
}

TEST_F(CreatureScene, HeadAngleTiltsOnlyTheHead) {
    write(control::HeadAngle, 25);
    const RayScene tilted = exportFrame();
    write(control::HeadAngle, 0);
    const RayScene level = exportFrame();
    ASSERT_EQ(tilted.error, "");
    ASSERT_EQ(level.records.size(), tilted.records.size());
    const int headEnd = kHeadSphere + int(headKinds().size());
    for (int i = 0; i < int(level.records.size()); ++i) {
        bool same = true;
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                same =
                    same && level.records[i].matrix[row][col] == tilted.records[i].matrix[row][col];
        EXPECT_EQ(same, i < kHeadSphere || i >= headEnd) << "record " << i;
    }
}

// The head is many small pieces placed by hand; the counts and the head sphere above do not
// see one of them moved. Its records are kept in golden/head.ray (ORVANE_REFRESH_GOLDEN=1
// writes them anew) and must come back to the last printed digit: Mesa's matrix arithmetic
// may round that digit differently on another machine, but nothing more.
TEST_F(CreatureScene, HeadPiecesStayWhereTheyWereDrawn) {
    write(control::HeadAngle, 20); // so that the head's own rotation shows too
    const std::string path = folder.path("head-pose.ray");
    const RayScene scene = exportRayScene(path, [this] { view->draw(); });
    ASSERT_EQ(scene.error, "");
    const size_t headEnd = kHeadSphere + headKinds().size();
    ASSERT_GE(scene.records.size(), headEnd);

    const std::string golden = std::string(ORVANE_TESTS_DIR) + "/creature/golden/head.ray";
    const char* refresh = std::getenv("ORVANE_REFRESH_GOLDEN");
    if (refresh && std::string(refresh) == "1") {
        // The header's six lines, then the head's records, eleven lines each.
        std::istringstream in(readFile(path));
        std::string text, line;
        for (size_t i = 0; std::getline(in, line); ++i)
            if (i < 6 || (i >= 6 + 11 * kHeadSphere && i < 6 + 11 * headEnd)) text += line + "\n";
        writeFile(golden, text);
        std::fprintf(stderr, "refreshed %s\n", golden.c_str());
        return;
    }

    const RayScene expected = readRayScene(golden);
    ASSERT_EQ(expected.error, "") << golden;
    ASSERT_EQ(expected.records.size(), headKinds().size()) << golden;
    for (size_t i = 0; i < expected.records.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "head record " << i + 1);
        const RayRecord& want = expected.records[i];
        const RayRecord& got = scene.records[kHeadSphere + i];
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.values, want.values);
        EXPECT_TRUE(sameColour(got.diffuse, want.diffuse[0], want.diffuse[1], want.diffuse[2]));
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                EXPECT_NEAR(got.matrix[row][col], want.matrix[row][col], 1.5e-6)
                    << "row " << row << ", column " << col;
    }
}
