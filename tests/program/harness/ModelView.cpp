/*
 * Waits on the model window by repeated captures, so that tests compare finished pictures.
 * modelChangedFrom() builds on steadyModel(), and each wait that runs out ends in a harness
 * failure naming what was awaited.
 */
#include "program/harness/ModelView.h"

#include "program/harness/Wait.h"

Image steadyModel(Modeler& modeler, double timeoutSeconds) {
    Image shot;
    bool steady = waitUntil(
        [&] {
            // A busy second is not a failure: the look is repeated until the overall timeout.
            if (!modeler.awaitIdle(1.0)) return false;
            // The last frame's pixels may still be on their way to the server.
            shot = modeler.captureModel();
            return modeler.captureModel().countDifferent(shot) == 0;
        },
        timeoutSeconds);
    if (!steady)
        harnessFail("the model view's picture did not hold still within " +
                    std::to_string(timeoutSeconds) + " s");
    return shot;
}

Image modelChangedFrom(Modeler& modeler, const Image& before, const std::string& awaited,
                       int minimumPixels, int tolerance, double timeoutSeconds) {
    Image shot;
    int different = 0;
    bool changed = waitUntil(
        [&] {
            // Each look may use the full timeout, and a view that never rests fails inside
            // steadyModel(), with its message. The comparison below is strict, so a minimum of 0
            // needs one differing pixel.
            shot = steadyModel(modeler, timeoutSeconds);
            different = shot.countDifferent(before, tolerance);
            return different > minimumPixels;
        },
        timeoutSeconds);
    if (!changed)
        harnessFail("the model view did not show " + awaited + " within " +
                    std::to_string(timeoutSeconds) + " s (" + std::to_string(different) +
                    " pixels differ, more than " + std::to_string(minimumPixels) + " awaited)");
    return shot;
}

void minimise(Modeler& modeler, WindowId window) {
    modeler.input().xdotool({"windowminimize", std::to_string(window)});
    if (!modeler.server().waitUntilHidden(window))
        harnessFail("window \"" + modeler.server().title(window) + "\" was not minimised");
}
