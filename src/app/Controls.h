#pragma once

#include "app/ControlSpec.h"

// The creature's controls. A control's index is its position in the table: its slider,
// its control-list line (index + 1) and its line in a position file all follow it.
namespace control {
enum Index : int {
    XPosition,
    YPosition,
    ZPosition,
    Animation,
    DodecahedronSwitch,
    FireSwitch,
    ChestAngle,
    NeckAngle,
    HeadAngle,
    Tail,
    TailBase,
    WingSpan,
    WingFlap,
    RFThigh, // the leg labels read "Tight"
    RFShin,
    RFAnkle,
    LFThigh,
    LFShin,
    LFAnkle,
    RBThigh,
    RBShin,
    RBAnkle,
    LBThigh,
    LBShin,
    LBAnkle,
    Count
};
} // namespace control

// Fills `controls` (control::Count records) from the fixed table of the creature's controls.
void buildControlTable(ControlSpec* controls);
