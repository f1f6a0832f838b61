#pragma once

#include "app/Controls.h"

#include <cstddef>
#include <memory>
#include <vector>

class CreatureView;
struct FrameMesh;

// Pixels: the "Model" window's view at start-up, the size a frame has unless asked otherwise.
const int kStartViewWidth = 340;
const int kStartViewHeight = 296;

// A little more than the triangles that a frame of the creature sends at the current detail
// level and switches, whatever the pose: room that records a frame's mesh in one pass.
size_t expectedFrameTriangles();

// The modeler's scene without its windows: the control values, held as the program holds
// them; the creature's view with its camera, never shown; and the draw settings. It draws
// and exports through the very functions the "Model" window and its menu commands use.
// One per process: the controls and the draw settings are process-wide.
class HeadlessScene {
public:
    HeadlessScene(); // the start-up camera and control values
    ~HeadlessScene();
    HeadlessScene(const HeadlessScene&) = delete;
    HeadlessScene& operator=(const HeadlessScene&) = delete;

    // Reads the camera and the controls with the modeler's reader and by its rules; false
    // after its line on stderr when the file cannot be read or is not a position file.
    bool loadPose(const char* path);
    void setControl(int index, double value); // stored as given, as a position file's value

    // Remembers the control values as they are now, as the start of every posed frame.
    void keepStartValues();
    // The start values with "Animation" at `value`, so a frame's pose never depends on the
    // frames drawn before it in this process.
    void poseAnimation(double value);

    // Readies the current, new GL context as the modeler's window is readied before anyone
    // can pick a style: by a first frame in the "Normal" style. The "Flat Shaded" and
    // "Wireframe" styles send no material, so they show the one that frame leaves in the
    // context. Sets that state without drawing the frame, so the context's size (width ×
    // height pixels) is not needed; every frame sets its own viewport.
    void startContext(int width, int height);
    // One frame into the current GL context, read back as RGB rows, bottom row first.
    std::vector<unsigned char> drawPicture(int width, int height);
    // One drawing pass with the ray file open, as "Save Raytracer File" makes it, in the
    // current GL context, which it leaves unchanged. False after a line on stderr naming
    // the file.
    bool exportRay(const char* path, int width, int height);
    // The triangles of one frame in model space, recorded from what the frame sends to the
    // current GL context. The picture in the context is cleared. False after a line on
    // stderr.
    bool captureMesh(int width, int height, FrameMesh& mesh);

    CreatureView& view() { return *view_; }

private:
    ControlSpec controls_[control::Count]; // the label boxes show these names in place
    std::unique_ptr<CreatureView> view_;
    std::vector<double> start_;
};
