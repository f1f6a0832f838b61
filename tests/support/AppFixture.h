#pragma once

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "app/ModelerWindow.h"
#include "support/ModelerSetup.h"
#include "viewing/ModelerView.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <gtest/gtest.h>

// A view that draws only the frame set-up: the shell does not depend on the creature.
inline ModelerView* makePlainView(int x, int y, int w, int h, const char* label) {
    return new ModelerView(x, y, w, h, label);
}

// The application set up with the real control table, as main() does it.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        app = setUpModeler(factory);
        window = app->window.get();
    }

    // Shows both windows off-screen, so that redraw() requests show as damage. Tests clear
    // the view's damage themselves before the step they check. The toolkit draws no window
    // before the server's first expose event for it, and the packs lay out their children
    // only when drawn: under load that event came after the check, and the pack had not
    // placed a single slider yet.
    void showWindows() {
        for (Fl_Window* w : {window->mainWindow, window->modelWindow})
            placeOffscreen(w);
        window->Show();
        while (!window->view->shown() || !window->mainWindow->shown())
            Fl::wait(0.01);
        for (Fl_Window* w : {window->mainWindow, window->modelWindow})
            waitForFirstExpose(w, 10);
        Fl::check();
    }

    void clearDamage() { window->view->clear_damage(); }

    ViewFactory factory = makePlainView; // a derived fixture may set another before SetUp
    const ControlSpec* controls = modelerSetup::controlTable();
    ModelerApplication* app = nullptr;
    ModelerWindow* window = nullptr;
};
