#pragma once

// FLTK 1.3.8's menus crash on a key that steps backwards (Up, BackSpace, Shift+Tab) once
// the pointer has been off the menu's windows: the backward step then indexes its array of
// menu windows with -1. This dispatch hook swallows those keys from then until that menu
// closes; every other event goes on as before.
void installMenuKeyGuard();
