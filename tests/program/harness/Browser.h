#pragma once

// orvane-render's web pages in a real browser: Debian's chromium, headless with its software
// WebGL, driven through puppeteer-core (installed into the build tree by the test set-up),
// with every host name unresolvable, its window sized so that the page's view is the
// picture's size.

#include "program/harness/Image.h"

#include <string>
#include <vector>

struct PageVisit {
    bool ran = false; // false: chromium, node or puppeteer-core is missing, or it failed
    std::string log;  // everything the driver printed, for failure messages
    std::vector<std::string> errors;   // console errors and uncaught exceptions
    std::vector<std::string> requests; // every address the page asked for but its own and
                                       // its data: and blob: addresses, which are no network
    Image picture;                     // the page's picture as shown at the end
    std::vector<Image> shots;          // the pictures of the "shot" actions, in order
    // After each action: the animation's clock, the address fragment, the page's message
    // line, the values the sliders show (joined by commas).
    std::vector<std::string> clocks, hashes, messages, values;
    std::vector<std::string> saved; // the files "Save Position File" downloaded
};

// Opens the page (`fragment` added to its address, such as "#t=1.25"), makes the actions
// (a mouse drag "left:45:18": button, then pixels right and down from the view's centre;
// "click:orvane-play", the element of that id; "wait:300", milliseconds; "set:Tail=12", a
// slider by its name; "select:orvane-style=flat"; "open:PATH", a file for "Open Position
// File"; "save", "Save Position File"; "key:Home"; "shot", a picture now) and takes the
// picture of width × height pixels.
PageVisit visitPage(const std::string& path, int width, int height,
                    const std::string& fragment = "", const std::vector<std::string>& actions = {});

// Intersection over union of what is not background in the two pictures: black, or all
// but black (every channel at most 2).
double silhouetteOverlap(const Image& a, const Image& b);
