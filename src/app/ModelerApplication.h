#pragma once

#include <memory>
#include <vector>

class Fl_Box;
class Fl_Value_Slider;
class Fl_Widget;
class ModelerView;
class ModelerWindow;
struct ControlSpec;

// Makes the model view that fills the "Model" window; the new view belongs to the FLTK
// group that is current when it is called.
typedef ModelerView* (*ViewFactory)(int x, int y, int w, int h, const char* label);

// The one application object: owns the windows and the per-control widgets, runs the event
// loop, and is the gateway to the control values, which live only in the sliders.
class ModelerApplication {
public:
    static ModelerApplication* Get();
    ~ModelerApplication();

    void Setup(ViewFactory factory, const ControlSpec* controls, int count);
    // The controls alone, without windows, control list or view, for drawing the model into
    // a GL context of one's own where there may be no display at all: the toolkit opens the
    // display as soon as the control list measures a line. The sliders are made as Setup
    // makes them, only outside any window, so the values behave exactly as in the program.
    // Only the values work then: Run is refused, and nothing may reveal or conceal controls.
    void SetupControls(const ControlSpec* controls, int count);
    int Run();

    // Indices run from 0 to ControlCount() - 1 and are not checked.
    double ReadControl(int index) const;
    void WriteControl(int index, double value); // neither clamps, snaps nor redraws the view
    int ControlCount() const { return controlCount; }
    void RevealControl(int index);
    void ConcealControl(int index);

    static void SliderChanged(Fl_Widget* widget, void* data);
    static void TimerTick(void* data);

    std::unique_ptr<ModelerWindow> window; // null after SetupControls
    int controlCount = -1;                 // -1 until Setup
    std::vector<Fl_Box*> sliderLabels;     // by control index; the slider pack owns them
    std::vector<Fl_Value_Slider*> sliders; // by control index; the slider pack owns them
    bool animating = false;                // the Animate menu's "Enable" mark

private:
    ModelerApplication() = default;
    void startControls(int count);
    void deleteWindowlessControls();
    void makeControlWidgets(int index, const ControlSpec& control, int width);
};
