/*
 * Converts poses to and from position-file text, and gets one from the running program by saving
 * it there and parsing the file.
 */
#include "program/harness/Pose.h"

#include "program/harness/Files.h"
#include "support/FileContents.h"

#include <cstdio>
#include <sstream>

Pose Pose::initial() {
    return {{0.2, 3.141593, -20, 0, 0, 0, 0},
            {0,  0,   0,   0,  0,  0,   -13, -13, 0,   5,  0,   35, 30,
             30, 100, -70, 60, 40, -70, 60,  40,  -70, 50, 100, -70}};
}

Pose Pose::with(const std::string& control, double value) const {
    Pose changed = *this;
    // at() throws when the pose holds no value at that index, so this changes existing controls
    // and never adds one.
    changed.controls.at(layout::controlIndex(control)) = value;
    return changed;
}

std::string Pose::text() const {
    char line[256];
    std::snprintf(line, sizeof line, "%f %f %f %f %f %f %f\n", camera[0], camera[1], camera[2],
                  camera[3], camera[4], camera[5], camera[6]);
    std::string text = line;
    for (size_t i = 0; i < controls.size(); ++i) {
        std::snprintf(line, sizeof line, "%zu %f\n", i, controls[i]);
        text += line;
    }
    return text;
}

Pose Pose::parse(const std::string& text) {
    std::istringstream in(text);
    // Zeroed because, once one extraction fails, the later ones leave their numbers untouched.
    Pose pose{};
    for (double& number : pose.camera)
        in >> number;
    size_t index;
    double value;
    while (in >> index >> value) {
        if (index != pose.controls.size()) break;
        pose.controls.push_back(value);
    }
    return pose;
}

Pose savedPose(Modeler& modeler, const std::string& name) {
    files::run(modeler, files::SavePosition, name);
    const std::string path = name.find('/') == std::string::npos ? modeler.workFile(name) : name;
    if (!files::waitForFile(path)) harnessFail("\"Save Position File\" wrote no " + path);
    return Pose::parse(readFile(path));
}
