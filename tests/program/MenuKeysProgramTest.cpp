// Keys pressed in an open menu once the pointer has left it. The toolkit's menus crashed the
// program on the keys that step backwards (BackSpace, Shift+Tab) there; every menu, the
// menu bar's and the file chooser's, with the pointer in each place off it, takes every
// navigation key and goes on working.

#include "program/harness/Files.h"
#include "program/harness/ModelView.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

// For the test names' parameters; found by argument-dependent lookup beside XServer.
void PrintTo(XServer::WindowManager manager, std::ostream* out) {
    *out << (manager == XServer::WindowManager::Absent ? "no window manager" : "openbox");
}

namespace {

// Where the pointer waits while the keys go to the open menu.
enum class Place { ModelWindow, SliderPane, EmptyMenuBar, Desktop };

std::string describe(Place place) {
    switch (place) {
    case Place::ModelWindow:
        return "OverTheModelWindow";
    case Place::SliderPane:
        return "OverTheSliderPane";
    case Place::EmptyMenuBar:
        return "OverTheEmptyMenuBar";
    case Place::Desktop:
        return "OverTheDesktop";
    }
    return "";
}
void PrintTo(Place place, std::ostream* out) {
    *out << describe(place);
}

Point pointOf(const Modeler& modeler, Place place) {
    switch (place) {
    case Place::ModelWindow:
        return modeler.onModel(layout::ModelWidth / 2, layout::ModelHeight / 2);
    case Place::SliderPane:
        return modeler.onMain(300, 200);
    // Right of the last title: still the bar, but no menu's.
    case Place::EmptyMenuBar:
        return modeler.onMain(300, layout::MenuBarHeight / 2);
    // Below both windows.
    case Place::Desktop:
        return {layout::ModelX + 100, XServer::ScreenHeight - 100};
    }
    return {};
}

// Sequences pressed into one open menu. Each key is there alone or after a key that leaves
// the menu in another state: Up keeps it without a place, the others give it one again,
// except Tab past the end of the last menu, after which Up crashed.
const std::vector<std::vector<std::string>> keySequences = {
    {"BackSpace"},
    {"shift+Tab"},
    {"ISO_Left_Tab"},
    {"ctrl+BackSpace"},
    {"Up", "BackSpace"},
    {"Tab", "BackSpace"},
    {"Tab", "Up"},
    {"Down", "shift+Tab"},
    {"Left", "BackSpace"},
    {"Right", "shift+Tab"},
    {"Home", "End", "Prior", "Next", "BackSpace"},
};

std::string joined(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys)
        text += (text.empty() ? "" : " ") + key;
    return text;
}

// The program has taken in every event so far and still runs.
::testing::AssertionResult survives(Modeler& modeler) {
    waitUntil([&] { return !modeler.running() || modeler.awaitIdle(0.2); }, 10.0);
    if (modeler.running()) return ::testing::AssertionSuccess();
    std::optional<ExitStatus> status = modeler.waitForExit(1.0);
    return ::testing::AssertionFailure()
           << "the program ended: " << (status ? status->describe() : std::string("?"));
}

// After the keys: the View menu still changes the picture, and the close button ends the
// program normally.
void expectMenusWorkAndCloseEndsWithZero(Modeler& modeler, const Image& before) {
    modeler.pickMenuItem("View", "Wireframe");
    waitForModel(
        modeler, [&](const Image& now) { return now.countDifferent(before) > 1000; },
        "the creature in wireframe");
    modeler.closeWindow(modeler.mainWindow());
    std::optional<ExitStatus> status = modeler.waitForExit(10.0);
    ASSERT_TRUE(status) << "the program still runs after its close button";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
    EXPECT_EQ(modeler.stderrText(), "");
}

using Manager = XServer::WindowManager;

// With openbox and without a window manager: the program then gets the focus and the
// close request straight from the harness, and the menus' windows are placed the same.
class MenuKeys : public ::testing::TestWithParam<std::tuple<std::string, Place, Manager>> {};

TEST_P(MenuKeys, KeysWithThePointerOffTheMenuLeaveTheProgramWorking) {
    const auto& [menu, place, manager] = GetParam();
    XServer server(manager);
    Modeler modeler(server);
    const Image before = steadyModel(modeler);
    for (const std::vector<std::string>& keys : keySequences) {
        SCOPED_TRACE("keys " + joined(keys));
        modeler.openMenu(menu);
        modeler.input().moveTo(pointOf(modeler, place));
        for (const std::string& key : keys)
            modeler.input().key(key);
        ASSERT_TRUE(survives(modeler));
        // The keys move the highlight, even to another menu, but pick nothing.
        ASSERT_TRUE(modeler.openMenuArea()) << "the menu closed";
        modeler.closeMenu();
    }
    expectMenusWorkAndCloseEndsWithZero(modeler, before);
}

INSTANTIATE_TEST_SUITE_P(EveryMenuAndPlace, MenuKeys,
                         ::testing::Combine(::testing::Values("File", "View", "Animate"),
                                            ::testing::Values(Place::ModelWindow, Place::SliderPane,
                                                              Place::EmptyMenuBar, Place::Desktop),
                                            ::testing::Values(Manager::Openbox, Manager::Absent)),
                         [](const ::testing::TestParamInfo<MenuKeys::ParamType>& info) {
                             return std::get<0>(info.param) + describe(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) == Manager::Absent
                                         ? "WithoutAWindowManager"
                                         : "");
                         });

// A menu pulled down with the button held, dragged off and given the keys; the release
// there closes it without picking anything.
TEST(MenuKeysWhileDragging, KeysWithTheButtonHeldOffTheMenuLeaveTheProgramWorking) {
    XServer server;
    Modeler modeler(server);
    const Image before = steadyModel(modeler);
    const layout::Menu& view = layout::Menus[1];
    for (Place place : {Place::ModelWindow, Place::EmptyMenuBar, Place::Desktop}) {
        SCOPED_TRACE(describe(place));
        modeler.input().moveTo(modeler.onMain((view.left + view.right) / 2, 12));
        modeler.input().press(Button::Left);
        ASSERT_TRUE(waitUntil([&] { return modeler.openMenuArea().has_value(); }, 10.0))
            << "the menu did not open";
        modeler.input().moveTo(pointOf(modeler, place));
        modeler.input().key("BackSpace");
        modeler.input().key("shift+Tab");
        modeler.input().release(Button::Left);
        ASSERT_TRUE(survives(modeler));
        ASSERT_TRUE(waitUntil([&] { return !modeler.openMenuArea(); }, 10.0))
            << "the menu stayed open after the release";
    }
    expectMenusWorkAndCloseEndsWithZero(modeler, before);
}

// The file chooser's own menus (its "Show:" filter and its favourites button) are the
// toolkit's pop-up menus and crashed the same way. Points in the chooser's window, from
// its screenshot: the middle of each button.
TEST(MenuKeysInTheFileChooser, KeysWithThePointerOffItsMenusLeaveTheProgramWorking) {
    const std::vector<std::pair<std::string, Point>> menus = {{"the \"Show:\" filter", {170, 22}},
                                                              {"the favourites", {367, 22}}};
    XServer server;
    Modeler modeler(server);
    const Image before = steadyModel(modeler);
    const WindowId chooser = files::openChooser(modeler, files::OpenPosition);
    const Rect area = server.geometry(chooser);
    for (const auto& [menu, at] : menus)
        for (const std::vector<std::string>& keys : keySequences) {
            SCOPED_TRACE(menu + ", keys " + joined(keys));
            modeler.input().click({area.x + at.x, area.y + at.y});
            ASSERT_TRUE(waitUntil([&] { return modeler.openMenuArea().has_value(); }, 10.0))
                << "the menu did not open";
            modeler.input().moveTo(pointOf(modeler, Place::ModelWindow));
            for (const std::string& key : keys)
                modeler.input().key(key);
            ASSERT_TRUE(survives(modeler));
            ASSERT_TRUE(modeler.openMenuArea()) << "the menu closed";
            modeler.closeMenu();
        }
    modeler.cancelChooser(chooser);
    expectMenusWorkAndCloseEndsWithZero(modeler, before);
}

// With the pointer on the menu the keys work as the toolkit made them: BackSpace steps back
// to the item above, so Return picks "Flat Shaded" rather than "Wireframe".
TEST(MenuKeysOverTheMenu, BackSpaceStillStepsBack) {
    XServer server;
    Modeler modeler(server);
    modeler.openMenu("View"); // the pointer stays on the title
    for (const std::string key : {"Down", "Down", "Down", "BackSpace", "Return"})
        modeler.input().key(key);
    ASSERT_TRUE(waitUntil([&] { return !modeler.openMenuArea(); }, 10.0));
    EXPECT_EQ(modeler.menuMarks("View"),
              (std::vector<bool>{false, true, false, false, true, false, false}));
}

} // namespace
