#include "app/MenuKeyGuard.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

namespace {
// What the toolkit reports for Shift+Tab when the keyboard map gives that chord its own
// symbol (ISO_Left_Tab); otherwise the key is Tab with Shift held.
const int kBackTab = 0xFE20;

Fl_Event_Dispatch chained = nullptr;

bool stepsBackward(int key) {
    return key == FL_BackSpace || key == kBackTab || (key == FL_Tab && Fl::event_shift());
}

// Top-level windows place themselves in screen coordinates.
bool contains(const Fl_Window& window, int x, int y) {
    return x >= window.x() && x < window.x() + window.w() && y >= window.y() &&
           y < window.y() + window.h();
}

// The grab belongs to a window that spans the whole menu bar but is never shown; only the
// shown menu windows keep the menu's place when the pointer is over them. The empty part
// of the bar counts as off the menu, as it does for the toolkit.
bool pointerOverMenuWindows() {
    const int x = Fl::event_x_root(), y = Fl::event_y_root();
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
        if (window->menu_window() && window->shown() && contains(*window, x, y)) return true;
    return false;
}

int guardMenuKeys(int event, Fl_Window* window) {
    const Fl_Window* grab = Fl::grab();
    if (event == FL_KEYBOARD && grab && grab->menu_window() && stepsBackward(Fl::event_key()) &&
        !pointerOverMenuWindows())
        return 1; // taken: the menu stays as it was
    return chained ? chained(event, window) : Fl::handle_(event, window);
}
} // namespace

void installMenuKeyGuard() {
    if (Fl::event_dispatch() == guardMenuKeys) return;
    chained = Fl::event_dispatch();
    Fl::event_dispatch(guardMenuKeys);
}
