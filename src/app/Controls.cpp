/*
 * Keeps the controls' labels, ranges, steps and start values as constant rows and copies them into
 * records supplied by the caller.
 */
#include "app/Controls.h"

namespace {
// Rows pair with control::Index by order alone: "Wing Span" is row 11 because control::WingSpan is
// 11. A row left out still compiles, shifting later controls down and leaving a null name at the
// end for copyName to read.
struct Row {
    const char* name;
    float minimum, maximum, step, value;
};

// The switch labels are written with the digit zero in "0n".
// clang-format off
const Row kRows[control::Count] = {
    {"X Position", -5, 5, 0.1f, 0},
    {"Y Position", -5, 5, 0.1f, 0},
    {"Z Position", -5, 5, 0.1f, 0},
    {"Animation", 0, 200, 1, 0},
    {"Dodecahedron 0n/Off", 0, 1, 1, 0},
    {"Fire 0n/Off", 0, 1, 1, 0},
    {"Chest Angle", -15, 10, 0.5f, -13},
    {"Neck Angle", -15, 10, 0.5f, -13},
    {"Head Angle", -30, 30, 1, 0},
    {"Tail", -14, 15, 0.5f, 5},
    {"Tail Base", -14, 15, 0.5f, 0},
    {"Wing Span", 10, 70, 1, 35},
    {"Wing Flap", 23, 70, 1, 30},
    {"RF Tight", 0, 90, 1, 30},
    {"RF Shin", 30, 150, 1, 100},
    {"RF Ankle", -100, 60, 1, -70},
    {"LF Tight", 0, 90, 1, 60},
    {"LF Shin", 30, 150, 1, 40},
    {"LF Ankle", -100, 60, 1, -70},
    {"RB Tight", 40, 100, 1, 60},
    {"RB Shin", 30, 150, 1, 40},
    {"RB Ankle", -100, 60, 1, -70},
    {"LB Tight", 0, 90, 1, 50},
    {"LB Shin", 30, 150, 1, 100},
    {"LB Ankle", -100, 60, 1, -70},
};
// clang-format on
} // namespace

void buildControlTable(ControlSpec* controls) {
    for (int i = 0; i < control::Count; ++i) {
        const Row& row = kRows[i];
        // The assignment copies the label's text into the record's own array.
        controls[i] = ControlSpec(row.name, row.minimum, row.maximum, row.step, row.value);
    }
}
