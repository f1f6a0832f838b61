#pragma once

// The mouse and keyboard of a test's X server, through xdotool (XTEST events, which the
// program cannot tell from a person's). Coordinates are screen coordinates. Each call
// returns once xdotool has sent its events; the server queues them in order, so events of
// later calls always reach the program after those of earlier ones.

#include "program/harness/XServer.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct Point {
    int x = 0, y = 0;
};

enum class Button { Left = 1, Middle = 2, Right = 3, WheelUp = 4, WheelDown = 5 };

class Input {
public:
    explicit Input(const XServer& server) : server_(server) {}

    // Called before every press, key, typed text and wheel turn, and before the release
    // that ends a drag: lets the program take in the previous action first, as a person
    // waits to see it (see Modeler::waitUntilIdle). The press and release of one click go
    // out together: held down longer than a second, a press is no click to the toolkit.
    void beforeEachAction(std::function<void()> wait) { beforeAction_ = std::move(wait); }

    void moveTo(Point p); // waits until the pointer is there
    void click(Point p, Button button = Button::Left);
    void ctrlClick(Point p, Button button = Button::Left);
    void press(Button button);
    void release(Button button); // at once: no waiting for the program
    // A press at from, steps moves evenly towards to (the last one at to) and a release: one
    // xdotool call per step, because a single chained call loses motion events.
    void drag(Point from, Point to, Button button = Button::Left, int steps = 8);
    // The same drag, but the last move and the release go out in one xdotool call, without
    // waiting for the program: as when a person lets go while the program is still drawing.
    // The toolkit then reads the last motion together with the release.
    void dragReleasingAtOnce(Point from, Point to, Button button = Button::Left, int steps = 8);
    void scroll(Point p, int notches); // wheel: positive scrolls down, negative up
    // One key or chord as xdotool names it ("Escape", "Return", "ctrl+a"), pressed and
    // released in the window that has the keyboard focus.
    void key(const std::string& chord);
    void type(const std::string& text); // typed character by character

    // Runs xdotool with these arguments; throws HarnessFailure if it fails.
    void xdotool(const std::vector<std::string>& arguments);

    // Every xdotool call and every note, with the seconds since this object was made: what
    // a failed test's artifacts show as actions.log.
    void note(const std::string& text);
    const std::vector<std::string>& log() const { return log_; }

private:
    void waitForProgram();

    const XServer& server_;
    std::function<void()> beforeAction_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::vector<std::string> log_;
};
