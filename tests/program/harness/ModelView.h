#pragma once

// The "Model" window's picture as a person watches it: until it holds still, until it shows
// a change, and the window iconified.

#include "program/harness/Modeler.h"

#include <string>

// The model view's picture once it holds still: the program has drawn everything asked of
// it so far and two captures in a row agree.
Image steadyModel(Modeler& modeler, double timeoutSeconds = 10.0);

// Waits until the steady picture differs from `before` in more than `minimumPixels` pixels
// (largest channel difference above `tolerance`); returns it.
Image modelChangedFrom(Modeler& modeler, const Image& before, const std::string& awaited,
                       int minimumPixels = 0, int tolerance = 0, double timeoutSeconds = 10.0);

// Polls the model window until ready(picture) holds; throws naming what was awaited.
template <typename Predicate>
Image waitForModel(Modeler& modeler, Predicate ready, const std::string& awaited,
                   double timeoutSeconds = 10.0) {
    Image image;
    if (waitUntil([&] { return ready(image = modeler.captureModel()); }, timeoutSeconds))
        return image;
    throw HarnessFailure("the model window did not show " + awaited + " within " +
                         std::to_string(timeoutSeconds) + " s");
}

// Iconifies the window through the window manager and waits until it is off the screen.
void minimise(Modeler& modeler, WindowId window);
