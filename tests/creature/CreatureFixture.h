#pragma once

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "app/ModelerWindow.h"
#include "creature/CreatureView.h"
#include "support/GlContext.h"
#include "support/ModelerSetup.h"
#include "support/RayScene.h"
#include "support/TempDir.h"

#include <FL/gl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The application set up as main() does it, with the creature's view on screen (off to the
// side) and its GL context current.
class CreatureScene : public ::testing::Test {
protected:
    void SetUp() override {
        app = setUpModeler();
        view = dynamic_cast<CreatureView*>(showViewOffscreen(app));
        ASSERT_NE(view, nullptr);
    }

    void TearDown() override { app->window->modelWindow->hide(); }

    double read(control::Index index) const { return app->ReadControl(index); }
    void write(control::Index index, double value) { app->WriteControl(index, value); }

    // One frame of the view, exported as a ray file and read back.
    RayScene exportFrame(const std::string& name = "frame.ray") {
        return exportRayScene(folder.path(name), [this] { view->draw(); });
    }
    // Whatever `draw` draws under the identity modelview matrix, exported and read back.
    RayScene exportDrawing(const std::function<void()>& draw,
                           const std::string& name = "part.ray") {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        return exportRayScene(folder.path(name), draw);
    }

    // The modelview matrix that the frame set-up of the base view leaves.
    std::vector<double> cameraMatrix() {
        view->ModelerView::draw();
        return currentMatrix();
    }

    const ControlSpec* controls = modelerSetup::controlTable();
    ModelerApplication* app = nullptr;
    CreatureView* view = nullptr;
    TempDir folder;
};
