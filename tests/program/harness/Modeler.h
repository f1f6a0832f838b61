#pragma once

// The modeler as a person sees it: the built program started on a test's X server, its two
// windows placed apart, and the actions a person takes with mouse and keyboard. Every action
// waits (by polling, with a timeout) for its visible effect where it has one, and throws
// HarnessFailure when the effect does not come.
//
// Coordinates given to the actions are window coordinates (origin at the top-left corner of
// the window's client area), as in Layout.h.

#include "program/harness/Failure.h"
#include "program/harness/Image.h"
#include "program/harness/Input.h"
#include "program/harness/Layout.h"
#include "program/harness/Process.h"
#include "program/harness/Wait.h"
#include "program/harness/XServer.h"
#include "support/TempDir.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where a failed test's artifacts are kept: ./program-artifacts/<Suite.Test>/ (the test's
// working directory, the build's tests/ folder under ctest), or under
// $ORVANE_PROGRAM_ARTIFACTS when that is set.
std::filesystem::path artifactFolder();

class Modeler {
public:
    // Starts the program in a fresh working directory (where file names typed into its
    // choosers land) with a fresh HOME, waits for both windows and moves them to
    // layout::MainX/Y and layout::ModelX/Y.
    // `wrapper` goes before the program on its command line (say, valgrind and its options).
    explicit Modeler(XServer& server, const std::vector<std::string>& wrapper = {});
    // Kills the program if it still runs. When the test has failed (or a harness action is
    // throwing), first saves a screenshot and the program's output; see README.md.
    ~Modeler();
    Modeler(const Modeler&) = delete;
    Modeler& operator=(const Modeler&) = delete;

    // ---- The process ----
    bool running();
    pid_t pid() const { return process_->pid(); }
    // How the program ended; nothing if it still runs after timeoutSeconds.
    std::optional<ExitStatus> waitForExit(double timeoutSeconds = 10.0);
    std::string stderrText() const;
    std::string stdoutText() const;
    const std::string& workDir() const { return work_.path(); }
    std::string workFile(const std::string& name) const { return work_.path(name); }

    // Waits until the program's main thread is blocked waiting for events: it has handled
    // every event sent so far and finished the drawing they caused; throws on timeout.
    // Every action waits so before it starts (Input::beforeEachAction), as a person waits
    // to see the effect of the previous one, because the toolkit reads whatever events have
    // queued up in one go, and then:
    // - a click read together with the Escape that closes a menu goes to the closing menu,
    //   and the next menu does not open;
    // - the last motion of a drag read together with the release is dropped, so the knob
    //   or the camera stops short of the drag's end.
    void waitUntilIdle(double timeoutSeconds = 10.0);
    bool awaitIdle(double timeoutSeconds); // the same, answering false on timeout

    // ---- Windows ----
    WindowId mainWindow() const { return main_; }
    WindowId modelWindow() const { return model_; }
    Point onMain(int x, int y) const; // window coordinates to screen coordinates
    Point onModel(int x, int y) const;
    Image captureMain() const;
    Image captureMain(const Rect& area) const; // area in main window coordinates
    Image captureModel() const;

    // Polls captures of a main-window area until ready(image) holds; returns that image.
    // On timeout throws, naming what was awaited.
    template <typename Predicate>
    Image waitForMain(const Rect& area, Predicate ready, const std::string& awaited,
                      double timeoutSeconds = 10.0) const;

    // ---- Menus ----
    // Opens the menu with this title and waits until it is drawn; returns the menu window's
    // area on the screen. The menu stays open until an item is picked or closeMenu.
    Rect openMenu(const std::string& title);
    void closeMenu(); // Escape, then waits until no menu is open
    // Opens the menu, clicks the item and waits until the menu has closed.
    void pickMenuItem(const std::string& title, const std::string& label);
    // Opens the menu, reads which items show a radio or toggle mark, closes it again.
    std::vector<bool> menuMarks(const std::string& title);
    // Whether item i of an open menu's screenshot shows its mark set.
    static bool itemMarked(const Image& menu, int item);
    // Where the open menu is on the screen; nothing when no menu is open.
    std::optional<Rect> openMenuArea() const;

    // ---- Control list ----
    // A plain click on the control's line: the selection becomes that line alone. Scrolls
    // the list first when the line is not in view.
    void clickControl(const std::string& name);
    // A ctrl-click: adds the line to the selection, or takes it out if it was selected.
    void ctrlClickControl(const std::string& name);
    // A plain click on a line by its place rather than its name, for looking at the list
    // itself: the list scrolled to one end, the line `row` lines from the first shown at
    // the top end, or from the last line of the list at the bottom end (row 0 is the last).
    enum class ListEnd { Top, Bottom };
    void clickControlLine(ListEnd end, int row);
    // A drag down the list scrolled to the top, from line `first` to line `last` (both
    // counted from 0 and shown whole there): the selection becomes those lines.
    void dragOverControlLines(int first, int last);

    // ---- Slider pane ----
    // Drags along the middle of the slider in the k-th row of revealed controls (from the
    // top), from x = fromX to x = toX in slider coordinates (0 is the left end of its value
    // box). A press off the knob first makes it jump there; a drag past either end of the
    // slider leaves the value at that end.
    void dragSlider(int row, int fromX, int toX);
    Image captureSliderValue(int row) const; // the value box of the k-th revealed slider

    // ---- Model view ----
    // Press at from, move in steps, release at to; points in view coordinates.
    void dragInView(Button button, Point from, Point to, int steps = 8);
    // The same, with the last move and the release sent together (Input::dragReleasingAtOnce).
    void dragInViewReleasingAtOnce(Button button, Point from, Point to, int steps = 8);

    // ---- File choosers and alerts ----
    WindowId waitForWindow(const std::string& title, double timeoutSeconds = 10.0) const;
    // Types a file name (no path: the toolkit's chooser garbles typed paths) for a file in
    // the working directory, and presses Return; waits until the chooser has closed.
    void typeFileName(WindowId chooser, const std::string& name);
    // Pastes a full path into the name field through the clipboard, in place of what the
    // field holds, and presses Return; waits until the chooser has closed.
    void pastePath(WindowId chooser, const std::string& path);
    void cancelChooser(WindowId chooser); // Escape; waits until it has closed
    // The toolkit's alert box (the one window without a title) and its dismissal with
    // Return, which presses its "Close" button.
    WindowId waitForAlert(double timeoutSeconds = 10.0) const;
    void dismissAlert(WindowId alert);

    // ---- Window controls ----
    void closeWindow(WindowId window); // the window manager's close button
    // Gives the window the keyboard focus, then presses the key (xdotool's key names).
    void pressKey(WindowId window, const std::string& key);

    XServer& server() { return server_; }
    Input& input() { return input_; }

private:
    void showWindows();
    // Scrolls the control list and returns the screen point of a line (see clickControlLine).
    Point scrollControlList(ListEnd end, int row);
    Point scrollToControl(const std::string& name);
    void pasteIntoNameField(WindowId chooser, const std::string& text);
    // Clicks go only to a window that has the keyboard focus already. Under load, a click
    // that the window manager first takes to focus the window (and then passes on) was seen
    // to open no menu.
    void takeFocus(WindowId window);
    void placeWindow(WindowId window, int x, int y);
    void saveFailureArtifacts();

    XServer& server_;
    Input input_;
    TempDir work_;
    TempDir home_;
    TempDir output_;
    std::unique_ptr<Process> process_;
    WindowId main_ = 0;
    WindowId model_ = 0;
};

template <typename Predicate>
Image Modeler::waitForMain(const Rect& area, Predicate ready, const std::string& awaited,
                           double timeoutSeconds) const {
    Image image;
    if (waitUntil([&] { return ready(image = captureMain(area)); }, timeoutSeconds)) return image;
    throw HarnessFailure("the main window did not show " + awaited + " within " +
                         std::to_string(timeoutSeconds) + " s");
}
