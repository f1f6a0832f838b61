/*
 * Drives the modeler's window through whole user actions and judges the outcome by captured pixels
 * or by a file on disk. Waiting for a change is built on waiting for stillness: modelChangedFrom
 * calls steadyModel in each of its polls, so a half-drawn frame is never compared. The slider
 * functions work on the first row of the pane, so a control has to be revealed there before it is
 * dragged. A wait that runs out ends in an exception, not in a return value.
 */
#include "program/harness/Scene.h"

#include "program/harness/Wait.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

Image steadyModel(Modeler& modeler, double timeoutSeconds) {
    Image shot;
    bool steady = waitUntil(
        [&] {
            // A program that is still busy costs no capture; the poll simply ends and the next one
            // asks again.
            if (!modeler.awaitIdle(1.0)) return false;
            // The last frame's pixels may still be on their way to the server.
            shot = modeler.captureModel();
            // The second capture is taken only for comparison. One differing pixel rejects the
            // pair, and the next poll starts with two new captures.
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
            // This inner wait has its own full timeout and throws if the picture keeps moving, so
            // that failure is reported as unsteadiness and not as a missing change.
            shot = steadyModel(modeler, timeoutSeconds);
            different = shot.countDifferent(before, tolerance);
            // The comparison is strict: with minimumPixels at 0 one differing pixel is enough,
            // with 50 it takes 51.
            return different > minimumPixels;
        },
        timeoutSeconds);
    if (!changed)
        harnessFail("the model view did not show " + awaited + " within " +
                    std::to_string(timeoutSeconds) + " s (" + std::to_string(different) +
                    " pixels differ, more than " + std::to_string(minimumPixels) + " awaited)");
    return shot;
}

Image labelOf(const Image& row) {
    return row.crop({0, 0, row.width, layout::PaneRowHeight});
}
Image sliderOf(const Image& row) {
    return row.crop({0, layout::PaneRowHeight, row.width, layout::PaneRowHeight});
}

bool showsControls(const Image& main, int count) {
    for (int k = 0; k < count; ++k) {
        const Image row = main.crop(layout::paneRow(k));
        if (labelOf(row).isUniform() || sliderOf(row).isUniform()) return false;
    }
    // The rows above prove at least count controls; this line proves there are no more. A pane
    // with three controls fails for count 2 because the third row is not uniform.
    return main.crop(layout::paneBelow(count)).isUniform();
}

void revealFirstControl(Modeler& modeler, const std::string& name) {
    modeler.clickControl(name);
    modeler.waitForMain(
        Rect{0, 0, layout::MainWidth, layout::MainHeight},
        [](const Image& main) { return showsControls(main, 1); },
        "\"" + name + "\" alone in the slider pane");
}

void dragFirstSliderTo(Modeler& modeler, SliderEnd end) {
    // Must be captured before the drag, as the wait below accepts any pixel that differs from it.
    const Image before = modeler.captureSliderValue(0);
    const int middle = layout::SliderMiddle;
    // Well past the end, so that the knob is held there whatever its width.
    const int past = end == SliderEnd::Minimum ? -20 : layout::SliderPane.width + 20;
    modeler.dragSlider(0, middle, past);
    modeler.waitForMain(
        layout::sliderValueBox(0),
        [&](const Image& value) { return value.countDifferent(before) > 0; },
        std::string("the slider's value at its ") +
            (end == SliderEnd::Minimum ? "minimum" : "maximum"));
}

std::string exportRayFile(Modeler& modeler, const std::string& name) {
    const std::string path = modeler.workFile(name);
    files::run(modeler, files::SaveRaytracer, name);
    // A file left by an earlier export under the same name would end this wait at once, so each
    // export needs a fresh name.
    if (!waitUntil([&] { return fs::exists(path); }, 10.0))
        harnessFail("\"Save Raytracer File\" wrote no " + path);
    // The whole export runs inside the menu command: once idle, the file is complete.
    modeler.waitUntilIdle();
    return path;
}

int countLines(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    int count = 0;
    // getline drops the newline, so a last line without one counts too: "a\nb\na" holds "a" twice.
    for (std::string each; std::getline(in, each);)
        if (each == line) ++count;
    return count;
}
