#pragma once

// One named numeric parameter of the model: its label and the range, step and start value
// of its slider. The label boxes above the sliders display `name` in place, so a table of
// these must outlive the windows.
struct ControlSpec {
    char name[128]; // NUL-terminated label, at most 127 characters
    float minimum;  // slider lower bound
    float maximum;  // slider upper bound
    float step;     // slider values snap to multiples of this
    float value;    // initial slider value

    ControlSpec();
    ControlSpec(const char* name, float minimum, float maximum, float step, float value);
    ControlSpec(const ControlSpec& other);
    ControlSpec& operator=(const ControlSpec& other);
};
