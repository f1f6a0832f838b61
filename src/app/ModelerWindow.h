#pragma once

#include "drawing/DrawSettings.h"

class Fl_Browser;
class Fl_File_Chooser;
class Fl_Menu_Bar;
class Fl_Pack;
class Fl_Scroll;
class Fl_Widget;
class Fl_Window;
struct Fl_Menu_Item;
class ModelerView;

// The widgets of both top-level windows, and the menu and control-list commands that act
// on them. The widgets belong to their FLTK groups; the record deletes the two windows
// (and with them every widget in them) and the last bitmap chooser when it goes, so the
// program ends with nothing of its own left over and a leak check shows only real leaks.
class ModelerWindow {
public:
    ModelerWindow();
    ~ModelerWindow();
    ModelerWindow(const ModelerWindow&) = delete;
    ModelerWindow& operator=(const ModelerWindow&) = delete;

    void Show();
    static void WindowClosed(Fl_Widget* window, void* data);

    // File menu
    void saveRaytracerFile();
    void saveRaytracerFileAs(const char* path); // the command once the chooser has a path
    void saveBitmapFile();
    void openPositionFile();
    void savePositionFile();
    void exit();
    // View menu
    void drawStyle(ShadeMode style);
    void detail(DetailLevel level);
    // Animate menu
    void switchAnimation();
    // The control list: show the slider of every selected control, hide all others.
    void showSelectedControls();

    Fl_Window* mainWindow = nullptr;
    Fl_File_Chooser* bitmapChooser = nullptr; // the most recent "Save BMP File" chooser
    Fl_Menu_Bar* menuBar = nullptr;
    Fl_Browser* controlList = nullptr;
    Fl_Scroll* sliderScroll = nullptr;
    Fl_Pack* sliderPack = nullptr;
    Fl_Window* modelWindow = nullptr;
    ModelerView* view = nullptr;
};

// Pixels: the "Model" window at start-up, before the window system or the user resizes it;
// also the size of the renderer's pictures unless it is asked for another.
const int kStartViewWidth = 340;
const int kStartViewHeight = 296;

// The menu bar's table, updated in place by the toolkit as radio and toggle items are
// picked, and the "Enable" item in it.
extern Fl_Menu_Item modelerMenu[20];
extern Fl_Menu_Item* animateEnableItem;
