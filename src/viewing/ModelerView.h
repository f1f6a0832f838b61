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
