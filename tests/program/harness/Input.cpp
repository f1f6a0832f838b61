/*
 * Turns mouse and keyboard actions into xdotool commands, each logged with its time before it
 * runs. Actions that must not run into the previous one first call the hook set by
 * beforeEachAction, and pointer moves are confirmed by asking the server. Releases skip the hook,
 * so a caller that needs a pause before one has to wait itself, as drag() does.
 */
#include "program/harness/Input.h"

#include "program/harness/Failure.h"
#include "program/harness/Wait.h"

#include <cstdio>

namespace {
std::string number(int value) {
    return std::to_string(value);
}
std::string number(Button button) {
    return std::to_string(static_cast<int>(button));
}
} // namespace

void Input::note(const std::string& text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%8.3f ",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
    log_.push_back(stamp + text);
}

void Input::xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string line;
    for (const std::string& a : command)
        line += (line.empty() ? "" : " ") + a;
    // Logged before the run, so a command that fails or times out still shows in the log.
    note(line);
    CommandResult result = runCommand(command, server_.clientEnvironment(), 10.0);
    if (result.timedOut || !result.status.exited || result.status.code != 0)
        harnessFail(line + ": " + (result.timedOut ? "timed out" : result.status.describe()) +
                    ": " + result.output);
}

// Not `mousemove --sync`: that waits forever when the pointer is already at the target.
void Input::moveTo(Point p) {
    xdotool({"mousemove", number(p.x), number(p.y)});
    bool arrived = waitUntil(
        [&] {
            // The position starts off the screen, so an unanswered query does not match a target
            // on it.
            int x = -1, y = -1;
            server_.pointer(x, y);
            return x == p.x && y == p.y;
        },
        5.0, 0.005);
    if (!arrived) harnessFail("the pointer did not arrive at " + number(p.x) + "," + number(p.y));
}

void Input::click(Point p, Button button) {
    moveTo(p);
    press(button);
    release(button);
}

void Input::ctrlClick(Point p, Button button) {
    moveTo(p);
    // The program settles before Ctrl goes down, and press() waits again with Ctrl held. Ctrl is
    // let go only after the button, so the whole click carries it.
    waitForProgram();
    xdotool({"keydown", "ctrl"});
    press(button);
    release(button);
    xdotool({"keyup", "ctrl"});
}

void Input::waitForProgram() {
    if (beforeAction_) beforeAction_();
}

void Input::press(Button button) {
    waitForProgram();
    xdotool({"mousedown", number(button)});
}

void Input::release(Button button) {
    xdotool({"mouseup", number(button)});
}

void Input::drag(Point from, Point to, Button button, int steps) {
    moveTo(from);
    press(button);
    // Multiplying before dividing makes the last step land exactly on the target. From x 10 to 15
    // in 8 steps, step 1 stays at 10, step 4 gives 10 + 20 / 8 = 12 and step 8 gives 15.
    for (int i = 1; i <= steps; ++i)
        moveTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    waitForProgram(); // the last motion must not be read together with the release
    release(button);
}

void Input::dragReleasingAtOnce(Point from, Point to, Button button, int steps) {
    moveTo(from);
    press(button);
    // Stops one step short, since the chained call below makes the final move; with one step, that
    // call is the only motion.
    for (int i = 1; i < steps; ++i)
        moveTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    xdotool({"mousemove", number(to.x), number(to.y), "mouseup", number(button)});
}

void Input::scroll(Point p, int notches) {
    moveTo(p);
    waitForProgram();
    // The sign only picks the wheel button, as the repeat count must be positive: -3 becomes three
    // clicks of button 4.
    Button wheel = notches > 0 ? Button::WheelDown : Button::WheelUp;
    xdotool({"click", "--repeat", number(notches > 0 ? notches : -notches), "--delay", "0",
             number(wheel)});
}

void Input::key(const std::string& chord) {
    waitForProgram();
    xdotool({"key", chord});
}

void Input::type(const std::string& text) {
    waitForProgram();
    xdotool({"type", "--delay", "20", text});
}
