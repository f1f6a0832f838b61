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
    // For a frame drawn outside the toolkit's repaint to be saved as `path` (the snapshot,
    // the ray export): shows the view and makes its GL context current. False when it could
    // not be shown (its window never was, or the display offers no OpenGL), after a line on
    // stderr that says why and names the file: then the view has no context, and nothing
    // drawn or read would be its own.
    bool showAndMakeCurrent(const char* path);
    // Whether the display can give this view a GL context at all.
    static bool displayOffersOpenGL();

    OrbitCamera* camera; // owned
};

// The two lights of every frame: directional (w = 0), set under the viewing transformation
// so that they stay fixed in the world as the camera turns.
struct FrameLight {
    float position[4]; // the direction towards the light, world coordinates, and w = 0
    float diffuse[4];  // r, g, b, a
};
extern const FrameLight kFrameLights[2];
// The frame's perspective projection.
const double kFieldOfView = 30.0;                 // degrees, vertical
const double kNearPlane = 1.0, kFarPlane = 100.0; // world units from the eye

// The frame set-up that every view's draw() starts with, into whatever GL context is
// current, for a picture of width × height pixels: viewport and projection, clearing, the
// camera's viewing transformation and the lights. freshContext: the context is new or has
// been resized, so its one-time state is set first. Leaves the modelview matrix current,
// holding exactly the viewing transformation.
void prepareFrame(OrbitCamera& camera, int width, int height, bool freshContext);
// The one-time state of a new context (depth test, lights, normalisation) that prepareFrame
// sets when freshContext is true.
void prepareContext();
