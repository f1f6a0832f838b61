#pragma once

// What a position file holds, as the program tests write and read it from outside: the
// camera line and the control values, by index.

#include "program/harness/Modeler.h"

#include <array>
#include <string>
#include <vector>

struct Pose {
    std::array<double, 7> camera; // elevation, azimuth, dolly, twist, look-at x, y, z
    std::vector<double> controls;

    // The pose of a program just started.
    static Pose initial();
    Pose with(const std::string& control, double value) const;

    // The file's text, in the program's own format.
    std::string text() const;
    // The numbers of a file's text: the camera line, then the controls from index 0 for as
    // long as the indices follow in order.
    static Pose parse(const std::string& text);
};

// "File > Save Position File" with `name` (a plain name: a file in the working directory;
// with a slash: that path); waits for the file and reads it back.
Pose savedPose(Modeler& modeler, const std::string& name);
