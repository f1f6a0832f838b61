#include "app/MenuKeyGuard.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

namespace {
// What the toolkit reports for Shift+Tab when the keyboard map gives that chord its own
// symbol (ISO_Left_Tab); otherwise the key is Tab with Shift held.
const int kBackTab = 0xFE20;

Fl_Event_Dispatch chained = nullptr;

// The grab of the open menu once the pointer has been off its windows; null otherwise.
const Fl_Window* strayedIn = nullptr;

bool stepsBackward(int key) {
    return key == FL_BackSpace || key == FL_Up || key == kBackTab ||
           (key == FL_Tab && Fl::event_shift());
}

// Top-level windows place themselves in screen coordinates. A few pixels inside the frame:
// on the frame itself the toolkit may find no item.
bool wellInside(const Fl_Window& window, int x, int y) {
    const int inset = 4;
    return x >= window.x() + inset && x < window.x() + window.w() - inset &&
           y >= window.y() + inset && y < window.y() + window.h() - inset;
}

// The grab belongs to a window that spans the whole menu bar but is never shown; only the
// shown menu windows (the open lists and the highlighted title) are the menu's place. The
// empty part of the bar counts as off the menu, as it does for the toolkit.
bool pointerOverMenuWindows() {
    const int x = Fl::event_x_root(), y = Fl::event_y_root();
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
        if (window->menu_window() && window->shown() && wellInside(*window, x, y)) return true;
    return false;
}

int guardMenuKeys(int event, Fl_Window* window) {
    const Fl_Window* grab = Fl::grab();
    if (!grab || !grab->menu_window()) {
        strayedIn = nullptr;
    } else {
        const bool pointerEvent = event == FL_MOVE || event == FL_DRAG || event == FL_KEYBOARD;
        if (pointerEvent && !pointerOverMenuWindows()) strayedIn = grab;
        if (event == FL_KEYBOARD && stepsBackward(Fl::event_key()) && strayedIn == grab)
            return 1; // taken: the menu stays as it was
    }
    return chained ? chained(event, window) : Fl::handle_(event, window);
}
} // namespace

void installMenuKeyGuard() {
    if (Fl::event_dispatch() == guardMenuKeys) return;
    chained = Fl::event_dispatch();
    Fl::event_dispatch(guardMenuKeys);
}
