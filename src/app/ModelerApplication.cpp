#include "app/ModelerApplication.h"

#include "app/ControlSpec.h"
#include "app/MenuKeyGuard.h"
#include "app/ModelerWindow.h"
#include "viewing/ModelerView.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {
ModelerApplication* instance = nullptr;
const double kTimerPeriod = 0.025; // seconds: at most 40 animation frames a second
const int kControlRowHeight = 20;
const int kWindowlessWidth = 225; // the slider pane's width; never drawn without a window

// The decimal a float step stands for: 0.1f widened to double is 0.10000000149..., which
// the slider would take at face value and print with a dozen digits in its value box.
double decimalStep(float step) {
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text - 1, step);
    *end.ptr = '\0';
    return std::strtod(text, nullptr);
}
} // namespace

ModelerApplication* ModelerApplication::Get() {
    if (!instance) instance = new ModelerApplication();
    return instance;
}

// Deleting the window record deletes every widget with it.
ModelerApplication::~ModelerApplication() {
    if (instance == this) instance = nullptr;
    deleteWindowlessControls();
}

// The controls of SetupControls belong to no group: nothing else deletes them.
void ModelerApplication::deleteWindowlessControls() {
    if (window) return;
    for (Fl_Box* label : sliderLabels)
        delete label;
    for (Fl_Value_Slider* slider : sliders)
        delete slider;
    sliderLabels.clear();
    sliders.clear();
}

// One control's hidden label box and slider, made in the current group.
void ModelerApplication::makeControlWidgets(int index, const ControlSpec& control, int width) {
    Fl_Box* label = new Fl_Box(0, 0, width, kControlRowHeight, control.name);
    label->labelsize(10);
    label->hide();
    label->box(FL_FLAT_BOX);
    sliderLabels[index] = label;

    Fl_Value_Slider* slider = new Fl_Value_Slider(0, 0, width, kControlRowHeight);
    slider->type(FL_HOR_SLIDER);
    slider->bounds(control.minimum, control.maximum);
    slider->step(decimalStep(control.step));
    slider->value(control.value);
    slider->hide();
    sliders[index] = slider;
    slider->callback(SliderChanged);
}

// Room for count controls' widgets, none made yet; the animation is off.
void ModelerApplication::startControls(int count) {
    animating = false;
    controlCount = count;
    sliderLabels.assign(count, nullptr);
    sliders.assign(count, nullptr);
}

void ModelerApplication::Setup(ViewFactory factory, const ControlSpec* controls, int count) {
    deleteWindowlessControls();
    window.reset(new ModelerWindow());
    startControls(count);

    Fl_Pack* pack = window->sliderPack;
    const int width = pack->w();
    pack->begin();
    for (int i = 0; i < count; ++i) {
        window->controlList->add(controls[i].name, nullptr);
        makeControlWidgets(i, controls[i], width);
    }
    pack->end();

    Fl_Window* modelWindow = window->modelWindow;
    if (window->view) {
        modelWindow->remove(window->view);
        delete window->view;
        window->view = nullptr;
    }
    modelWindow->begin();
    window->view = factory(0, 0, modelWindow->w(), modelWindow->h(), nullptr);
    Fl_Group::current()->resizable(window->view);
    modelWindow->end();
}

void ModelerApplication::SetupControls(const ControlSpec* controls, int count) {
    deleteWindowlessControls();
    window.reset();
    startControls(count);

    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr); // in no window: these widgets are never shown
    for (int i = 0; i < count; ++i)
        makeControlWidgets(i, controls[i], kWindowlessWidth);
    Fl_Group::current(current);
}

int ModelerApplication::Run() {
    if (controlCount == -1 || !window) {
        std::fprintf(stderr, "ERROR: ModelerApplication must be initialized before Run()!\n");
        return -1;
    }
    Fl::visual(FL_DOUBLE);
    // The toolkit only says "Insufficient GL support" once the window is shown, and goes on
    // with an empty window.
    if (!ModelerView::displayOffersOpenGL())
        std::fprintf(stderr, "Error: the display offers no OpenGL, so the \"Model\" window "
                             "cannot show the creature\n");
    installMenuKeyGuard();
    window->Show();
    Fl::add_timeout(0.0, TimerTick, nullptr);
    return Fl::run();
}

double ModelerApplication::ReadControl(int index) const {
    return sliders[index]->value();
}

void ModelerApplication::WriteControl(int index, double value) {
    sliders[index]->value(value);
}

void ModelerApplication::RevealControl(int index) {
    sliderLabels[index]->show();
    sliders[index]->show();
    window->mainWindow->redraw();
}

void ModelerApplication::ConcealControl(int index) {
    sliderLabels[index]->hide();
    sliders[index]->hide();
    window->mainWindow->redraw();
}

void ModelerApplication::SliderChanged(Fl_Widget*, void*) {
    Get()->window->view->redraw();
}

void ModelerApplication::TimerTick(void*) {
    ModelerApplication* app = Get();
    if (app->animating) app->window->view->redraw();
    Fl::add_timeout(kTimerPeriod, TimerTick, nullptr);
}
