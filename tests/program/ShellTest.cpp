// The application shell as a person meets it: the two windows, the control list and the
// slider pane, the View and Animate menus' marks, and the ways out of the program.

#include "program/harness/Modeler.h"
#include "program/harness/Pane.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Rows of revealed controls in a capture of the main window.
Image rowOf(const Image& main, int k) {
    return main.crop(layout::paneRow(k));
}

const Rect wholeMain{0, 0, layout::MainWidth, layout::MainHeight};

class Shell : public ::testing::Test {
protected:
    // Waits until the pane shows exactly the given rows (captured earlier as references).
    Image waitForPaneRows(const std::vector<Image>& rows, const std::string& awaited) {
        return modeler.waitForMain(
            wholeMain,
            [&](const Image& main) {
                for (size_t k = 0; k < rows.size(); ++k)
                    if (rowOf(main, int(k)).countDifferent(rows[k]) != 0) return false;
                return main.crop(layout::paneBelow(int(rows.size()))).isUniform();
            },
            awaited);
    }

    // Waits until the pane shows one control, in a row unlike previousRow; returns the row.
    Image waitForOneControl(const Image& previousRow, const std::string& awaited) {
        const Image main = modeler.waitForMain(
            wholeMain,
            [&](const Image& shot) {
                return showsControls(shot, 1) && rowOf(shot, 0).countDifferent(previousRow) != 0;
            },
            awaited);
        return rowOf(main, 0);
    }

    // Clicks the control's line alone and returns its row once the pane shows it.
    Image revealAlone(const std::string& name, const Image& previousRow = Image()) {
        modeler.clickControl(name);
        return waitForOneControl(previousRow, "\"" + name + "\" alone in the slider pane");
    }

    XServer server;
    Modeler modeler{server};
};

TEST_F(Shell, WindowsHaveTheirTitlesAndSizes) {
    EXPECT_EQ(server.title(modeler.mainWindow()), "Orvane Modeler (SP04)");
    EXPECT_EQ(server.title(modeler.modelWindow()), "Model");
    Rect main = server.geometry(modeler.mainWindow());
    Rect model = server.geometry(modeler.modelWindow());
    EXPECT_EQ(main.width, 395);
    EXPECT_EQ(main.height, 326);
    EXPECT_EQ(model.width, 340);
    EXPECT_EQ(model.height, 296);
}

TEST_F(Shell, SliderPaneStartsEmpty) {
    Image pane = modeler.captureMain(layout::SliderPane);
    EXPECT_TRUE(pane.isUniform()) << "the pane shows something before any control is selected";
    // The empty pane is the window's grey, not an undrawn black area.
    EXPECT_NE(pane.pixel(0, 0), (Rgb{0, 0, 0}));
}

// Counted from outside: every line that shows whole at either end of the list is clicked
// alone, and each reveals a control with a label of its own. From the bottom end, lines
// are taken upwards from the last until one repeats a control seen from the top.
TEST_F(Shell, ControlListHasTwentyFiveLinesEachRevealingItsOwnControl) {
    std::vector<Image> labels;
    auto isNew = [&](const Image& label) {
        for (const Image& seen : labels)
            if (seen.countDifferent(label) == 0) return false;
        return true;
    };
    Image previous;
    for (int row = 0; row < layout::ControlLinesShownWhole; ++row) {
        modeler.clickControlLine(Modeler::ListEnd::Top, row);
        previous = waitForOneControl(previous, "the control of line " + std::to_string(row + 1));
        ASSERT_TRUE(isNew(labelOf(previous))) << "line " << row + 1 << " repeats a label";
        labels.push_back(labelOf(previous));
    }
    for (int row = 0; row < layout::ControlLinesShownWhole; ++row) {
        modeler.clickControlLine(Modeler::ListEnd::Bottom, row);
        previous = waitForOneControl(previous, "the control of line " + std::to_string(row + 1) +
                                                   " from the end");
        if (!isNew(labelOf(previous))) break;
        labels.push_back(labelOf(previous));
    }
    EXPECT_EQ(labels.size(), 25u);
}

// Sliders of controls with the same range and initial value look the same; a different
// initial value on the same range moves the knob and changes the shown number.
TEST_F(Shell, SlidersStartAtTheirControlsInitialValues) {
    const std::vector<std::vector<std::string>> alike = {
        {"X Position", "Y Position", "Z Position"},       // -5..5 at 0
        {"Dodecahedron 0n/Off", "Fire 0n/Off"},           // 0..1 at 0
        {"Chest Angle", "Neck Angle"},                    // -15..10 at -13
        {"RF Shin", "LB Shin"},                           // 30..150 at 100
        {"LF Shin", "RB Shin"},                           // 30..150 at 40
        {"RF Ankle", "LF Ankle", "RB Ankle", "LB Ankle"}, // -100..60 at -70
    };
    const std::vector<std::pair<std::string, std::string>> unlike = {
        {"RF Shin", "LF Shin"},   // 100 and 40
        {"Tail", "Tail Base"},    // 5 and 0 on -14..15
        {"RF Tight", "LF Tight"}, // 30 and 60 on 0..90
    };
    std::map<std::string, Image> sliders;
    Image previous;
    auto sliderFor = [&](const std::string& name) {
        if (!sliders.count(name)) {
            previous = revealAlone(name, previous);
            sliders[name] = sliderOf(previous);
        }
        return sliders[name];
    };
    for (const auto& group : alike)
        for (const std::string& name : group)
            EXPECT_EQ(sliderFor(name).countDifferent(sliderFor(group.front())), 0)
                << "\"" << name << "\" starts unlike \"" << group.front() << "\"";
    for (const auto& [first, second] : unlike)
        EXPECT_GT(sliderFor(first).countDifferent(sliderFor(second)), 0)
            << "\"" << first << "\" and \"" << second << "\" start alike";
}

TEST_F(Shell, SelectedControlsShowInIndexOrderWhateverTheClickOrder) {
    const Image emptyPane = modeler.captureMain(layout::SliderPane);
    const Image xPosition = revealAlone("X Position");
    const Image tail = revealAlone("Tail", xPosition);

    // A label box is a flat box in the pane's own grey showing text; a slider looks unlike it.
    Rgb grey = emptyPane.pixel(0, 0);
    for (const Image& row : {xPosition, tail}) {
        EXPECT_EQ(labelOf(row).mostCommon(), grey);
        EXPECT_GT(labelOf(row).width * labelOf(row).height - labelOf(row).count(grey), 20);
        EXPECT_GT(sliderOf(row).countDifferent(labelOf(row)), 1000);
    }
    EXPECT_GT(labelOf(xPosition).countDifferent(labelOf(tail)), 0);

    // "Tail" first, then "X Position" added: "X Position" (index 0) still comes first.
    modeler.ctrlClickControl("X Position");
    waitForPaneRows({xPosition, tail}, "\"X Position\" above \"Tail\"");
    modeler.ctrlClickControl("X Position");
    waitForPaneRows({tail}, "\"Tail\" alone after taking \"X Position\" out");
    modeler.ctrlClickControl("Tail");
    waitForPaneRows({}, "an empty pane after clearing the selection");
    EXPECT_EQ(modeler.captureMain(layout::SliderPane).countDifferent(emptyPane), 0);

    // The other order gives the same picture.
    modeler.clickControl("X Position");
    modeler.ctrlClickControl("Tail");
    waitForPaneRows({xPosition, tail}, "\"X Position\" above \"Tail\" after the other order");
    modeler.ctrlClickControl("Tail");
    modeler.ctrlClickControl("X Position");
    waitForPaneRows({}, "an empty pane after clearing the selection again");
}

// A long selection scrolled to its end, then a single control: the pane shows that one from
// the top, and its slider works.
TEST_F(Shell, SliderPaneShowsANewSelectionFromTheTop) {
    const Image headAngle = revealAlone("Head Angle");
    const std::string last = layout::ControlNames[20];
    const Image lastRow = revealAlone(last, headAngle);

    modeler.dragOverControlLines(0, 20);
    const int rowsInView = layout::SliderPane.height / (2 * layout::PaneRowHeight);
    modeler.waitForMain(
        wholeMain,
        [&](const Image& main) {
            for (int k = 0; k < rowsInView; ++k)
                if (rowOf(main, k).isUniform()) return false;
            return !main.crop(layout::paneBelow(rowsInView)).isUniform();
        },
        "21 controls filling the pane");

    // The wheel over the pane's scroll bar, far more notches than it takes to reach the end,
    // where the last selected control fills the bottom row.
    const Rect& pane = layout::SliderPane;
    modeler.input().scroll(modeler.onMain(layout::MainWidth - 8, pane.y + pane.height / 2), 60);
    const Rect bottomRow{pane.x, pane.y + pane.height - 2 * layout::PaneRowHeight, pane.width,
                         2 * layout::PaneRowHeight};
    modeler.waitForMain(
        bottomRow, [&](const Image& row) { return row.countDifferent(lastRow) == 0; },
        "\"" + last + "\" at the bottom of the pane scrolled to its end");

    modeler.clickControl("Head Angle");
    waitForPaneRows({headAngle}, "\"Head Angle\" alone at the top of the pane");
    const Image value = modeler.captureSliderValue(0);
    modeler.dragSlider(0, layout::SliderValueBoxWidth + 20, pane.width + 20);
    modeler.waitForMain(
        layout::sliderValueBox(0), [&](const Image& v) { return v.countDifferent(value) > 0; },
        "a new value of \"Head Angle\" after dragging its slider");
}

TEST_F(Shell, MenuMarksFollowThePicks) {
    using Marks = std::vector<bool>;
    //             Normal Flat   Wire   High   Medium Low    Poor
    EXPECT_EQ(modeler.menuMarks("View"), (Marks{true, false, false, false, true, false, false}));
    EXPECT_EQ(modeler.menuMarks("Animate"), Marks{false});

    struct Pick {
        std::string menu, item;
        Marks marks; // of that menu afterwards
    };
    const std::vector<Pick> picks = {
        {"View", "Wireframe", {false, false, true, false, true, false, false}},
        {"View", "Low Quality", {false, false, true, false, false, true, false}},
        {"View", "Flat Shaded", {false, true, false, false, false, true, false}},
        {"View", "Flat Shaded", {false, true, false, false, false, true, false}}, // again
        {"View", "High Quality", {false, true, false, true, false, false, false}},
        {"View", "Poor Quality", {false, true, false, false, false, false, true}},
        {"View", "Normal", {true, false, false, false, false, false, true}},
        {"Animate", "Enable", {true}},
        {"Animate", "Enable", {false}},
    };
    for (const Pick& pick : picks) {
        SCOPED_TRACE("after picking \"" + pick.item + "\"");
        modeler.pickMenuItem(pick.menu, pick.item);
        EXPECT_EQ(modeler.menuMarks(pick.menu), pick.marks);
    }
    // Animation on and off left the View menu alone.
    EXPECT_EQ(modeler.menuMarks("View"), (Marks{true, false, false, false, false, false, true}));
}

TEST(ShellExit, EveryWayOutEndsBothWindowsWithStatusZero) {
    enum class Way { CloseMain, CloseModel, ExitItem };
    const std::vector<std::pair<Way, std::string>> ways = {
        {Way::CloseMain, "the main window's close button"},
        {Way::CloseModel, "the model window's close button"},
        {Way::ExitItem, "File > Exit"},
    };
    XServer server;
    for (const auto& [way, description] : ways) {
        SCOPED_TRACE(description);
        Modeler modeler(server);
        WindowId main = modeler.mainWindow(), model = modeler.modelWindow();
        if (way == Way::CloseMain) modeler.closeWindow(main);
        if (way == Way::CloseModel) modeler.closeWindow(model);
        if (way == Way::ExitItem) modeler.pickMenuItem("File", "Exit");
        std::optional<ExitStatus> status = modeler.waitForExit(10.0);
        ASSERT_TRUE(status) << "the program still runs";
        EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
        EXPECT_FALSE(server.isViewable(main));
        EXPECT_FALSE(server.isViewable(model));
        EXPECT_EQ(modeler.stderrText(), "");
    }
}

TEST_F(Shell, EscapeClosesNoWindow) {
    modeler.pressKey(modeler.mainWindow(), "Escape");
    modeler.pressKey(modeler.modelWindow(), "Escape");
    // Events reach the program in order: once the click after the keys has shown its
    // effect, the keys have been handled.
    revealAlone("Head Angle");
    EXPECT_TRUE(modeler.running());
    EXPECT_TRUE(server.isViewable(modeler.mainWindow()));
    EXPECT_TRUE(server.isViewable(modeler.modelWindow()));

    // And the program still ends normally afterwards.
    modeler.pickMenuItem("File", "Exit");
    std::optional<ExitStatus> status = modeler.waitForExit(10.0);
    ASSERT_TRUE(status) << "the program still runs";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
}

} // namespace
