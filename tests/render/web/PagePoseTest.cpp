// The web page's module against the programs: the same poses recorded by the native build
// and by the WebAssembly module (run in node) give the same shapes, colours and matrices.

#include "render/web/PagePose.h"
#include "app/Controls.h"
#include "drawing/DrawSettings.h"
#include "render/export/SceneGraph.h"
#include "support/FileContents.h"
#include "support/ModelerSetup.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
// A pose lists only the controls that differ from their start values; valuesOf fills in the rest,
// and a later entry for the same index replaces an earlier one.
struct Pose {
    std::string name;
    DetailLevel level = Medium;
    std::vector<std::pair<int, double>> set; // over the start values
};

// The start, both branches of the flap, every control at its minimum and its maximum, both
// switches on, and each quality.
std::vector<Pose> poseTable() {
    std::vector<Pose> poses = {
        {"start", Medium, {}},
        {"flap going down", Medium, {{control::Animation, 30}}},
        {"flap coming back", Medium, {{control::Animation, 170}}},
        {"switches on", Medium, {{control::DodecahedronSwitch, 1}, {control::FireSwitch, 1}}}};
    // The table is indexed by control number, so i serves both to look up the limits here and as
    // the index stored in the pose.
    const ControlSpec* table = modelerSetup::controlTable();
    for (int i = 0; i < control::Count; ++i) {
        poses.push_back(
            {std::string(table[i].name) + " at its minimum", Medium, {{i, table[i].minimum}}});
        poses.push_back(
            {std::string(table[i].name) + " at its maximum", Medium, {{i, table[i].maximum}}});
    }
    for (const DetailLevel level : {High, Low, Poor})
        poses.push_back({"quality " + std::to_string(level), level, {{control::FireSwitch, 1}}});
    return poses;
}

// One value per control, in control order. The result is the whole pose, so it does not depend on
// which pose was applied before.
std::vector<double> valuesOf(const Pose& pose) {
    std::vector<double> values;
    for (int i = 0; i < control::Count; ++i)
        values.push_back(modelerSetup::controlTable()[i].value);
    for (const auto& [index, value] : pose.set)
        values[index] = value;
    return values;
}

// Reads the file as raw doubles in this machine's byte order. An incomplete number at the end is
// dropped: 20 bytes give 2 numbers.
std::vector<double> readDoubles(const std::string& path) {
    const std::string bytes = readFile(path);
    std::vector<double> numbers(bytes.size() / sizeof(double));
    std::memcpy(numbers.data(), bytes.data(), numbers.size() * sizeof(double));
    return numbers;
}
} // namespace

TEST(PagePose, WebAssemblyRecordsEqualTheNativeOnes) {
    if (!std::filesystem::exists(ORVANE_PAGE_MODULE))
        GTEST_SKIP() << "no page module in this build (emscripten is missing)";
    ModelerApplication* app = setUpControlsOnly();
    const std::vector<Pose> poses = poseTable();

    TempDir folder("orvane-page-pose");
    std::string lines;
    for (const Pose& pose : poses) {
        // One line per pose: the quality as a number, then the control values in control order.
        lines += std::to_string(pose.level);
        for (const double value : valuesOf(pose)) {
            char text[32];
            // 17 significant digits bring a double back exactly, so rounding in the text cannot
            // make the two builds differ.
            std::snprintf(text, sizeof text, " %.17g", value);
            lines += text;
        }
        lines += "\n";
    }
    writeFile(folder.path("poses.txt"), lines);
    // Errors join the normal output, so they show in the failure message below, and any extra line
    // breaks the exact comparison with SHAPES.
    const std::string command = "node '" ORVANE_POSE_SCRIPT "' '" ORVANE_PAGE_MODULE "' '" +
                                folder.path("poses.txt") + "' '" + folder.path("records") +
                                "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char line[512];
    // Read to the end before pclose, or node could block on a full pipe or fail writing to a
    // closed one.
    while (std::fgets(line, sizeof line, pipe))
        output += line;
    ASSERT_EQ(pclose(pipe), 0) << output;
    const std::vector<double> wasm = readDoubles(folder.path("records"));

    SceneCatalogue catalogue;
    pageShapeCatalogue(catalogue);
    EXPECT_EQ(output, "SHAPES " + std::to_string(catalogue.shapes.size()) + "\n");
    // Position in the module's numbers, which hold for each pose a shape count and then
    // kPoseRecordStride numbers per shape.
    size_t at = 0;
    for (const Pose& pose : poses) {
        SCOPED_TRACE(pose.name);
        const std::vector<double> values = valuesOf(pose);
        for (int i = 0; i < control::Count; ++i)
            app->WriteControl(i, values[i]);
        setDetailLevel(pose.level);
        std::vector<double> native;
        recordPose(catalogue, native);
        ASSERT_LT(at, wasm.size());
        const size_t count = size_t(wasm[at++]);
        ASSERT_EQ(count * kPoseRecordStride, native.size());
        // Checked before the loop, which would otherwise read past the end of a short file.
        ASSERT_LE(at + native.size(), wasm.size());
        for (size_t i = 0; i < native.size(); ++i)
            ASSERT_NEAR(wasm[at + i], native[i], 1e-9)
                << "shape " << i / kPoseRecordStride << ", number " << i % kPoseRecordStride;
        at += native.size();
    }
    // Nothing may be left over after the last pose.
    EXPECT_EQ(at, wasm.size());
}
