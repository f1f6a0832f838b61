#pragma once

// Room web/: the web page, its viewer script (viewer.js) and its module (module/, the
// creature's own code compiled to WebAssembly). Includes the modeler and the export room's
// node tree.

#include <array>
#include <string>
#include <vector>

struct FrameMesh;

// What the web page shows at load, as the run's first frame shows it. The scene's own
// camera shows each frame; the orbit starts from this one's dolly when a gesture takes over.
struct HtmlView {
    int width = 0, height = 0; // pixels of the picture
    float elevation = 0;       // the first frame's camera, as the window's orbit holds it
    float azimuth = 0;         // radians
    float dolly = 0;           // world units
    float twist = 0;           // radians; kept for the position files
    float lookAt[3] = {0, 0, 0};
    const char* style = "normal";   // "normal", "flat" or "wireframe"
    const char* quality = "medium"; // "high", "medium", "low" or "poor"
    double framesPerSecond = 40;    // of the scene's animation
    // Every control's value at each frame of the run, before the frame's drawing: the pose
    // the page takes up when the run is paused there (the first, at load, for one frame).
    std::vector<std::vector<double>> frameControls;
    // And each frame's camera, as a position file holds it: elevation, azimuth, dolly, twist,
    // look-at point.
    std::vector<std::array<float, 7>> frameCameras;
};

// Whether this build can write the page: false in one made without the viewer's script.
bool canWriteHtmlPage();

// The text of one self-contained web page that poses the creature as the modeler does, with
// the modeler's controls, styles, qualities and files, its module computing every pose, and
// `shapes` (the triangles of each shape of pageShapeCatalogue, in its order) drawn by
// three.js with the view's camera, the frame's lights and a black background. A run of
// several frames (the scene, binary glTF) plays at load, with play/pause and a time slider;
// paused, the page poses from that frame. Nothing is fetched when it runs. False (with a line
// on stderr naming `path`) in a build without the viewer.
bool htmlPageText(const char* path, const std::string& glb, const HtmlView& view,
                  const std::vector<FrameMesh>& shapes, const std::string& title,
                  std::string& page);
