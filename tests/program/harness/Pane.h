#pragma once

// The slider pane as a person reads and uses it: its rows of revealed controls, a control
// revealed from the list, a slider dragged to one end.

#include "program/harness/Modeler.h"

#include <string>

// The two halves of a row of revealed controls (a crop of layout::paneRow).
Image labelOf(const Image& row);
Image sliderOf(const Image& row);
// The pane in a capture of the main window shows exactly `count` controls: that many rows
// with a label and a slider drawn, nothing below them.
bool showsControls(const Image& main, int count);

// Clicks the control's line alone and waits until its label and slider fill the first row of
// the slider pane (and nothing else shows). Only for the first reveal: the wait cannot tell
// one control's row from another's.
void revealFirstControl(Modeler& modeler, const std::string& name);

// Drags the slider in the first row from its middle past one end and waits until the value
// it shows has changed; the control then holds that end of its range.
enum class SliderEnd { Minimum, Maximum };
void dragFirstSliderTo(Modeler& modeler, SliderEnd end);
