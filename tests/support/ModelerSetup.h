#pragma once

// The application set up as the programs set it up, for tests and benchmarks.

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "app/ModelerWindow.h"
#include "creature/CreatureView.h"
#include "support/GlContext.h"
#include "viewing/ModelerView.h"

#include <FL/Fl.H>

namespace modelerSetup {
// The real control table. It lives as long as the process, as main()'s does: the label
// boxes show its names in place.
inline const ControlSpec* controlTable() {
    static ControlSpec controls[control::Count];
    static const bool built = (buildControlTable(controls), true);
    (void)built;
    return controls;
}
} // namespace modelerSetup

// As the modeler's main() does it: the real control table, then Setup with the factory.
inline ModelerApplication* setUpModeler(ViewFactory factory = makeCreatureView) {
    ModelerApplication* app = ModelerApplication::Get();
    app->Setup(factory, modelerSetup::controlTable(), control::Count);
    return app;
}

// As the offscreen renderer does it: the real control table and no windows at all.
inline ModelerApplication* setUpControlsOnly() {
    ModelerApplication* app = ModelerApplication::Get();
    app->SetupControls(modelerSetup::controlTable(), control::Count);
    return app;
}

// Shows the "Model" window off to the side and the view in it, and makes the view's GL
// context current.
inline ModelerView* showViewOffscreen(ModelerApplication* app) {
    showOffscreen(app->window->modelWindow);
    return showThenMakeCurrent(app->window->view);
}
