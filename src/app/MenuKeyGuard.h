#pragma once

// The toolkit's menus (FLTK 1.3.8 as Debian ships it) crash on a key that steps backwards
// through the items -- Up, BackSpace, or Tab with Shift -- once the pointer has left the
// menu's windows: the menu then counts itself as "no menu", and the backward step looks
// that number up in its array of menu windows without a check (the forward step has one).
// Measured with the menu bar's menus and the file chooser's pop-up menus: over the empty
// part of the bar, below or beside the open list, over another window or the desktop,
// whether the menu was opened by a click or is being dragged through, with a window
// manager or without. Up survives there only while the menu still has an item to step
// from: after Tab has run off the end of the last menu it crashes too. And a random storm
// of input crashed on these keys with the pointer back on the open list, after it had been
// off: the pointer coming back does not always give the menu its place again.
//
// Installs an event dispatch function that, once the pointer has been off the shown menu
// windows (the open lists and the highlighted title) while a menu holds the grab, swallows
// those keys until that menu closes; every other event, and these keys in a menu that has
// kept the pointer, go on as before.
void installMenuKeyGuard();
