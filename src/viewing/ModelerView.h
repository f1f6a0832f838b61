#pragma once

#include <FL/Fl_Gl_Window.H>

class OrbitCamera;

// The OpenGL view of the "Model" window: routes mouse gestures to its camera and prepares
// every frame (projection, one-time state, clearing, viewing transformation, lights).
// Draws no model itself; a derived view draws its scene after ModelerView::draw().
class ModelerView : public Fl_Gl_Window {
public:
    ModelerView(int x, int y, int w, int h, const char* label);
    ~ModelerView() override;

    void draw() override;
    int handle(int event) override;

    OrbitCamera* camera; // owned
};

// The frame set-up that every view's draw() starts with, into whatever GL context is
// current, for a picture of width × height pixels: viewport and projection, clearing, the
// camera's viewing transformation and the lights. freshContext: the context is new or has
// been resized, so its one-time state is set first. Leaves the modelview matrix current,
// holding exactly the viewing transformation.
void prepareFrame(OrbitCamera& camera, int width, int height, bool freshContext);
