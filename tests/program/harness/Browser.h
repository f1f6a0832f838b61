#pragma once

// orvane-render's web pages in a real browser: Debian's chromium, headless with its software
// WebGL, driven through puppeteer-core (installed into the build tree by the test set-up),
// with every host name unresolvable.

#include "program/harness/Image.h"

#include <string>
#include <vector>

struct PageVisit {
    bool ran = false; // false: chromium, node or puppeteer-core is missing, or it failed
    std::string log;  // everything the driver printed, for failure messages
    std::vector<std::string> errors;   // console errors and uncaught exceptions
    std::vector<std::string> requests; // every address the page asked for but its own
    Image picture;                     // the page's picture as shown
    std::vector<std::string> clocks;   // the animation's clock after each action
};

// Opens the page (`fragment` added to its address, such as "#t=1.25"), makes the actions
// (a mouse drag "left:45:18": button, then pixels right and down from the picture's
// centre; "click:orvane-play", the element of that id; "wait:300", milliseconds) and takes
// the picture of width × height pixels.
PageVisit visitPage(const std::string& path, int width, int height,
                    const std::string& fragment = "", const std::vector<std::string>& actions = {});

// Intersection over union of what is not background in the two pictures: black, or all
// but black (every channel at most 2).
double silhouetteOverlap(const Image& a, const Image& b);
