#pragma once

// Room web/: the web page and its viewer script (viewer.js). Includes the modeler only.

#include <string>

// What the web page shows at load, as the run's first frame shows it. The scene's own
// camera shows each frame; the orbit starts from this one's dolly when a gesture takes over.
struct HtmlView {
    int width = 0, height = 0; // pixels of the picture
    float elevation = 0;       // the first frame's camera, as the window's orbit holds it
    float azimuth = 0;         // radians
    float dolly = 0;           // world units
    float lookAt[3] = {0, 0, 0};
    const char* style = "normal"; // "normal", "flat" or "wireframe"
    double framesPerSecond = 40;  // of the scene's animation
};

// Whether this build can write the page: false in one made without the viewer's script.
bool canWriteHtmlPage();

// The text of one self-contained web page with the scene (binary glTF) embedded, shown by
// the viewer with the view's camera, picture size, the frame's lights and a black
// background; an animated scene plays, with play/pause and a time slider. Nothing is fetched
// when it runs. False (with a line on stderr naming `path`) in a build without the viewer.
bool htmlPageText(const char* path, const std::string& glb, const HtmlView& view,
                  const std::string& title, std::string& page);
