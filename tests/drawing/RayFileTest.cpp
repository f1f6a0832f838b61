/*
 * Checks the text of the ray scene export and how its file is opened, finished and refused. A test
 * opens a file with beginRayFile, calls shape functions that append one record each, and closes it
 * with endRayFile, which reports whether the whole text reached the disk.
 * DrawSettings::Get()->rayFile is the state they share: it is non-null between a successful open
 * and the close, and shapes write records while it is set. Records take their transform from the
 * modelview matrix and their colour from the diffuse material, so the fixture resets both. The
 * last test compares the export's number formatting with printf over a large set of doubles.
 */
#include "drawing/RayFile.h"

#include "drawing/DrawSettings.h"
#include "drawing/Shapes.h"
#include "support/FileContents.h"
#include "support/FileSizeLimit.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

#include <FL/gl.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {
// The array's size counts the terminating null, so the text length used in records() is sizeof
// kHeader - 1.
const char kHeader[] = "VKT-raytracer 1.0\n"
                       "\n"
                       "camera { fov=30; position=(0,0.8,5); direction=(0,-0.8,-5); }\n"
                       "\n"
                       "directional_light { direction=(-1,-2,-1); color=(0.7,0.7,0.7); }\n"
                       "\n";

// The parenthesis after "transform" stays open here. The closing text of each record ends with one
// more ")" to balance it: in "}))" the brace ends the sphere, the first ")" the scale and the
// second the transform.
const char kIdentity[] = "transform(\n"
                         "    (1.000000,0.000000,0.000000,0.000000),\n"
                         "    (0.000000,1.000000,0.000000,0.000000),\n"
                         "    (0.000000,0.000000,1.000000,0.000000),\n"
                         "    (0.000000,0.000000,0.000000,1.000000),\n";

// The material block that the 0.5 diffuse colour from SetUp yields; it sits inside the braces of
// each shape.
const char kGrey[] = "material={\n"
                     "    diffuse=(0.500000,0.500000,0.500000);\n"
                     "    ambient=(0.500000,0.500000,0.500000);\n"
                     "}\n";

// TearDown runs before the members are destroyed, so an export left open is finished while its
// folder still exists. Members are destroyed in reverse order, the folder first and the GL context
// last.
class RayFile : public ::testing::Test {
protected:
    // The identity matrix makes kIdentity the expected transform, and the 0.5 colour makes kGrey
    // the expected material. A test that wants other values sets them after this.
    void SetUp() override {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        materialDiffuse(0.5f, 0.5f, 0.5f); // as a fresh process has it
    }
    // A failed ASSERT can leave a test with its file still open. When nothing is open, endRayFile
    // has nothing to do and returns true, so calling it here again does no harm.
    void TearDown() override { endRayFile(); }

    // The text that `draw` writes between the header and the end of the file.
    std::string records(const std::function<void()>& draw) {
        // Repeated calls within one test use the same path, and each finished export replaces the
        // one before it.
        const std::string path = folder.path("records.ray");
        EXPECT_TRUE(beginRayFile(path.c_str()));
        draw();
        EXPECT_TRUE(endRayFile());
        // Read only after endRayFile: until then the path may hold nothing or the previous export.
        const std::string text = readFile(path);
        EXPECT_EQ(text.substr(0, sizeof kHeader - 1), kHeader);
        // substr throws when its start lies past the end, so a text shorter than the header gives
        // an empty result and the test fails by comparison instead of by exception.
        return text.size() < sizeof kHeader - 1 ? "" : text.substr(sizeof kHeader - 1);
    }

    GlContext gl;
    TempDir folder;
};
} // namespace

TEST_F(RayFile, HeaderAloneWhenNothingIsDrawn) {
    const std::string path = folder.path("empty.ray");
    // The capture spans opening and closing, so the exact match below also shows that the notice
    // is printed once and that a successful close adds nothing.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(beginRayFile(path.c_str()));
    EXPECT_NE(DrawSettings::Get()->rayFile, nullptr);
    EXPECT_TRUE(endRayFile());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ray file format output is buggy (wemb)\n");
    EXPECT_EQ(DrawSettings::Get()->rayFile, nullptr);
    EXPECT_EQ(readFile(path), kHeader);
}

TEST_F(RayFile, SphereUnderTheIdentityWithTheInitialMaterial) {
    EXPECT_EQ(records([] { shapeSphere(1); }), std::string(kIdentity) +
                                                   "scale(1.000000,1.000000,1.000000,sphere {\n" +
                                                   kGrey + "}))\n");
}

TEST_F(RayFile, EachShapeWritesItsOwnRecord) {
    // The expected record is kIdentity, opening, kGrey, closing: the material is written after the
    // shape's own parameters and before its brace closes.
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::string opening, closing;
    };
    // Negative radii and sizes are written as given, not clamped or made positive. The box's
    // translate has the short form 0.5 while its scale has six decimals, and the comparison is
    // exact, so both forms matter.
    const Case cases[] = {
        {"cone", [] { shapeCylinder(2, 1, 0); },
         "cone { height=2.000000; bottom_radius=1.000000; top_radius=0.000000;\n", "})\n"},
        {"frustum", [] { shapeCylinder(0.5, 1.25, -0.75); },
         "cone { height=0.500000; bottom_radius=1.250000; top_radius=-0.750000;\n", "})\n"},
        {"box", [] { shapeBox(2, 1, 1); },
         "scale(2.000000,1.000000,1.000000,translate(0.5,0.5,0.5,box {\n", "})))\n"},
        {"sphere", [] { shapeSphere(-1.25); }, "scale(-1.250000,-1.250000,-1.250000,sphere {\n",
         "}))\n"},
        {"triangle", [] { shapeTriangle(0, 0, 0, 1, 0.5, 0, -2, 3, 4.125); },
         "polymesh { points=((0.000000,0.000000,0.000000),(1.000000,0.500000,0.000000),"
         "(-2.000000,3.000000,4.125000)); faces=((0,1,2));\n",
         "})\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(records(c.draw), kIdentity + c.opening + kGrey + c.closing);
    }
}

TEST_F(RayFile, TransformRowsCarryTheTranslationInTheFourthColumn) {
    // Column by column, as OpenGL holds it: the rows read 1 2 3 4, 5 6 7 8, ...
    const double columns[16] = {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11.5, 0, 4, -1.25, 12, 1};
    // Elements 12 to 14 (4, -1.25, 12) are the translation, and they end up last in the first
    // three rows. The second row, for example, takes elements 1, 5, 9 and 13: 5, 6, 7, -1.25.
    glLoadMatrixd(columns);
    const std::string text = records([] { shapeSphere(0.5); });
    // Cutting at "scale(" leaves the transform alone, so this check does not depend on how the
    // sphere is written.
    EXPECT_EQ(text.substr(0, text.find("scale(")), "transform(\n"
                                                   "    (1.000000,2.000000,3.000000,4.000000),\n"
                                                   "    (5.000000,6.000000,7.000000,-1.250000),\n"
                                                   "    (9.000000,10.000000,11.500000,12.000000),\n"
                                                   "    (0.000000,0.000000,0.000000,1.000000),\n");
}

TEST_F(RayFile, MaterialShowsTheDiffuseColourTwice) {
    // Ambient 0.1 and specular 0.3 are digits that occur nowhere else in this record, so their
    // absence from the text shows that neither colour is exported.
    materialAmbient(0.1f, 0.1f, 0.1f);
    materialDiffuse(0.2f, 0.7f, 0.5f);
    materialSpecular(0.3f, 0.3f, 0.3f);
    const std::string text = records([] { shapeSphere(1); });
    EXPECT_NE(text.find("material={\n"
                        "    diffuse=(0.200000,0.700000,0.500000);\n"
                        "    ambient=(0.200000,0.700000,0.500000);\n"
                        "}\n"),
              std::string::npos);
    EXPECT_EQ(text.find("0.1"), std::string::npos);
    EXPECT_EQ(text.find("0.3"), std::string::npos);
}

TEST_F(RayFile, PathInAMissingFolderIsRefusedWithItsReason) {
    const std::string path = folder.path("missing/scene.ray");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(beginRayFile(path.c_str()));
    const std::string err = testing::internal::GetCapturedStderr();
    // Compares the first line only. Without any newline, find returns npos, npos + 1 wraps to 0
    // and the empty string fails the comparison.
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), "Ray file format output is buggy (wemb)\n");
    EXPECT_NE(err.find(path), std::string::npos) << err; // names the file
    EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
    EXPECT_EQ(DrawSettings::Get()->rayFile, nullptr);
    // The refused open leaves nothing behind, neither a partial file nor the missing folder.
    EXPECT_EQ(folder.names(), std::set<std::string>{});
}

TEST_F(RayFile, NullOrFolderPathIsRefused) {
    testing::internal::CaptureStderr();
    // A null path gives the general notice and no second line, as there is no name to report.
    EXPECT_FALSE(beginRayFile(nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ray file format output is buggy (wemb)\n");
    testing::internal::CaptureStderr();
    // path("") is the temporary folder itself, which exists but cannot be opened as a file to
    // write.
    EXPECT_FALSE(beginRayFile(folder.path("").c_str()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(folder.path("")), std::string::npos) << err;
    EXPECT_EQ(DrawSettings::Get()->rayFile, nullptr);
}

TEST_F(RayFile, SecondOpenFinishesTheFirstFile) {
    const std::string first = folder.path("first.ray"), second = folder.path("second.ray");
    ASSERT_TRUE(beginRayFile(first.c_str()));
    shapeSphere(1);
    // Opening while another export is open completes that one first. The first file must therefore
    // hold its whole sphere record although endRayFile was never called for it.
    ASSERT_TRUE(beginRayFile(second.c_str()));
    shapeBox(1, 1, 1);
    EXPECT_TRUE(endRayFile());
    EXPECT_EQ(readFile(first), std::string(kHeader) + kIdentity +
                                   "scale(1.000000,1.000000,1.000000,sphere {\n" + kGrey + "}))\n");
    // Each record must land in the file that was open when its shape was called: the box in the
    // second file, the sphere not.
    EXPECT_NE(readFile(second).find("box {"), std::string::npos);
    EXPECT_EQ(readFile(second).find("sphere {"), std::string::npos);
    EXPECT_TRUE(endRayFile()); // nothing open: nothing to do
}

TEST_F(RayFile, FailedWriteIsReportedAndKeepsTheEarlierFile) {
    const std::string path = folder.path("scene.ray");
    writeFile(path, "an earlier scene\n");
    ASSERT_TRUE(beginRayFile(path.c_str()));
    {
        // One sphere record is 326 bytes here, so 100 of them come to 32600 bytes, far past the
        // limit. The braces end the limit before the captured messages and the files are read.
        FileSizeLimit limit(4096); // the disk fills up part-way through
        for (int i = 0; i < 100; ++i)
            shapeSphere(1);
        // Started after beginRayFile, so the notice printed on opening is not part of the captured
        // text.
        testing::internal::CaptureStderr();
        // The failure surfaces here, since the shape functions return nothing; a caller who
        // ignores this result would not know that the export is incomplete.
        EXPECT_FALSE(endRayFile());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_EQ(DrawSettings::Get()->rayFile, nullptr);
    // The path keeps its old content until the new text is complete, so a failed export costs the
    // user nothing.
    EXPECT_EQ(readFile(path), "an earlier scene\n");
    EXPECT_EQ(folder.names(), std::set<std::string>{"scene.ray"}); // no stray partial file
}

TEST_F(RayFile, ExportOverwritesAnEarlierFileWhenComplete) {
    const std::string path = folder.path("scene.ray");
    writeFile(path, "an earlier scene, longer than the new header and one record together......"
                    "......................................................................\n"
                    "......................................................................\n"
                    "......................................................................\n"
                    "......................................................................\n"
                    "......................................................................\n"
                    "......................................................................\n");
    ASSERT_TRUE(beginRayFile(path.c_str()));
    shapeSphere(1);
    EXPECT_TRUE(endRayFile());
    // The whole file is compared, so any tail of the longer old text after the last record would
    // fail.
    EXPECT_EQ(readFile(path), std::string(kHeader) + kIdentity +
                                  "scale(1.000000,1.000000,1.000000,sphere {\n" + kGrey + "}))\n");
}

TEST(RayFileDeath, RecordWithoutAnOpenFileEndsTheProgram) {
    // In this style the child process runs the test program afresh up to the death statement,
    // instead of carrying on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The anchors require the message to be the whole of stderr. An exit status keeps its low
    // eight bits, so exit(-1) also arrives as 255.
    EXPECT_EXIT(writeRayTransform(), testing::ExitedWithCode(255),
                "^No .ray file opened for writing, bailing out.\n$");
    EXPECT_EXIT(writeRayMaterial(), testing::ExitedWithCode(255),
                "^No .ray file opened for writing, bailing out.\n$");
}

// The export writes its numbers without printf; the text must be what printf writes.
TEST(RayFileNumbers, FixedTextIsPrintfsForEveryKindOfValue) {
    // Signed zeros, both ends of the double range, infinities, NaNs, values near half of the last
    // decimal, and whole numbers around and above 2^53, where doubles can no longer hold every
    // integer.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.25,
                                  0.5,
                                  DBL_MAX,
                                  -DBL_MAX,
                                  DBL_MIN,
                                  -DBL_MIN,
                                  std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN(),
                                  0.0000005,
                                  -0.0000005,
                                  0.0000004999999999,
                                  9.9999995,
                                  999999.9999995,
                                  1e15,
                                  1e16 + 2,
                                  9007199254740993.0,
                                  1e22,
                                  1e300};
    // Exact ties at the sixth decimal (multiples of 2^-7 and finer): both sides must round
    // them half to even.
    for (int k = -2000; k <= 2000; ++k) {
        // k = 1 gives 0.0078125, a tie that goes down to the even 0.007812; k = 3 gives 0.0234375,
        // which goes up to 0.023438.
        values.push_back(std::ldexp(double(k), -7));
        values.push_back(std::ldexp(double(k), -20));
        // The same kind of tie behind a four-digit whole part: k = 4 gives 1000.0078125.
        values.push_back(1000 + std::ldexp(double(k), -9));
    }
    // Six-decimal numbers and their neighbours, which sit right at the rounding boundaries.
    for (int k = -3000; k <= 3000; ++k) {
        const double v = k / 1e6 + k / 7.0;
        values.push_back(v);
        values.push_back(std::nextafter(v, 1e300));
        values.push_back(std::nextafter(v, -1e300));
        // Halfway points that binary mostly cannot hold exactly, such as 0.0000015. The stored
        // double lies slightly to one side, and its exact value must decide the rounding.
        values.push_back((k + 0.5) / 1e6);
    }
    // The fixed seed repeats the same bit patterns on every run, so a mismatch can be reproduced.
    std::mt19937_64 random(20261222);
    // Any bit pattern: every exponent, subnormals, infinities and NaNs of either sign.
    for (int i = 0; i < 50000; ++i) {
        const std::uint64_t bits = random();
        double v;
        // Copying the bytes reinterprets the bits without breaking the aliasing rules, as a
        // pointer cast would.
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    // What the records hold: matrix entries and colours are floats widened to double, and
    // dimensions are doubles of the size the model uses.
    std::uniform_real_distribution<float> entry(-60, 60);
    std::uniform_real_distribution<double> magnitude(-12, 12);
    for (int i = 0; i < 50000; ++i) {
        values.push_back(double(entry(random)));
        // Magnitudes run from 1e-12, which prints as zero, to 1e12, with the sign alternating by
        // index.
        values.push_back(std::pow(10.0, magnitude(random)) * (i % 2 ? 1 : -1));
    }

    int mismatches = 0;
    for (const double v : values) {
        // The longest text is that of -DBL_MAX: a sign, 309 digits, the point and six decimals,
        // 317 characters, which fits in 400.
        char expected[400], text[kFixedTextLength + 1];
        std::snprintf(expected, sizeof expected, "%f", v);
        // The result of formatFixed marks where the text ends, so no terminating null is relied
        // on.
        const std::string written(text, formatFixed(text, v));
        // Text is compared, not numbers, so NaNs and the sign of zero count too. Every mismatch is
        // counted but only the first ten are printed, with the value in hexfloat to identify the
        // exact double.
        if (written != expected && ++mismatches <= 10)
            ADD_FAILURE() << "for " << std::hexfloat << v << ": " << written << " instead of "
                          << expected;
    }
    EXPECT_EQ(mismatches, 0) << "of " << values.size() << " values";
}
