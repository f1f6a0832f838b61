#include "app/ModelerWindow.h"

#include "app/ModelerApplication.h"
#include "app/Posing.h"
#include "drawing/DrawSettings.h"
#include "drawing/RayFile.h"
#include "files/PositionFile.h"
#include "files/Snapshot.h"
#include "viewing/ModelerView.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <string>

namespace {
// Menu bar and control list live in the main window, whose user data is the record.
ModelerWindow* windowOf(Fl_Widget* widget) {
    return static_cast<ModelerWindow*>(widget->parent()->user_data());
}

template <void (ModelerWindow::*Command)()> void menuCommand(Fl_Widget* widget, void*) {
    (windowOf(widget)->*Command)();
}

template <ShadeMode Style> void styleCommand(Fl_Widget* widget, void*) {
    windowOf(widget)->drawStyle(Style);
}

template <DetailLevel Detail> void detailCommand(Fl_Widget* widget, void*) {
    windowOf(widget)->detail(Detail);
}

void controlListChanged(Fl_Widget* widget, void*) {
    windowOf(widget)->showSelectedControls();
}

// An alert about the file at path. The toolkit draws what follows the last single '@' of a
// label as a symbol, or drops it, so each '@' of the path is doubled: it draws "@@" as one.
void alertAbout(const char* format, const char* path) {
    std::string shown;
    for (const char* c = path; *c; ++c) {
        if (*c == '@') shown += '@';
        shown += *c;
    }
    fl_alert(format, shown.c_str());
}

// clang-format off
#define ITEM(label, callback, flags) {label, 0, callback, nullptr, flags, FL_NORMAL_LABEL, 0, 14, 0}
#define SUBMENU(label) {label, 0, nullptr, nullptr, FL_SUBMENU, FL_NORMAL_LABEL, 0, 14, 0}
#define END_OF_MENU {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0}
} // namespace

Fl_Menu_Item modelerMenu[20] = {
    SUBMENU("File"),
        ITEM("Save Raytracer File", menuCommand<&ModelerWindow::saveRaytracerFile>, 0),
        ITEM("Save Bitmap File",    menuCommand<&ModelerWindow::saveBitmapFile>,    FL_MENU_DIVIDER),
        ITEM("Open Position File",  menuCommand<&ModelerWindow::openPositionFile>,  0),
        ITEM("Save Position File",  menuCommand<&ModelerWindow::savePositionFile>,  FL_MENU_DIVIDER),
        ITEM("Exit",                menuCommand<&ModelerWindow::exit>,              0),
        END_OF_MENU,
    SUBMENU("View"),
        ITEM("Normal",         styleCommand<Smooth>,    FL_MENU_RADIO | FL_MENU_VALUE),
        ITEM("Flat Shaded",    styleCommand<Flat>,      FL_MENU_RADIO),
        ITEM("Wireframe",      styleCommand<Wireframe>, FL_MENU_RADIO | FL_MENU_DIVIDER),
        ITEM("High Quality",   detailCommand<High>,     FL_MENU_RADIO),
        ITEM("Medium Quality", detailCommand<Medium>,   FL_MENU_RADIO | FL_MENU_VALUE),
        ITEM("Low Quality",    detailCommand<Low>,      FL_MENU_RADIO),
        ITEM("Poor Quality",   detailCommand<Poor>,     FL_MENU_RADIO),
        END_OF_MENU,
    SUBMENU("Animate"),
        ITEM("Enable", menuCommand<&ModelerWindow::switchAnimation>, FL_MENU_TOGGLE),
        END_OF_MENU,
    END_OF_MENU,
};
// clang-format on
namespace {
const int kEnableRow = 17; // "Enable", the one item of the Animate menu
} // namespace
Fl_Menu_Item* animateEnableItem = &modelerMenu[kEnableRow];

ModelerWindow::ModelerWindow() {
    mainWindow = new Fl_Window(395, 326, "Orvane Modeler (SP04)");
    mainWindow->callback(WindowClosed, this);
    mainWindow->when(FL_WHEN_NEVER);
    {
        menuBar = new Fl_Menu_Bar(0, 0, 395, 25);
        menuBar->menu(modelerMenu);

        controlList = new Fl_Browser(0, 25, 140, 300, "Controls");
        controlList->type(FL_MULTI_BROWSER);
        controlList->textsize(10);
        controlList->callback(controlListChanged);
        Fl_Group::current()->resizable(controlList);

        sliderScroll = new Fl_Scroll(145, 25, 250, 300);
        sliderScroll->type(Fl_Scroll::VERTICAL_ALWAYS);
        sliderScroll->when(FL_WHEN_CHANGED);
        {
            sliderPack = new Fl_Pack(145, 25, 225, 300);
            sliderPack->end();
        }
        sliderScroll->end();
    }
    mainWindow->end();

    modelWindow = new Fl_Window(kStartViewWidth, kStartViewHeight, "Model");
    modelWindow->callback(WindowClosed, this);
    modelWindow->when(FL_WHEN_NEVER);
    {
        // The placeholder is one pixel short of the window; the real view fills it.
        view = new ModelerView(0, 0, kStartViewWidth, kStartViewHeight - 1, "ModelerView");
        Fl_Group::current()->resizable(view);
    }
    modelWindow->end();
}

ModelerWindow::~ModelerWindow() {
    delete bitmapChooser;
    delete modelWindow; // the view with it, and the view's camera with the view
    delete mainWindow;
}

void ModelerWindow::Show() {
    mainWindow->show();
    modelWindow->show();
    view->show();
}

// The toolkit also calls a window's callback for Escape; only a real close request counts.
void ModelerWindow::WindowClosed(Fl_Widget*, void* data) {
    if (Fl::event() == FL_CLOSE) static_cast<ModelerWindow*>(data)->exit();
}

void ModelerWindow::exit() {
    mainWindow->hide();
    modelWindow->hide();
}

// Picking an item that is marked already redraws too, with the settings unchanged.
void ModelerWindow::drawStyle(ShadeMode style) {
    setShadeMode(style);
    view->redraw();
}

void ModelerWindow::detail(DetailLevel level) {
    setDetailLevel(level);
    view->redraw();
}

// The toolkit has already flipped the mark; the timer does the redrawing.
void ModelerWindow::switchAnimation() {
    ModelerApplication::Get()->animating = animateEnableItem->value() != 0;
}

// A new selection is shown from the top. The pane keeps its scroll position when the
// controls change under it, so one scrolled down a long list would otherwise sit past the
// end of a short one and show nothing.
void ModelerWindow::showSelectedControls() {
    ModelerApplication* app = ModelerApplication::Get();
    bool changed = false;
    for (int i = 0; i < app->ControlCount(); ++i) {
        const bool selected = controlList->selected(i + 1) != 0;
        changed = changed || (app->sliders[i]->visible() != 0) != selected;
        if (selected)
            app->RevealControl(i);
        else
            app->ConcealControl(i);
    }
    if (changed) sliderScroll->scroll_to(0, 0);
}

void ModelerWindow::saveRaytracerFile() {
    const char* path = fl_file_chooser("Save RAY File", "*.ray", nullptr, 0);
    if (path) saveRaytracerFileAs(path);
}

void ModelerWindow::saveRaytracerFileAs(const char* path) {
    // The records carry the modelview matrix of the view's own context, which must exist and
    // be current: checked before the file is touched.
    if (!view->showAndMakeCurrent(path)) {
        alertAbout("Could not write the ray file \"%s\".", path);
        return;
    }
    if (!beginRayFile(path)) {
        fl_alert("Error opening file.");
        return;
    }
    view->draw(); // every shape writes a record instead of drawing
    if (!endRayFile()) alertAbout("Could not write the ray file \"%s\".", path);
}

void ModelerWindow::saveBitmapFile() {
    delete bitmapChooser;
    bitmapChooser = new Fl_File_Chooser(".", "*.bmp", Fl_File_Chooser::CREATE, "Save BMP File");
    bitmapChooser->preview(0);
    bitmapChooser->show();
    // Switched off on every pass, so ticking the preview box cannot turn it on.
    while (bitmapChooser->shown()) {
        bitmapChooser->preview(0);
        Fl::wait();
    }
    const char* path = bitmapChooser->value(1);
    if (!path) return;
    if (!saveSnapshot(*view, *modelWindow, path))
        alertAbout("Could not write the bitmap file \"%s\".", path);
}

void ModelerWindow::savePositionFile() {
    const char* path = fl_file_chooser("Save .pos File", "*.pos", nullptr, 0);
    if (!path) return;
    if (!writePositionFile(path, positionOf(*view->camera)))
        alertAbout("Could not write the position file \"%s\".", path);
}

void ModelerWindow::openPositionFile() {
    const char* path = fl_file_chooser("Open .pos File", "*.pos", nullptr, 0);
    if (!path) return;
    Position position;
    const PositionRead result =
        readPositionFile(path, ModelerApplication::Get()->ControlCount(), position);
    // A file that cannot be opened changes nothing, so there is nothing new to draw.
    if (result == PositionRead::Unreadable) return;
    if (result == PositionRead::Read) applyPosition(position, *view->camera);
    view->redraw();
    if (result == PositionRead::NotPositionFile)
        alertAbout("Could not open \"%s\": it is not a position file. Nothing was changed.", path);
}
