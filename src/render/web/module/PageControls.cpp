// The application object of the web page's module. The page has no toolkit: its range inputs
// are the sliders, and the values they stand for are kept here, as doubles, exactly as the
// modeler's sliders keep them (stored as given, neither clamped nor snapped), so that the
// creature reads its controls through the very gateway it reads them through in the modeler.

#include "app/ModelerApplication.h"

#include "app/ControlSpec.h"

#include <vector>

// The page has no windows: in the module, their record is empty, and never made.
class ModelerWindow {};

namespace {
std::vector<double> values; // by control index
} // namespace

ModelerApplication* ModelerApplication::Get() {
    static ModelerApplication* instance = new ModelerApplication(); // lives as long as the page
    return instance;
}

void ModelerApplication::SetupControls(const ControlSpec* controls, int count) {
    controlCount = count;
    values.assign(count, 0);
    for (int i = 0; i < count; ++i)
        values[i] = controls[i].value;
}

double ModelerApplication::ReadControl(int index) const {
    return values[index];
}

void ModelerApplication::WriteControl(int index, double value) {
    values[index] = value;
}
