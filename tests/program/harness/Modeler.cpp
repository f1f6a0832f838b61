#include "program/harness/Modeler.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>

#ifndef ORVANE_MODELER_PATH
#error "ORVANE_MODELER_PATH must name the built orvane-modeler"
#endif

namespace {

const layout::Menu& menuTitled(const std::string& title) {
    for (const layout::Menu& menu : layout::Menus)
        if (menu.title == title) return menu;
    harnessFail("the menu bar has no menu \"" + title + "\"");
}

int itemIndex(const layout::Menu& menu, const std::string& label) {
    for (size_t i = 0; i < menu.items.size(); ++i)
        if (menu.items[i] == label) return int(i);
    harnessFail("the menu \"" + menu.title + "\" has no item \"" + label + "\"");
}

int itemCentreY(int item) {
    return layout::MenuItemTop + item * layout::MenuItemHeight + layout::MenuItemHeight / 2;
}

} // namespace

int layout::controlIndex(const std::string& name) {
    for (size_t i = 0; i < ControlNames.size(); ++i)
        if (ControlNames[i] == name) return int(i);
    harnessFail("there is no control \"" + name + "\"");
}

Modeler::Modeler(XServer& server, const std::vector<std::string>& wrapper)
    : server_(server), input_(server), work_("orvane-work"), home_("orvane-home"),
      output_("orvane-output") {
    LaunchOptions options;
    options.env = server_.clientEnvironment();
    options.env.push_back("HOME=" + home_.path()); // the toolkit keeps preferences there
    options.env.push_back("MESA_SHADER_CACHE_DIR=" ORVANE_TEST_SHADER_CACHE);
    options.workDir = work_.path();
    options.stdoutPath = output_.path("stdout.txt");
    options.stderrPath = output_.path("stderr.txt");
    std::vector<std::string> command = wrapper;
    command.push_back(ORVANE_MODELER_PATH);
    process_ = std::make_unique<Process>(command, options);
    // Best effort: a program that animates may never sit idle for long.
    input_.beforeEachAction([this] {
        if (!awaitIdle(3.0)) input_.note("(the program stayed busy; going on)");
    });
    try {
        showWindows();
    } catch (const HarnessFailure&) {
        // The destructor does not run for a constructor that throws.
        saveFailureArtifacts();
        throw;
    }
}

void Modeler::showWindows() {
    main_ = server_.waitForWindow(layout::MainTitle, 20.0);
    model_ = server_.waitForWindow(layout::ModelTitle, 20.0);
    // Without moving them the two windows may overlap, the model window over the menu bar.
    placeWindow(main_, layout::MainX, layout::MainY);
    placeWindow(model_, layout::ModelX, layout::ModelY);
    // A moved window is drawn anew; wait for the list's white lines and the grey menu bar.
    waitForMain(
        {0, 0, layout::MainWidth, layout::MainHeight},
        [](const Image& shot) {
            return shot.count({255, 255, 255}) > 10000 &&
                   shot.crop({200, 2, 150, 20}).isUniform() && shot.pixel(200, 10) != Rgb{0, 0, 0};
        },
        "its menu bar and control list");
    input_.note("the modeler's windows are in place");
}

Modeler::~Modeler() {
    if (::testing::Test::HasFailure() || std::uncaught_exceptions() > 0) saveFailureArtifacts();
    if (process_ && process_->running()) process_->stop(1.0);
}

void Modeler::placeWindow(WindowId window, int x, int y) {
    input_.xdotool({"windowmove", std::to_string(window), std::to_string(x), std::to_string(y)});
    bool placed = waitUntil(
        [&] {
            Rect r = server_.geometry(window);
            return r.x == x && r.y == y;
        },
        10.0);
    if (!placed)
        harnessFail("window \"" + server_.title(window) + "\" did not move to " +
                    std::to_string(x) + "," + std::to_string(y) + "; it is at " +
                    server_.geometry(window).describe());
}

std::filesystem::path artifactFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const char* base = std::getenv("ORVANE_PROGRAM_ARTIFACTS");
    return std::filesystem::path(base && *base ? base : "program-artifacts") /
           (test ? std::string(test->test_suite_name()) + "." + test->name() : "unknown");
}

void Modeler::saveFailureArtifacts() {
    try {
        const std::filesystem::path dir = artifactFolder();
        std::filesystem::create_directories(dir);
        server_.capture(Rect{0, 0, XServer::ScreenWidth, XServer::ScreenHeight})
            .writePng((dir / "screen.png").string());
        std::filesystem::copy_file(output_.path("stderr.txt"), dir / "stderr.txt",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(output_.path("stdout.txt"), dir / "stdout.txt",
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream actions(dir / "actions.log");
        for (const std::string& line : input_.log())
            actions << line << "\n";
        std::ofstream state(dir / "state.txt");
        state << "program: " << (process_->running() ? "running" : "ended") << ", in "
              << readFile("/proc/" + std::to_string(process_->pid()) + "/wchan") << "\n"
              << server_.describe();
        std::fprintf(stderr, "program test artifacts: %s\n",
                     std::filesystem::absolute(dir).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "could not save the program test artifacts: %s\n", e.what());
    }
}

bool Modeler::running() {
    return process_->running();
}

bool Modeler::awaitIdle(double timeoutSeconds) {
    // /proc/PID/syscall names the call the main thread is blocked in ("running" when it is
    // not in one). The toolkit waits for events in select (pselect6) or poll; drawing waits
    // for the renderer's threads in futex instead. Events sent before the first look have
    // reached the program (xdotool syncs with the server before it exits), and an arrived
    // event wakes it within microseconds: two looks in a row find it still waiting only
    // when it has nothing left to do.
    const std::string path = "/proc/" + std::to_string(process_->pid()) + "/syscall";
    auto waitingForEvents = [&] {
        std::ifstream in(path);
        long number = -1;
        if (!(in >> number)) return false;
        return number == SYS_select || number == SYS_pselect6 || number == SYS_poll ||
               number == SYS_ppoll;
    };
    int idleLooks = 0;
    return waitUntil(
        [&] {
            idleLooks = waitingForEvents() ? idleLooks + 1 : 0;
            return idleLooks >= 2;
        },
        timeoutSeconds, 0.002);
}

void Modeler::waitUntilIdle(double timeoutSeconds) {
    if (awaitIdle(timeoutSeconds)) return;
    if (!running()) harnessFail("the program ended while the harness waited for it");
    harnessFail("the program stayed busy for " + std::to_string(timeoutSeconds) + " s");
}

std::optional<ExitStatus> Modeler::waitForExit(double timeoutSeconds) {
    return process_->waitForExit(timeoutSeconds);
}

std::string Modeler::stderrText() const {
    return readFile(output_.path("stderr.txt"));
}

std::string Modeler::stdoutText() const {
    return readFile(output_.path("stdout.txt"));
}

Point Modeler::onMain(int x, int y) const {
    Rect r = server_.geometry(main_);
    return {r.x + x, r.y + y};
}

Point Modeler::onModel(int x, int y) const {
    Rect r = server_.geometry(model_);
    return {r.x + x, r.y + y};
}

Image Modeler::captureMain() const {
    return server_.capture(main_);
}

Image Modeler::captureMain(const Rect& area) const {
    Point origin = onMain(area.x, area.y);
    return server_.capture(Rect{origin.x, origin.y, area.width, area.height});
}

Image Modeler::captureModel() const {
    return server_.capture(model_);
}

// ---- Menus ----

// The menu's own window is the largest popup; the highlighted title is a smaller one.
std::optional<Rect> Modeler::openMenuArea() const {
    std::optional<Rect> largest;
    for (WindowId popup : server_.popupWindows()) {
        Rect r = server_.geometry(popup);
        if (!largest || r.width * r.height > largest->width * largest->height) largest = r;
    }
    return largest;
}

Rect Modeler::openMenu(const std::string& title) {
    const layout::Menu& menu = menuTitled(title);
    input_.note("open the menu " + title);
    takeFocus(main_);
    input_.click(onMain((menu.left + menu.right) / 2, layout::MenuBarHeight / 2));
    Rect area;
    Image last;
    // Drawn once the picture holds still and shows more than a background.
    bool drawn = waitUntil(
        [&] {
            std::optional<Rect> found = openMenuArea();
            if (!found) return false;
            area = *found;
            Image now = server_.capture(area);
            bool still = !now.isUniform() && now.countDifferent(last) == 0 &&
                         area.height >= int(menu.items.size()) * layout::MenuItemHeight;
            last = now;
            return still;
        },
        10.0, 0.03);
    if (!drawn)
        harnessFail("the menu \"" + title + "\" did not open (" +
                    std::to_string(server_.popupWindows().size()) + " popup windows)");
    input_.note("the menu " + title + " is open at " + area.describe());
    return area;
}

void Modeler::closeMenu() {
    input_.key("Escape");
    if (!waitUntil([&] { return !openMenuArea(); }, 10.0))
        harnessFail("the open menu did not close on Escape");
}

void Modeler::pickMenuItem(const std::string& title, const std::string& label) {
    int item = itemIndex(menuTitled(title), label);
    Rect menu = openMenu(title);
    input_.click({menu.x + menu.width / 2, menu.y + itemCentreY(item)});
    if (!waitUntil([&] { return !openMenuArea(); }, 10.0))
        harnessFail("the menu \"" + title + "\" stayed open after picking \"" + label + "\"");
}

std::vector<bool> Modeler::menuMarks(const std::string& title) {
    const layout::Menu& menu = menuTitled(title);
    Image shot = server_.capture(openMenu(title));
    closeMenu();
    std::vector<bool> marks;
    for (size_t i = 0; i < menu.items.size(); ++i)
        marks.push_back(itemMarked(shot, int(i)));
    return marks;
}

bool Modeler::itemMarked(const Image& menu, int item) {
    // A set radio mark is a dark dot in the middle of the circle, a set toggle a dark check
    // in its box; unset, the middle is light.
    Image middle = menu.crop({layout::MenuMarkCentreX - 2, itemCentreY(item) - 2, 5, 5});
    int dark = 0;
    for (int y = 0; y < middle.height; ++y)
        for (int x = 0; x < middle.width; ++x)
            if (middle.pixel(x, y).brightness() < 100) ++dark;
    return dark >= 5;
}

// ---- Control list ----

Point Modeler::scrollControlList(ListEnd end, int row) {
    const Rect& lines = layout::ControlLines;
    Point centre = onMain(lines.x + lines.width / 2, lines.y + lines.height / 2);
    input_.scroll(centre, end == ListEnd::Top ? -layout::ControlListScrollNotches
                                              : layout::ControlListScrollNotches);
    // Scrolled to the bottom, the last line ends at the bottom of the text area.
    int top = end == ListEnd::Top ? lines.y + row * layout::ControlLineHeight
                                  : lines.y + lines.height - (row + 1) * layout::ControlLineHeight;
    return onMain(lines.x + 40, top + layout::ControlLineHeight / 2);
}

Point Modeler::scrollToControl(const std::string& name) {
    int index = layout::controlIndex(name);
    int last = int(layout::ControlNames.size()) - 1;
    // Lines that show whole at the top are clicked there; the others at the bottom end.
    if (index < layout::ControlLinesShownWhole) return scrollControlList(ListEnd::Top, index);
    return scrollControlList(ListEnd::Bottom, last - index);
}

void Modeler::clickControlLine(ListEnd end, int row) {
    takeFocus(main_);
    input_.click(scrollControlList(end, row));
}

void Modeler::dragOverControlLines(int first, int last) {
    if (first < 0 || last >= layout::ControlLinesShownWhole || last < first)
        harnessFail("lines " + std::to_string(first) + " to " + std::to_string(last) +
                    " do not all show whole at the top of the list");
    takeFocus(main_);
    const Point from = scrollControlList(ListEnd::Top, first);
    input_.drag(from, {from.x, from.y + (last - first) * layout::ControlLineHeight});
}

void Modeler::clickControl(const std::string& name) {
    takeFocus(main_);
    input_.click(scrollToControl(name));
}

void Modeler::ctrlClickControl(const std::string& name) {
    takeFocus(main_);
    input_.ctrlClick(scrollToControl(name));
}

// ---- Slider pane ----

void Modeler::dragSlider(int row, int fromX, int toX) {
    Rect slider = layout::sliderBox(row);
    int y = slider.y + slider.height / 2;
    takeFocus(main_);
    input_.drag(onMain(slider.x + fromX, y), onMain(slider.x + toX, y));
}

Image Modeler::captureSliderValue(int row) const {
    return captureMain(layout::sliderValueBox(row));
}

// ---- Model view ----

void Modeler::dragInView(Button button, Point from, Point to, int steps) {
    takeFocus(model_);
    input_.drag(onModel(from.x, from.y), onModel(to.x, to.y), button, steps);
}

void Modeler::dragInViewReleasingAtOnce(Button button, Point from, Point to, int steps) {
    takeFocus(model_);
    input_.dragReleasingAtOnce(onModel(from.x, from.y), onModel(to.x, to.y), button, steps);
}

// ---- File choosers and alerts ----

WindowId Modeler::waitForWindow(const std::string& title, double timeoutSeconds) const {
    return server_.waitForWindow(title, timeoutSeconds);
}

void Modeler::pasteIntoNameField(WindowId chooser, const std::string& text) {
    std::string textFile = output_.path("clipboard.txt");
    std::ofstream(textFile) << text;
    WindowId before = server_.clipboardOwner();
    // -loops 1: xclip serves the clipboard once and exits, so its exit says the paste is done.
    Process xclip({"xclip", "-selection", "clipboard", "-loops", "1", "-quiet", textFile},
                  LaunchOptions{server_.clientEnvironment(), "", "", "", -1});
    bool owned = waitUntil(
        [&] {
            WindowId owner = server_.clipboardOwner();
            return (owner != 0 && owner != before) || !xclip.running();
        },
        10.0);
    if (!owned || !xclip.running()) harnessFail("xclip did not take the clipboard");
    takeFocus(chooser);
    input_.note("paste \"" + text + "\"");
    input_.key("ctrl+a"); // selects all the field holds: the paste replaces it
    input_.key("ctrl+v");
    if (!xclip.waitForExit(10.0)) harnessFail("the file chooser did not fetch the pasted text");
}

void Modeler::typeFileName(WindowId chooser, const std::string& name) {
    // The field holds the folder the first time and the last path chosen after that; and
    // typed into an emptied field, a name is garbled by the chooser's completion. So the
    // working directory goes in first, and the name is typed after it. The chooser
    // completes what the field holds to the first matching entry ("../" after a folder, an
    // existing file after the beginning of its name) and selects the rest: Delete drops it.
    pasteIntoNameField(chooser, workDir() + "/");
    input_.key("Delete");
    input_.key("End");
    input_.type(name);
    input_.key("Delete");
    input_.key("Return");
    if (!server_.waitUntilHidden(chooser))
        harnessFail("the file chooser stayed open after typing \"" + name + "\"");
}

void Modeler::pastePath(WindowId chooser, const std::string& path) {
    pasteIntoNameField(chooser, path);
    input_.key("Return");
    if (!server_.waitUntilHidden(chooser))
        harnessFail("the file chooser stayed open after pasting \"" + path + "\"");
}

void Modeler::cancelChooser(WindowId chooser) {
    takeFocus(chooser);
    input_.key("Escape");
    if (!server_.waitUntilHidden(chooser)) harnessFail("the file chooser did not close on Escape");
}

WindowId Modeler::waitForAlert(double timeoutSeconds) const {
    return server_.waitForWindow("", timeoutSeconds);
}

void Modeler::dismissAlert(WindowId alert) {
    takeFocus(alert);
    input_.key("Return");
    if (!server_.waitUntilHidden(alert)) harnessFail("the alert did not close on Return");
}

// ---- Window controls ----

void Modeler::takeFocus(WindowId window) {
    if (server_.focusedWindow() == window) return;
    input_.note("give the focus to \"" + server_.title(window) + "\"");
    server_.focus(window);
}

void Modeler::closeWindow(WindowId window) {
    if (!awaitIdle(3.0)) input_.note("(the program stayed busy; going on)");
    input_.note("close \"" + server_.title(window) + "\"");
    server_.requestClose(window);
}

void Modeler::pressKey(WindowId window, const std::string& key) {
    takeFocus(window);
    input_.key(key);
}
