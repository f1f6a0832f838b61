// "File > Save Raytracer File" as a person uses it: the scene file written through the real
// chooser and read back line by line, a name in a folder that does not exist, and a
// cancelled chooser.

#include "program/harness/Files.h"
#include "program/harness/ModelView.h"
#include "program/harness/Modeler.h"
#include "support/Messages.h"
#include "support/RayScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string warning = "Ray file format output is buggy (wemb)";

const std::string header = "VKT-raytracer 1.0\n\n"
                           "camera { fov=30; position=(0,0.8,5); direction=(0,-0.8,-5); }\n\n"
                           "directional_light { direction=(-1,-2,-1); color=(0.7,0.7,0.7); }\n\n";

// What every export of the default pose holds, wherever the camera is.
void expectDefaultScene(const RayScene& scene) {
    ASSERT_EQ(scene.error, "");
    EXPECT_EQ(scene.header, header);
    EXPECT_EQ(scene.count('S'), 137);
    EXPECT_EQ(scene.count('C'), 162);
    EXPECT_EQ(scene.count('T'), 12);
    EXPECT_EQ(scene.count('B'), 0);

    // The body's colour everywhere but on two eyeballs (white) and two pupils (black).
    const Colour body{0.2, 0.7, 0.5}, white{1, 1, 1}, black{0, 0, 0};
    int eyeballs = 0, pupils = 0, others = 0;
    for (size_t i = 0; i < scene.records.size(); ++i) {
        const RayRecord& r = scene.records[i];
        EXPECT_EQ(r.ambient, r.diffuse) << "record " << i + 1;
        // An affine transformation: the bottom row is always (0, 0, 0, 1).
        EXPECT_EQ(std::vector<double>(r.matrix[3], r.matrix[3] + 4),
                  (std::vector<double>{0, 0, 0, 1}))
            << "record " << i + 1;
        if (r.diffuse == white && r.kind == 'S')
            ++eyeballs;
        else if (r.diffuse == black && r.kind == 'C')
            ++pupils;
        else if (r.diffuse != body)
            ++others;
    }
    EXPECT_EQ(eyeballs, 2);
    EXPECT_EQ(pupils, 2);
    EXPECT_EQ(others, 0);

    // The chest comes first: the unit sphere, scaled by 1.
    ASSERT_FALSE(scene.records.empty());
    EXPECT_EQ(scene.records[0].kind, 'S');
    EXPECT_EQ(scene.records[0].values, (std::vector<double>{1, 1, 1}));
}

// Only the export's warning lines, as many as there were exports.
void expectOnlyWarnings(const std::string& stderrText, int exports) {
    EXPECT_EQ(countLines(stderrText, warning), exports) << stderrText;
    std::string expected;
    for (int i = 0; i < exports; ++i)
        expected += warning + "\n";
    EXPECT_EQ(stderrText, expected);
}

class RayExport : public ::testing::Test {
protected:
    XServer server;
    Modeler modeler{server};
};

// The export holds the scene as the on-screen camera sees it: its matrices follow the camera,
// while the header's fixed camera and light lines do not. Exporting changes nothing on screen.
TEST_F(RayExport, WritesTheDefaultSceneAsTheViewSeesIt) {
    const Image before = steadyModel(modeler);
    const RayScene first = readRayScene(files::exportRayFile(modeler, "first.ray"));
    expectDefaultScene(first);
    expectOnlyWarnings(modeler.stderrText(), 1);
    // Once the chooser's place is drawn again: under load the window can hold still for a
    // while before the toolkit repaints what the chooser covered.
    waitForModel(
        modeler, [&](const Image& shown) { return shown.countDifferent(before) == 0; },
        "the view as it was before the export");

    // The camera's starting eye is 20 units from the chest's centre, which it looks at.
    ASSERT_FALSE(first.records.empty());
    const auto& chest = first.records[0].matrix;
    EXPECT_NEAR(chest[0][3], 0, 1e-4);
    EXPECT_NEAR(chest[1][3], 0, 1e-4);
    EXPECT_NEAR(chest[2][3], -20, 1e-3);

    // Orbit the camera with a drag in the view, then export again.
    modeler.dragInView(Button::Left, {100, 150}, {220, 150});
    modelChangedFrom(modeler, before, "the creature seen from another side", 500);
    const RayScene second = readRayScene(files::exportRayFile(modeler, "second.ray"));
    expectDefaultScene(second);
    expectOnlyWarnings(modeler.stderrText(), 2);
    ASSERT_EQ(second.records.size(), first.records.size());
    int moved = 0;
    for (size_t i = 0; i < first.records.size(); ++i) {
        EXPECT_EQ(second.records[i].kind, first.records[i].kind) << "record " << i + 1;
        EXPECT_EQ(second.records[i].values, first.records[i].values) << "record " << i + 1;
        moved += std::vector<double>(&first.records[i].matrix[0][0],
                                     &first.records[i].matrix[0][0] + 16) !=
                 std::vector<double>(&second.records[i].matrix[0][0],
                                     &second.records[i].matrix[0][0] + 16);
    }
    EXPECT_EQ(moved, int(first.records.size())) << "records whose matrix ignored the camera";
    // The orbit keeps the eye's distance from the chest.
    const auto& turned = second.records[0].matrix;
    EXPECT_NEAR(std::sqrt(turned[0][3] * turned[0][3] + turned[1][3] * turned[1][3] +
                          turned[2][3] * turned[2][3]),
                20, 1e-3);
}

TEST_F(RayExport, MissingFolderIsReportedWritesNothingAndTheProgramGoesOn) {
    const std::string path = modeler.workDir() + "/missing/scene.ray";
    modeler.pickMenuItem("File", "Save Raytracer File");
    modeler.pastePath(modeler.waitForWindow("Save RAY File"), path);
    modeler.dismissAlert(modeler.waitForAlert());
    modeler.waitUntilIdle();

    EXPECT_EQ(entriesUnder(modeler.workDir()), std::vector<std::string>{});
    const std::string errors = modeler.stderrText();
    EXPECT_EQ(countLines(errors, warning), 1) << errors;
    EXPECT_NE(errors.find(path), std::string::npos) << "no message names the file:\n" << errors;

    // The failed export left nothing half open: the next one writes a whole scene.
    expectDefaultScene(readRayScene(files::exportRayFile(modeler, "after.ray")));
    EXPECT_EQ(entriesUnder(modeler.workDir()), std::vector<std::string>{"after.ray"});
    EXPECT_EQ(countLines(modeler.stderrText(), warning), 2);

    modeler.pickMenuItem("File", "Exit");
    std::optional<ExitStatus> status = modeler.waitForExit(10.0);
    ASSERT_TRUE(status) << "the program still runs";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
}

TEST_F(RayExport, CancelledChooserWritesAndPrintsNothing) {
    modeler.pickMenuItem("File", "Save Raytracer File");
    modeler.cancelChooser(modeler.waitForWindow("Save RAY File"));
    modeler.waitUntilIdle();
    EXPECT_EQ(entriesUnder(modeler.workDir()), std::vector<std::string>{});
    EXPECT_EQ(modeler.stderrText(), "");

    modeler.pickMenuItem("File", "Exit");
    std::optional<ExitStatus> status = modeler.waitForExit(10.0);
    ASSERT_TRUE(status) << "the program still runs";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
    EXPECT_EQ(modeler.stderrText(), "");
    EXPECT_EQ(entriesUnder(modeler.workDir()), std::vector<std::string>{});
}

} // namespace
