#pragma once

// What the modeler's windows look like from outside: titles, sizes, where the widgets sit
// (in window coordinates) and the menus. The pixel figures were measured on screenshots of
// the running program; the program tests check them, so a layout change shows up as a
// failing shell test rather than as clicks that silently miss.

#include "program/harness/Image.h"

#include <string>
#include <vector>

namespace layout {

inline const std::string MainTitle = "Orvane Modeler (SP04)";
inline const std::string ModelTitle = "Model";
constexpr int MainWidth = 395, MainHeight = 326;
constexpr int ModelWidth = 340, ModelHeight = 296;

// Where the harness puts the two windows' client areas on the 1280x1024 screen: apart, and
// with the window manager's title bars in view.
constexpr int MainX = 20, MainY = 40;
constexpr int ModelX = 640, ModelY = 40;

// ---- Menu bar (main window) ----
constexpr int MenuBarHeight = 25;

struct Menu {
    std::string title;
    int left, right; // the title's extent on the bar
    std::vector<std::string> items;
};

// clang-format off
inline const std::vector<Menu> Menus = {
    {"File", 3, 39,
     {"Save Raytracer File", "Save Bitmap File", "Open Position File", "Save Position File",
      "Exit"}},
    {"View", 44, 89,
     {"Normal", "Flat Shaded", "Wireframe", "High Quality", "Medium Quality", "Low Quality",
      "Poor Quality"}},
    {"Animate", 94, 165, {"Enable"}},
};
// clang-format on

// In an open menu (a window of its own), measured from the menu window's top-left corner:
// item i spans MenuItemTop + i * MenuItemHeight, MenuItemHeight rows; dividers take no room.
constexpr int MenuItemTop = 1;
constexpr int MenuItemHeight = 21;
// The radio circle or check box at the left of an item: its centre column.
constexpr int MenuMarkCentreX = 10;

// ---- Control list (main window) ----
// clang-format off
inline const std::vector<std::string> ControlNames = {
    "X Position", "Y Position", "Z Position", "Animation", "Dodecahedron 0n/Off",
    "Fire 0n/Off", "Chest Angle", "Neck Angle", "Head Angle", "Tail", "Tail Base",
    "Wing Span", "Wing Flap", "RF Tight", "RF Shin", "RF Ankle", "LF Tight", "LF Shin",
    "LF Ankle", "RB Tight", "RB Shin", "RB Ankle", "LB Tight", "LB Shin", "LB Ankle"};
// clang-format on
int controlIndex(const std::string& name); // throws HarnessFailure for an unknown name

constexpr Rect ControlList{0, 25, 140, 300};
// Inside the list's 2-pixel frame: the text area, left of the scroll bar.
constexpr Rect ControlLines{2, 27, 120, 296};
constexpr int ControlLineHeight = 13; // text size 10
// Lines 0..21 show whole while the list is scrolled to the top; the rest need scrolling.
constexpr int ControlLinesShownWhole = ControlLines.height / ControlLineHeight;
// The wheel scrolls the list by one line a notch; this many always reach either end.
constexpr int ControlListScrollNotches = 8;

// ---- Slider pane (main window) ----
// The revealed controls stack from the pane's top, each a label box over a slider.
constexpr Rect SliderPane{145, 25, 225, 300};
constexpr int PaneRowHeight = 20;
constexpr int SliderValueBoxWidth = 35; // the number at the slider's left end
inline Rect labelBox(int k) {
    return {145, 25 + 40 * k, 225, PaneRowHeight};
}
inline Rect sliderBox(int k) {
    return {145, 25 + 40 * k + 20, 225, PaneRowHeight};
}
inline Rect sliderValueBox(int k) {
    Rect s = sliderBox(k);
    return {s.x, s.y, SliderValueBoxWidth, s.height};
}
// Across a slider's box: the middle of its track, right of the value box.
constexpr int SliderMiddle = SliderValueBoxWidth + (SliderPane.width - SliderValueBoxWidth) / 2;
// The k-th row of revealed controls: its label box over its slider.
inline Rect paneRow(int k) {
    Rect label = labelBox(k);
    return {label.x, label.y, label.width, 2 * PaneRowHeight};
}
// The part of the pane below the first `rows` rows of revealed controls.
inline Rect paneBelow(int rows) {
    int top = paneRow(rows).y;
    return {SliderPane.x, top, SliderPane.width, SliderPane.y + SliderPane.height - top};
}

} // namespace layout
