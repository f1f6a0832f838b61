#pragma once

// The toolkit's menus (FLTK 1.3.8 as Debian ships it) crash on a key that steps backwards
// through the items -- BackSpace, or Tab with Shift -- once the pointer has left the menu's
// windows: the menu then counts itself as "no menu", and the backward step looks that
// number up in its array of menu windows without a check. Measured with the menu bar's
// menus and the file chooser's pop-up menus: over the empty part of the bar, below or
// beside the open list, over another window or the desktop, whether the menu was opened by
// a click or is being dragged through, with a window manager or without; the other keys
// (Up and Tab among them) are safe there.
//
// Installs an event dispatch function that, while a menu holds the grab and the pointer is
// over none of its shown windows (the open list and the highlighted title), swallows those
// two keys; every other event, and these keys anywhere else, go on as before.
void installMenuKeyGuard();
