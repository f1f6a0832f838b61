// A storm of random input, as from a person who hits everything at once: clicks and drags
// with each button in both windows, the wheel, list selections, slider drags, keys, menus
// opened, walked with the keys (the pointer on them and off them) and closed. Afterwards
// the program still answers, its close button ends it with status 0, it printed nothing,
// and its resident memory has not grown.
//
// Nothing in the File menu is ever picked: its items open file choosers, which would take
// the storm's keys as file names, and "Exit" ends the program. So the storm never clicks an
// item, and the keys that pick one (Return, KP_Enter, space) go to an open menu only once
// its picture shows that it is not the File menu. It never clicks on a window manager's
// frame or on the desktop either, and leaves out the window manager's own keys (Alt and
// Super chords, Print) and the lock keys.
//
// The seed is new every run and printed; ORVANE_STORM_SEED=N replays a run (the same
// events; the program's timing may still differ) and ORVANE_STORM_EVENTS=N sets their
// number.

#include "program/harness/Files.h"
#include "support/Sanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Keys = std::vector<std::string>;

// Keys that move through an open menu or mean nothing to one.
const Keys walkingKeys = {"Up",
                          "Down",
                          "Left",
                          "Right",
                          "Home",
                          "End",
                          "Prior",
                          "Next",
                          "Tab",
                          "shift+Tab",
                          "ISO_Left_Tab",
                          "BackSpace",
                          "ctrl+BackSpace",
                          "shift+BackSpace",
                          "Delete",
                          "Insert",
                          "ctrl+Tab",
                          "shift+Up",
                          "ctrl+Left",
                          "a",
                          "z",
                          "q",
                          "shift+x",
                          "1",
                          "0",
                          "minus",
                          "plus",
                          "comma",
                          "period",
                          "slash",
                          "F1",
                          "F5",
                          "F10",
                          "F12",
                          "ctrl+a",
                          "ctrl+c",
                          "ctrl+v",
                          "ctrl+z",
                          "KP_Add",
                          "KP_5",
                          "Menu"};
// Keys that pick the highlighted item of an open menu.
const Keys pickingKeys = {"Return", "KP_Enter", "space"};

// The resident set of a process, in kB (VmRSS in /proc/PID/status); -1 if unreadable.
long residentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

unsigned environmentNumber(const char* name, unsigned otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? unsigned(std::stoul(text)) : otherwise;
}

class Storm {
public:
    Storm(Modeler& modeler, unsigned seed) : modeler_(modeler), random_(seed) {
        main_ = modeler.onMain(0, 0);
        model_ = modeler.onModel(0, 0);
    }

    int eventsSent() const { return events_; }

    // Sends random episodes until `events` more events have gone out. Every batch of them is
    // one xdotool call; after each, the storm lets the program catch up and checks that it
    // still runs and shows no menu it should not.
    void rage(int events) {
        const int until = events_ + events;
        while (events_ < until) {
            const int kind = between(0, 99);
            if (kind < 16)
                clickInAWindow();
            else if (kind < 36)
                dragInAWindow();
            else if (kind < 44)
                dragASlider();
            else if (kind < 52)
                turnTheWheel();
            else if (kind < 64)
                pressKeys();
            else if (kind < 68)
                movePointer();
            else if (kind < 94)
                walkAMenu();
            else
                dragThroughAMenu();
            if (batch_.size() > 60 || kind >= 64) settle();
        }
        settle();
    }

private:
    int between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    bool chance(int percent) { return between(0, 99) < percent; }
    template <typename T> const T& pick(const std::vector<T>& from) {
        return from[size_t(between(0, int(from.size()) - 1))];
    }

    void send(std::initializer_list<std::string> command, int events = 1) {
        batch_.insert(batch_.end(), command);
        events_ += events;
    }
    void moveTo(Point p) { send({"mousemove", std::to_string(p.x), std::to_string(p.y)}); }
    void key(const std::string& chord) { send({"key", "--delay", "2", chord}); }
    void button(const char* action, int b) { send({action, std::to_string(b)}); }

    void flush() {
        if (batch_.empty()) return;
        modeler_.input().xdotool(batch_);
        batch_.clear();
    }

    // Lets the program take in what was sent (animating, it may never be idle for long),
    // then checks it still runs and closes any menu that something opened unasked.
    void settle() {
        flush();
        modeler_.awaitIdle(5.0);
        if (!modeler_.running()) {
            const std::optional<ExitStatus> status = modeler_.waitForExit(1.0);
            harnessFail("the program ended during the storm: " +
                        (status ? status->describe() : std::string("?")));
        }
        if (modeler_.openMenuArea()) {
            modeler_.input().note("(a menu was open after the batch; closing it)");
            closeMenus();
        }
    }

    void closeMenus() {
        for (int tries = 0; tries < 4; ++tries) {
            if (waitUntil([&] { return !modeler_.openMenuArea(); }, 5.0)) return;
            modeler_.input().xdotool({"key", "Escape"});
        }
        harnessFail("a menu stayed open after four presses of Escape");
    }

    Point inMain(const Rect& r) {
        return {main_.x + between(r.x, r.x + r.width - 1),
                main_.y + between(r.y, r.y + r.height - 1)};
    }
    // Places to click in: the list's lines and scroll bar, the slider pane and its scroll
    // bar (all below the menu bar), and the view.
    Point inAWindow() {
        switch (between(0, 4)) {
        case 0:
        case 1:
            return inMain({2, 27, 120, 296});
        case 2:
            return inMain({145, 27, 248, 296});
        default:
            return inView();
        }
    }
    Point inView() {
        return {model_.x + between(2, layout::ModelWidth - 3),
                model_.y + between(2, layout::ModelHeight - 4)};
    }
    // Anywhere the pointer may wait while a menu is open: off every menu and title.
    Point offTheMenus() {
        switch (between(0, 3)) {
        case 0:
            return inView();
        case 1:
            return inMain({172, 27, 220, 296}); // the pane, right of any open menu
        case 2:
            return inMain({170, 3, 222, 19}); // the menu bar right of the titles
        default:
            return {between(20, 1200), between(450, 1000)}; // the desktop, below both windows
        }
    }
    Point title(const layout::Menu& menu) {
        return {main_.x + between(menu.left + 4, menu.right - 4), main_.y + between(6, 18)};
    }
    // Over item i of the menu with this title, where its list opens below the bar.
    Point overItem(const layout::Menu& menu, int item) {
        return {main_.x + menu.left + between(10, 60),
                main_.y + layout::MenuBarHeight + layout::MenuItemTop +
                    item * layout::MenuItemHeight + between(4, layout::MenuItemHeight - 5)};
    }

    void clickInAWindow() {
        moveTo(inAWindow());
        const int b = between(1, 3);
        const char* modifier = chance(70) ? nullptr : chance(50) ? "ctrl" : "shift";
        if (modifier) send({"keydown", modifier});
        if (chance(15))
            send({"click", "--repeat", "2", "--delay", "30", std::to_string(b)}, 2);
        else
            button("click", b);
        if (modifier) send({"keyup", modifier});
    }

    // Within one window: the list and the pane in the main one, or the view.
    void dragInAWindow() {
        const bool view = chance(50);
        auto somewhere = [&] { return view ? inView() : inMain({2, 27, 390, 296}); };
        const int b = between(1, 3);
        moveTo(somewhere());
        button("mousedown", b);
        for (int steps = between(1, 8); steps > 0; --steps)
            moveTo(somewhere());
        button("mouseup", b);
    }

    void dragASlider() {
        const Rect slider = layout::sliderBox(between(0, 6));
        const int y = slider.y + slider.height / 2;
        moveTo({main_.x + slider.x + between(0, slider.width - 1), main_.y + y});
        button("mousedown", 1);
        for (int steps = between(1, 6); steps > 0; --steps)
            moveTo({main_.x + slider.x + between(-20, slider.width + 20), main_.y + y});
        button("mouseup", 1);
    }

    void turnTheWheel() {
        moveTo(inAWindow());
        const int b = chance(50) ? 4 : 5;
        for (int notches = between(1, 5); notches > 0; --notches)
            button("click", b);
    }

    // To whichever window has the focus (openbox gives it to the one clicked last).
    void pressKeys() {
        for (int keys = between(1, 6); keys > 0; --keys)
            key(chance(85) ? pick(walkingKeys) : chance(60) ? pick(pickingKeys) : "Escape");
    }

    void movePointer() {
        for (int moves = between(1, 4); moves > 0; --moves)
            moveTo(chance(50) ? offTheMenus() : inAWindow());
    }

    // A menu opened with a click on its title, walked with keys and the pointer (on its
    // items, on other titles, off the menus), then closed with Escape, a click elsewhere, or
    // by picking an item once its picture shows the menu is not the File menu.
    void walkAMenu() {
        settle();
        moveTo(title(pick(layout::Menus)));
        button("click", 1);
        for (int steps = between(2, 20); steps > 0; --steps) {
            const int kind = between(0, 9);
            if (kind < 6)
                key(pick(walkingKeys));
            else if (kind < 8)
                moveTo(offTheMenus());
            else if (kind < 9)
                moveTo(title(pick(layout::Menus)));
            else {
                const layout::Menu& menu = pick(layout::Menus);
                moveTo(overItem(menu, between(0, int(menu.items.size()) - 1)));
            }
        }
        const int end = between(0, 9);
        if (end < 3 && pickIfNotTheFileMenu()) return;
        if (end < 8) {
            key("Escape");
        } else {
            moveTo(inView());
            button("click", 1);
        }
        flush();
        closeMenus();
    }

    // With the program caught up: picks the highlighted item with a picking key if the open
    // menu is not the File menu. False, with the menu left open, otherwise.
    bool pickIfNotTheFileMenu() {
        flush();
        if (!modeler_.awaitIdle(5.0)) return false;
        const std::optional<Rect> area = modeler_.openMenuArea();
        if (!area) return false;
        // A menu's list opens under its title; the File title is the first.
        const layout::Menu* nearest = nullptr;
        for (const layout::Menu& menu : layout::Menus)
            if (!nearest || std::abs(area->x - main_.x - menu.left) <
                                std::abs(area->x - main_.x - nearest->left))
                nearest = &menu;
        if (nearest->title == "File") return false;
        key(pick(pickingKeys));
        flush();
        closeMenus();
        return true;
    }

    // The View or Animate menu pulled down with the button held and released over one of
    // its items (picking it) or off the menus. A key pressed on the way may have moved the
    // highlight to another menu, the File menu too, so then the release is off the menus.
    void dragThroughAMenu() {
        settle();
        const layout::Menu& menu = layout::Menus[size_t(between(1, 2))];
        moveTo(title(menu));
        button("mousedown", 1);
        bool keyed = false;
        for (int steps = between(1, 6); steps > 0; --steps) {
            if (chance(25)) {
                key(pick(walkingKeys));
                keyed = true;
            } else {
                moveTo(chance(70) ? overItem(menu, between(0, int(menu.items.size()) - 1))
                                  : offTheMenus());
            }
        }
        if (keyed || chance(30))
            moveTo(offTheMenus());
        else
            moveTo(overItem(menu, between(0, int(menu.items.size()) - 1)));
        button("mouseup", 1);
        flush();
        closeMenus();
    }

    Modeler& modeler_;
    std::mt19937 random_;
    Point main_, model_; // the client areas' top-left corners on the screen
    std::vector<std::string> batch_;
    int events_ = 0;
};

// Every style and quality and the animation once, so that the memory they take has been
// taken before the first measurement.
void visitEverySetting(Modeler& modeler) {
    for (const std::string& item : layout::Menus[1].items)
        modeler.pickMenuItem("View", item);
    modeler.pickMenuItem("Animate", "Enable");
    modeler.pickMenuItem("Animate", "Enable");
}

TEST(EventStorm, ProgramSurvivesAnswersAndEndsNormally) {
    const unsigned seed = environmentNumber("ORVANE_STORM_SEED", std::random_device{}());
    const int events = int(environmentNumber("ORVANE_STORM_EVENTS", 3000));
    std::printf("event storm: seed %u, %d events (replay: ORVANE_STORM_SEED=%u)\n", seed, events,
                seed);
    SCOPED_TRACE("event storm seed " + std::to_string(seed) +
                 ", replay with ORVANE_STORM_SEED=" + std::to_string(seed));
    const auto start = std::chrono::steady_clock::now();

    XServer server;
    Modeler modeler(server);
    Storm storm(modeler, seed);
    long warmKb = -1, halfKb = -1, endKb = -1;
    try {
        visitEverySetting(modeler);
        storm.rage(events / 4);
        visitEverySetting(modeler);
        modeler.awaitIdle(5.0);
        warmKb = residentKb(modeler.pid());
        const int half = (events - storm.eventsSent()) / 2;
        storm.rage(half);
        modeler.awaitIdle(5.0);
        halfKb = residentKb(modeler.pid());
        storm.rage(events - storm.eventsSent());
        modeler.awaitIdle(5.0);
        endKb = residentKb(modeler.pid());
    } catch (const HarnessFailure& failure) {
        FAIL() << failure.what() << " after " << storm.eventsSent() << " events";
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("event storm: %d events in %.0f s; resident %ld kB after warm-up, %ld kB half "
                "way, %ld kB at the end\n",
                storm.eventsSent(), seconds, warmKb, halfKb, endKb);
    ::testing::Test::RecordProperty("events", storm.eventsSent());
    ::testing::Test::RecordProperty("resident_growth_kB", int(endKb - warmKb));

    // Still answering: the animation switched off through its menu if the storm left it on,
    // then a selection shows its sliders and a new one takes their place.
    if (modeler.menuMarks("Animate")[0]) modeler.pickMenuItem("Animate", "Enable");
    modeler.clickControl("X Position");
    modeler.ctrlClickControl("Tail");
    auto showsRows = [](int rows) {
        return [rows](const Image& main) {
            for (int k = 0; k < 3; ++k)
                if (main.crop(layout::labelBox(k)).isUniform() == (k < rows)) return false;
            return true;
        };
    };
    const Rect wholeMain{0, 0, layout::MainWidth, layout::MainHeight};
    modeler.waitForMain(wholeMain, showsRows(2), "two revealed controls");
    modeler.clickControl("Tail");
    modeler.waitForMain(wholeMain, showsRows(1), "one revealed control");

    // In the sanitizer build the program keeps freed blocks aside for a while to catch late
    // uses, so its resident memory says nothing about leaks; LeakSanitizer checks them at exit
    // instead, and a leak report would show on stderr and in the exit status.
    if (!kSanitizerBuild) {
        // Memory that grows with the events grows in both halves. A frame drawn while
        // llvmpipe's threads lag behind (a loaded machine) can leave the heap's high-water
        // mark some 40 MB up, once: the allocator keeps that, and it is no leak.
        EXPECT_LT(std::min(halfKb - warmKb, endKb - halfKb), 4 * 1024)
            << "resident memory grew in both halves of the storm: " << warmKb << " kB, then "
            << halfKb << " kB, then " << endKb << " kB";
    }
    modeler.closeWindow(modeler.mainWindow());
    std::optional<ExitStatus> status = modeler.waitForExit(20.0);
    ASSERT_TRUE(status) << "the program still runs after its close button";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
    EXPECT_EQ(modeler.stderrText(), "");
}

} // namespace
