/*
 * Saves a camera and the modeler's controls as text, reads such text back, and checks both
 * directions together with the messages printed on stderr. The tests go through savePosition and
 * openPosition, so a read touches the camera and the application only after the reader has
 * accepted the whole camera line. The control values live in the application object that
 * setUpModeler returns, not in the fixture, and the tests set and inspect them there. Failure
 * tests compare the state before and after. The last two tests swap the process-wide C or C++
 * locale and have to put it back for whatever runs next.
 */
#include "files/PositionFile.h"

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "app/Posing.h"
#include "files/NonRegularFiles.h"
#include "support/FileContents.h"
#include "support/FileSizeLimit.h"
#include "support/InChild.h"
#include "support/Messages.h"
#include "support/ModelerSetup.h"
#include "support/TempDir.h"
#include "viewing/OrbitCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {
// The camera and the controls saved as "Save Position File" saves them, and a file opened as
// "Open Position File" opens it: read, then applied when it is a position file.
bool savePosition(const char* path, const OrbitCamera& camera) {
    // Only the camera is passed in; positionOf takes the control values from the application, so a
    // test sets those with WriteControl before saving.
    return writePositionFile(path, positionOf(camera));
}
// The reader fills a local Position first and leaves camera and application alone. The
// application's control count goes along as the limit for indices: 24 is accepted in the tests
// below, 25 ends the list.
PositionRead openPosition(const char* path, OrbitCamera& camera) {
    Position position;
    const PositionRead result =
        readPositionFile(path, ModelerApplication::Get()->ControlCount(), position);
    // Any other result drops the local Position, so a file that fails part-way cannot leave a
    // half-changed pose behind.
    if (result == PositionRead::Read) applyPosition(position, camera);
    return result;
}

// Controls and camera as a person's session would have them: the real control table.
class PositionFile : public testing::Test {
protected:
    // The helpers below use app without a null check, so this has to run before any of them.
    void SetUp() override { app = setUpModeler(); }

    // A snapshot in index order. Two snapshots are compared with ==, which is exact for doubles,
    // so even a tiny change to one control shows.
    std::vector<double> controlValues() const {
        std::vector<double> values;
        for (int i = 0; i < app->ControlCount(); ++i)
            values.push_back(app->ReadControl(i));
        return values;
    }

    // Writes the text as a file and reads it into the camera, capturing stderr.
    PositionRead readText(const std::string& text, std::string* messages = nullptr) {
        // The name is the same at each call, so a new text replaces the last one, and the tests
        // can look for this path in the messages.
        const std::string path = dir.path("pose.pos");
        writeFile(path, text);
        // GoogleTest allows one stderr capture at a time, so readText must not be called while a
        // test has its own capture running.
        testing::internal::CaptureStderr();
        const PositionRead result = openPosition(path.c_str(), camera);
        const std::string captured = testing::internal::GetCapturedStderr();
        if (messages) *messages = captured;
        return result;
    }

    const ControlSpec* controls = modelerSetup::controlTable();
    ModelerApplication* app = nullptr;
    OrbitCamera camera;
    TempDir dir;
};

// Elevation, azimuth, dolly, twist, then the look-at point's x, y and z. All seven numbers differ,
// so two fields read in the wrong order would be noticed. The line break at the end lets a case
// append its pairs directly.
const char* const kCameraLine = "0.3 1.5 -12 0.25 1 -2 3\n";

// Takes the numbers in the order of the file's camera line. The parameter is a reference to an
// array of exactly seven, so a list of another length does not compile.
void expectCamera(const OrbitCamera& camera, const float (&expected)[7]) {
    EXPECT_FLOAT_EQ(camera.getElevation(), expected[0]);
    EXPECT_FLOAT_EQ(camera.getAzimuth(), expected[1]);
    EXPECT_FLOAT_EQ(camera.getDolly(), expected[2]);
    EXPECT_FLOAT_EQ(camera.getTwist(), expected[3]);
    EXPECT_FLOAT_EQ(camera.getLookAt().x, expected[4]);
    EXPECT_FLOAT_EQ(camera.getLookAt().y, expected[5]);
    EXPECT_FLOAT_EQ(camera.getLookAt().z, expected[6]);
}

// What a default-constructed OrbitCamera holds. Tests that expect no change compare with these, so
// they must follow if the camera's defaults change.
const float kNewCamera[7] = {0.2f, 3.1415927f, -20.0f, 0.0f, 0.0f, 0.0f, 0.0f};

// Switches the C library to a locale that writes decimal commas; false if none is found.
bool withCommaLocale() {
    // A name that is not installed makes setlocale return null and leaves the locale as it was, so
    // the next can be tried. The first one found stays in force for the whole process until the
    // caller sets another.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, name)) return true;
    return false;
}

// Compiles the German locale from the C library's sources (Debian's "locales" package) into
// folder and points LOCPATH there, which setlocale reads at every call: no root needed.
// The empty string on success, or what went wrong.
std::string buildCommaLocale(const std::string& folder) {
    // Error output is joined to standard output because popen reads only the latter; the reason
    // for a failure then reaches the returned text.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "could not run: " + command;
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // This is a wait status, not the plain exit code: on Linux a command that exits with 1 gives
    // 256 here. Zero still means success.
    const int status = pclose(pipe);
    if (status != 0) return command + " failed (status " + std::to_string(status) + "):\n" + output;
    setenv("LOCPATH", folder.c_str(), 1);
    return "";
}

// A stream facet with a decimal comma and a point between groups of three digits: 1234567.5 comes
// out as 1.234.567,5.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};
} // namespace

TEST_F(PositionFile, WritesTheCameraLineThenOneLinePerControl) {
    const std::string path = dir.path("fresh.pos");
    ASSERT_TRUE(savePosition(path.c_str(), camera));

    // The new camera's values with six decimals: the azimuth 3.1415927 is rounded to 3.141593.
    std::string expected = "0.200000 3.141593 -20.000000 0.000000 0.000000 0.000000 0.000000\n";
    for (int i = 0; i < control::Count; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%d %f\n", i, double(controls[i].value));
        expected += line;
    }
    EXPECT_EQ(readFile(path), expected);
    // Tests the expected text itself against a fixed number, so the comparison above does not rest
    // on the control table alone.
    EXPECT_NE(expected.find("\n6 -13.000000\n"), std::string::npos);
}

TEST_F(PositionFile, SaveThenReadRestoresCameraAndEveryControlToSixDecimals) {
    camera.setElevation(1.234567f);
    camera.setAzimuth(3.1415927f);
    camera.setDolly(-17.5f);
    camera.setTwist(0.75f);
    camera.setLookAt(Vector3(1.5f, -2.25f, 3.125f));
    std::vector<double> saved;
    // The values run from -205.481484 for control 0 to 205.481508 for control 24. The small second
    // term changes the sixth decimal from one control to the next, so a file with fewer decimals
    // would fail.
    for (int i = 0; i < control::Count; ++i) {
        // Off the sliders' steps and, for some, outside their ranges: stored as they are.
        const double value = (i - 12) * 17.123457 + 0.000001 * i;
        app->WriteControl(i, value);
        saved.push_back(value);
    }
    const std::string path = dir.path("saved.pos");
    ASSERT_TRUE(savePosition(path.c_str(), camera));

    // A second camera, and 0.5 in every control, which is none of the saved values: what is found
    // afterwards can only come from the file.
    OrbitCamera restored;
    for (int i = 0; i < control::Count; ++i)
        app->WriteControl(i, 0.5);
    ASSERT_EQ(openPosition(path.c_str(), restored), PositionRead::Read);

    EXPECT_NEAR(restored.getElevation(), 1.234567f, 1e-6);
    EXPECT_NEAR(restored.getAzimuth(), 3.141593f, 1e-6);
    EXPECT_NEAR(restored.getDolly(), -17.5f, 1e-6);
    EXPECT_NEAR(restored.getTwist(), 0.75f, 1e-6);
    EXPECT_NEAR(restored.getLookAt().x, 1.5f, 1e-6);
    EXPECT_NEAR(restored.getLookAt().y, -2.25f, 1e-6);
    EXPECT_NEAR(restored.getLookAt().z, 3.125f, 1e-6);
    // Rounding to six decimals moves a value by at most half a unit of the last one, 5e-7; the
    // 1e-12 leaves room for the error of double arithmetic.
    for (int i = 0; i < control::Count; ++i)
        EXPECT_NEAR(app->ReadControl(i), saved[i], 5e-7 + 1e-12) << "control " << i;
}

// What a readable file does to the camera and the controls. Every case has the camera line
// (or its numbers); the pairs after it are the point.
TEST_F(PositionFile, ReadingAppliesPairsUpToTheFirstThatEndsTheList) {
    // A case names only what differs from the starting state. The default elevation is that of
    // kCameraLine, so only the case with a negative one gives its own.
    struct Case {
        const char* name;
        std::string text;
        std::map<int, double> changes; // every other control keeps its value
        float elevation = 0.3f;
    };
    // The negative elevation becomes -0.5 + 6.2831855 = 5.7831855. Where something ends the list,
    // a valid pair such as "4 1" follows it, and control 4 must still keep its value: reading
    // stops there and does not skip ahead. The huge index does not fit in 64 bits.
    const Case cases[] = {
        {"only the camera line", kCameraLine, {}},
        {"no final line break", "0.3 1.5 -12 0.25 1 -2 3", {}},
        {"negative elevation gets 2 pi", "-0.5 1.5 -12 0.25 1 -2 3\n", {}, 5.7831855f},
        {"some controls in any order, the later pair wins",
         std::string(kCameraLine) + "9 -3.5\n2 4.25\n17 100\n9 7\n",
         {{9, 7.0}, {2, 4.25}, {17, 100.0}}},
        {"index 25 ends the list", std::string(kCameraLine) + "2 1.5\n25 3\n4 1\n", {{2, 1.5}}},
        {"a huge index ends the list",
         std::string(kCameraLine) + "2 1.5\n99999999999999999999 3\n4 1\n",
         {{2, 1.5}}},
        {"a negative index ends the list",
         std::string(kCameraLine) + "3 8\n-1 3\n4 1\n",
         {{3, 8.0}}},
        {"a value that is not a number ends the list",
         std::string(kCameraLine) + "3 8\n4 abc\n5 1\n",
         {{3, 8.0}}},
        {"a pair cut short is not applied", std::string(kCameraLine) + "3 8\n4", {{3, 8.0}}},
        {"line breaks do not matter",
         "0.3 1.5\n-12 0.25 1\t-2 3 24 -1.25 0 2.5",
         {{24, -1.25}, {0, 2.5}}},
        {"values are neither clamped nor snapped",
         std::string(kCameraLine) + "3 250.25\n",
         {{3, 250.25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture. Without a new camera, the dirty flag set by the case before
        // would satisfy the check below even if this read set nothing.
        camera = OrbitCamera();
        for (int i = 0; i < control::Count; ++i)
            app->WriteControl(i, controls[i].value);
        // Taken from the application after the reset, so controls missing from the case's changes
        // are expected to stay exactly as they are.
        std::vector<double> expected = controlValues();
        for (const auto& change : c.changes)
            expected[change.first] = change.second;

        std::string messages;
        EXPECT_EQ(readText(c.text, &messages), PositionRead::Read);
        EXPECT_EQ(messages, "");
        const float expectedCamera[7] = {c.elevation, 1.5f, -12.0f, 0.25f, 1.0f, -2.0f, 3.0f};
        expectCamera(camera, expectedCamera);
        EXPECT_TRUE(camera.dirty);
        EXPECT_EQ(controlValues(), expected);
    }
}

TEST_F(PositionFile, WithoutSevenCameraNumbersNothingChanges) {
    // Too few numbers, words, or a number that breaks off. With decimal commas the first number
    // ends after "0" and the comma cannot start another. Where "0 1" follows a bad camera line,
    // control 0 must not receive the 1.
    const std::string texts[] = {
        "",
        "hello world\n",
        "1 2 3\n",
        "0.2 3.1 -20 0 0 0\n",
        "0.2 3.1 -20 0 0 0 x\n0 1\n",
        "0,2 3,1 -20 0 0 0 0\n",
        "0.2 3.1 -20 0 0 0 1e99\n0 1\n", // too large for the camera's floats
    };
    app->WriteControl(8, 12.0);
    const std::vector<double> before = controlValues();
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string messages;
        EXPECT_EQ(readText(text, &messages), PositionRead::NotPositionFile);
        EXPECT_NE(messages.find(dir.path("pose.pos")), std::string::npos) << messages;
        // Nothing is reset between the texts, so a change made by one of them would also fail the
        // ones after it.
        expectCamera(camera, kNewCamera);
        EXPECT_FALSE(camera.dirty);
        EXPECT_EQ(controlValues(), before);
    }
}

// Seven numbers of which one is beyond what the camera's floats hold are a camera line, only
// one it cannot take: the message says which number, not that there are none.
TEST_F(PositionFile, ACameraNumberTooLargeIsToldAsSuch) {
    // Each of these fits a double but not a float, and the first one too large is the one named.
    // In the last case number 4 is reported although number 5 is no number at all.
    const std::pair<std::string, std::string> cases[] = {
        {"1e308 1e308 1e308 1e308 1e308 1e308 1e308\n0 1\n", "number 1 of the seven"},
        {"0 0 -20 0 0 0 -1e39\n", "number 7 of the seven"},
        {"0 0 -20 1e300 x 0 0\n", "number 4 of the seven"},
    };
    for (const auto& [text, which] : cases) {
        SCOPED_TRACE(text);
        std::string messages;
        EXPECT_EQ(readText(text, &messages), PositionRead::NotPositionFile);
        EXPECT_EQ(messages, "Error: " + dir.path("pose.pos") +
                                " holds a camera number too large for the camera (" + which +
                                ", beyond 3.40282e+38 either way)\n");
        expectCamera(camera, kNewCamera);
    }
}

TEST_F(PositionFile, MissingFileGivesTheMessageAndChangesNothing) {
    const std::vector<double> before = controlValues();
    const std::string path = dir.path("missing.pos");
    testing::internal::CaptureStderr();
    EXPECT_EQ(openPosition(path.c_str(), camera), PositionRead::Unreadable);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: couldn't read position file " + path + ": No such file or directory\n");
    expectCamera(camera, kNewCamera);
    EXPECT_FALSE(camera.dirty);
    EXPECT_EQ(controlValues(), before);
}

// Nothing a chooser can return keeps the reader waiting. What is no regular file is named
// for what it is, and nothing changes. Each read runs in a child process with a deadline.
TEST_F(PositionFile, WhatIsNoRegularFileIsNamedAndChangesNothingWithoutWaiting) {
    // Has to outlive the loop, since its destructor closes the writing end of the pipe that is
    // meant to keep its writer.
    const NonRegularFiles odd;
    ASSERT_TRUE(odd.made());
    const std::vector<double> before = controlValues();
    const OrbitCamera fresh;
    for (const NonRegularFile& file : odd.all) {
        SCOPED_TRACE(file.description);
        // What the child changes stays in the child's memory, so the comparison with the state
        // before has to be made inside it and sent back as its result.
        const ChildOutcome outcome = runInChild([&] {
            const PositionRead result = openPosition(file.path.c_str(), camera);
            const bool unchanged =
                controlValues() == before && !camera.dirty &&
                camera.getElevation() == fresh.getElevation() &&
                camera.getAzimuth() == fresh.getAzimuth() &&
                camera.getDolly() == fresh.getDolly() && camera.getTwist() == fresh.getTwist() &&
                camera.getLookAt().x == 0 && camera.getLookAt().y == 0 && camera.getLookAt().z == 0;
            return unchanged ? int(result) : 99;
        });
        ASSERT_TRUE(outcome.finished) << "the reader did not come back";
        EXPECT_EQ(outcome.result, int(PositionRead::Unreadable)) << "(99: something changed)";
        EXPECT_EQ(outcome.messages,
                  "Error: couldn't read position file " + file.path + ": " + file.problem + "\n");
    }
}

TEST_F(PositionFile, NameWithoutExtensionIsUsedAsChosen) {
    const std::string path = dir.path("my pose");
    camera.setDolly(-9.0f);
    ASSERT_TRUE(savePosition(path.c_str(), camera));
    // Exactly one name: no extension was added and no temporary file stayed.
    EXPECT_EQ(dir.names(), std::set<std::string>{"my pose"});

    OrbitCamera restored;
    ASSERT_EQ(openPosition(path.c_str(), restored), PositionRead::Read);
    EXPECT_FLOAT_EQ(restored.getDolly(), -9.0f);
}

TEST_F(PositionFile, FailedSaveNamesTheFileAndKeepsThePreviousOne) {
    const std::string path = dir.path("pose.pos");
    writeFile(path, "the previous pose\n");
    bool saved;
    testing::internal::CaptureStderr();
    {
        // The camera line alone takes 65 bytes, so the limit is reached among the control lines,
        // after part of the text has been produced. The block keeps the limit to the save itself.
        FileSizeLimit limit(100); // the disk fills up after the first few lines
        saved = savePosition(path.c_str(), camera);
    }
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    EXPECT_NE(messages.find(path), std::string::npos) << messages;
    EXPECT_EQ(readFile(path), "the previous pose\n");
    EXPECT_EQ(dir.names(), std::set<std::string>{"pose.pos"}) << "no temporary file left";

    writeFile(dir.path("plain-file"), "not a folder");
    // The first path has a regular file where a folder is needed, the second a folder that does
    // not exist.
    for (const std::string& bad : {dir.path("plain-file/pose.pos"), dir.path("none/pose.pos")}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(savePosition(bad.c_str(), camera));
        const std::string line = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(isOneLineNaming(line, bad));
    }
}

TEST_F(PositionFile, DecimalPointsWhateverTheCLocale) {
    // Machines without such a locale (CI has none) get one built for the test.
    if (!withCommaLocale()) {
        const std::string folder = dir.path("locales");
        std::filesystem::create_directories(folder);
        const std::string problem = buildCommaLocale(folder);
        ASSERT_EQ(problem, "") << "no locale with decimal commas is installed, nor could one be "
                                  "built";
        ASSERT_TRUE(withCommaLocale()) << "the locale built in " << folder << " is not found";
    }
    // Without this check, a locale that writes points would let the test pass without having
    // tested anything.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale should write decimal commas";

    camera.setTwist(0.5f);
    app->WriteControl(3, 12.75);
    const std::string path = dir.path("de.pos");
    ASSERT_TRUE(savePosition(path.c_str(), camera));
    const std::string text = readFile(path);
    // Back to "C" before the text is checked; the reading half below switches the commas on again.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    EXPECT_EQ(text.substr(0, 15), "0.200000 3.1415");
    EXPECT_NE(text.find("\n3 12.750000\n"), std::string::npos) << text;

    // A reader that followed this locale would stop at the point in "0.200000" and take the number
    // as 0. The control is set to 0 first, so 12.75 can only come from the file, and it is exact
    // in binary.
    withCommaLocale();
    OrbitCamera restored;
    app->WriteControl(3, 0.0);
    ASSERT_EQ(openPosition(path.c_str(), restored), PositionRead::Read);
    std::setlocale(LC_ALL, "C");
    EXPECT_FLOAT_EQ(restored.getTwist(), 0.5f);
    EXPECT_DOUBLE_EQ(app->ReadControl(3), 12.75);
}

TEST_F(PositionFile, DecimalPointsWhateverTheStreamLocale) {
    // Streams made while this is the global locale would read "1.500" as fifteen hundred.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    camera.setTwist(0.5f);
    app->WriteControl(3, 1.5);
    const std::string path = dir.path("comma.pos");
    const bool written = savePosition(path.c_str(), camera);
    OrbitCamera restored;
    app->WriteControl(3, 0.0);
    const PositionRead result = openPosition(path.c_str(), restored);
    // Both results are only stored until here: an ASSERT that failed earlier would leave the test
    // at once, with the comma locale still global.
    std::locale::global(previous);

    ASSERT_TRUE(written);
    ASSERT_EQ(result, PositionRead::Read);
    EXPECT_FLOAT_EQ(restored.getTwist(), 0.5f);
    EXPECT_FLOAT_EQ(restored.getAzimuth(), 3.141593f);
    EXPECT_DOUBLE_EQ(app->ReadControl(3), 1.5);
}
