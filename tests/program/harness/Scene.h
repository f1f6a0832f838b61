#pragma once

// Actions on the creature's scene as a person takes them: looking at the model view until
// its picture holds still, posing the creature with a slider, and exporting the scene
// through "File > Save Raytracer File". Free functions on a Modeler, each waiting (by
// polling, with a timeout) for its effect and throwing HarnessFailure when it does not come.

#include "program/harness/Files.h"
#include "program/harness/Modeler.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

// The model view's picture once it holds still: the program has drawn everything asked of
// it so far and two captures in a row agree.
Image steadyModel(Modeler& modeler, double timeoutSeconds = 10.0);

// Waits until the steady picture differs from `before` in more than `minimumPixels` pixels
// (largest channel difference above `tolerance`); returns it.
Image modelChangedFrom(Modeler& modeler, const Image& before, const std::string& awaited,
                       int minimumPixels = 0, int tolerance = 0, double timeoutSeconds = 10.0);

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

// "File > Save Raytracer File" with `name` typed into the chooser: a file in the program's
// working directory. Waits until the file exists there and the program has finished the
// command; returns the file's full path.
std::string exportRayFile(Modeler& modeler, const std::string& name);

// How many lines of `text` are exactly `line`.
int countLines(const std::string& text, const std::string& line);
