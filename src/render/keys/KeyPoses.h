#pragma once

// Room keys/: key poses and the in-betweens of an animation. Includes the modeler only.

#include "app/Controls.h"
#include "render/keys/Interpolation.h"

#include <istream>
#include <string>
#include <vector>

// The last frame a key may name: at 40 frames a second about seven hours, far beyond any
// animation; a frame of a typing slip (2000000000) would start a run without end.
const int kMaxKeyFrame = 1000000;

// A key pose as the command line names it: a frame and the position file that holds the
// pose (its camera and its controls) there.
struct KeySource {
    int frame;          // 0 to kMaxKeyFrame
    std::string path;   // as it is opened: relative to the working folder
    std::string origin; // what names it in messages: "walk/keys.txt:4", "--key 10=b.pos"
};

// "FRAME=FILE.pos", as --key takes it; false after its "Error: " line on stderr.
bool parseKeyOption(const std::string& text, KeySource& key);

// The keys of a keys file's text: one "FRAME PATH" a line, blank lines and lines starting
// with "#" ignored, a relative PATH relative to the keys file's folder. `keysPath` names
// the file in messages and gives that folder. Appends to `keys`; false after an "Error: "
// line on stderr naming the file and the line.
bool parseKeys(std::istream& text, const std::string& keysPath, std::vector<KeySource>& keys);
// The same, read from the file.
bool readKeysFile(const std::string& path, std::vector<KeySource>& keys);

// False after a line naming both keys when two of them fall on one frame.
bool distinctKeyFrames(const std::vector<KeySource>& keys);

const int kCameraNumbers = 7;
// Where the angles stand among the camera numbers, and their period.
const int kCameraElevation = 0, kCameraAzimuth = 1, kCameraTwist = 3;
const double kFullTurn = 6.283185307179586;

// What a position file holds: the camera numbers as the camera stores them (elevation,
// azimuth and twist in radians, unwrapped; the dolly and the look-at point x, y, z in
// world units) and every control's value.
struct PoseValues {
    double camera[kCameraNumbers];
    double controls[control::Count];
};

struct KeyPose {
    int frame;
    PoseValues pose;
};

// The pose at every frame from key poses: each camera number and each control through its
// keys by the interpolation asked for, except the two switches, which always step. The
// camera's elevation, azimuth and twist take the shorter way round from key to key (a key
// stored as 2π − 0.15 is 0.15 below the horizon, not most of a turn away from one at 0.2),
// unless anglesAsStored, which in-betweens the numbers as stored, whole turns and all.
class KeyedMotion {
public:
    // At least one key; any order, no two on one frame.
    KeyedMotion(std::vector<KeyPose> keys, Interpolation how, bool anglesAsStored = false);
    PoseValues at(double frame) const;
    int firstFrame() const { return first_; }
    int lastFrame() const { return last_; }

private:
    std::vector<Curve> curves_; // the camera numbers, then the controls
    int first_ = 0;
    int last_ = 0;
};
