/*
 * Reads the slider pane from pixels alone: a row counts as filled when neither its upper half, the
 * label, nor its lower half, the slider, is one uniform colour. The two actions go through Modeler
 * and then poll captures until the pane, or the slider's value box, shows the effect.
 */
#include "program/harness/Pane.h"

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
    // Rows beyond count would draw here, so this makes the count exact.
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
    // Captured before the drag because the wait below looks for any difference from it, so the
    // slider must not already show that end's value.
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
