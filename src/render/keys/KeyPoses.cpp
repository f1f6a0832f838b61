/*
 * Reads keys from an option or a keys file, and computes the pose at any frame from poses already
 * loaded. Both readers pass each frame number through parseFrame and fill KeySource entries; a
 * refused text prints its message and comes back as false through the calls above it. KeyedMotion
 * builds one Curve per number of a pose, camera numbers first, and at() reads the curves back in
 * that same order. The last two functions convert between a Position and the flat arrays the
 * curves work on.
 */
#include "render/keys/KeyPoses.h"

#include "files/MessageText.h"
#include "files/ReadingFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

namespace {
// One line, whatever the names and values hold.
bool refuse(const std::string& origin, const std::string& message) {
    std::fprintf(stderr, "Error: %s: %s\n", escapedText(origin).c_str(),
                 escapedText(message).c_str());
    return false;
}

// A frame: a whole number of 0 or more, with nothing before or after it.
bool parseFrame(const std::string& text, const std::string& origin, int& frame) {
    if (text.empty())
        return refuse(origin, "no frame: a key is FRAME and a position file, such as 10 a.pos");
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, frame);
    // from_chars takes a minus sign but no plus or leading blank, and fails on a number too large
    // for an int. It stops at the first character that is no digit: "12x" leaves stop short of end
    // and is refused, though frame already holds 12.
    if (error == std::errc() && stop == end) {
        if (frame > kMaxKeyFrame)
            return refuse(origin, "the frame " + text + " is beyond the last a key may name, " +
                                      std::to_string(kMaxKeyFrame));
        if (frame >= 0) return true;
        return refuse(origin, "the frame " + text + " is negative: frames count from 0");
    }
    return refuse(origin, "the frame \"" + text + "\" is not a whole number of 0 or more");
}

const char* const kBlanks = " \t\r";
} // namespace

bool parseKeyOption(const std::string& text, KeySource& key) {
    key.origin = "--key " + text;
    // The first "=" splits the text, so a path may hold more of them: "10=a=b.pos" is frame 10 and
    // file a=b.pos.
    const std::string::size_type equals = text.find('=');
    if (equals == std::string::npos)
        return refuse(key.origin, "not FRAME=FILE.pos, such as 10=walk/b.pos");
    if (!parseFrame(text.substr(0, equals), key.origin, key.frame)) return false;
    key.path = text.substr(equals + 1);
    if (key.path.empty()) return refuse(key.origin, "no position file after the \"=\"");
    return true;
}

bool parseKeys(std::istream& text, const std::string& keysPath, std::vector<KeySource>& keys) {
    const std::filesystem::path folder = std::filesystem::path(keysPath).parent_path();
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
        const std::string origin = keysPath + ":" + std::to_string(number);
        // The only byte a Linux path cannot hold: the system would take the name as ending
        // there, and read another file than the line names.
        const std::string::size_type nul = line.find('\0');
        // Comment lines are checked too, since this comes before they are skipped; the column in
        // the message counts from 1.
        if (nul != std::string::npos)
            return refuse(origin + ":" + std::to_string(nul + 1),
                          "a NUL byte, which no file name can hold");
        const std::string::size_type start = line.find_first_not_of(kBlanks);
        if (start == std::string::npos || line[start] == '#') continue;
        const std::string::size_type frameEnd = line.find_first_of(kBlanks, start);
        KeySource key;
        key.origin = origin;
        // On a line with a frame alone frameEnd is npos, and substr cuts the oversized length to
        // the end of the line.
        if (!parseFrame(line.substr(start, frameEnd - start), origin, key.frame)) return false;
        const std::string::size_type pathStart =
            frameEnd == std::string::npos ? frameEnd : line.find_first_not_of(kBlanks, frameEnd);
        if (pathStart == std::string::npos)
            return refuse(origin, "no position file after the frame " + std::to_string(key.frame));
        // A path may hold blanks; those at the end of the line (a "\r" too) are not its own.
        const std::string path =
            line.substr(pathStart, line.find_last_not_of(kBlanks) + 1 - pathStart);
        // With keysPath walk/keys.txt, b.pos becomes walk/b.pos; with a bare keys.txt the folder
        // is empty and the path stays as written.
        key.path = std::filesystem::path(path).is_absolute() || folder.empty()
                       ? path
                       : (folder / path).string();
        // The keys of earlier lines stay in the vector if a later line is refused.
        keys.push_back(key);
    }
    // Reaching the end sets only eof and fail; bad means that reading itself broke off.
    if (text.bad()) return refuse(keysPath, "couldn't read the keys file to its end");
    return true;
}

bool readKeysFile(const std::string& path, std::vector<KeySource>& keys) {
    const ReadingFile file(path.c_str());
    if (!file.stream()) {
        std::fprintf(stderr, "Error: couldn't read keys file %s: %s\n", escapedText(path).c_str(),
                     file.problem().c_str());
        return false;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.stream())) > 0;)
        text.append(buffer, n);
    // fread returns 0 at the end and on an error alike; ferror tells the two apart before any key
    // is parsed.
    if (std::ferror(file.stream())) return refuse(path, "couldn't read the keys file to its end");
    std::istringstream lines(text);
    return parseKeys(lines, path, keys);
}

bool distinctKeyFrames(const std::vector<KeySource>& keys) {
    std::map<int, const KeySource*> byFrame;
    for (const KeySource& key : keys) {
        // emplace leaves an earlier entry in place, so first is the key that took the frame. Two
        // knots on one frame would make Curve divide by zero.
        const auto [first, added] = byFrame.emplace(key.frame, &key);
        if (!added)
            return refuse(key.origin, "a second key on frame " + std::to_string(key.frame) +
                                          " (the first is " + first->second->origin + ")");
    }
    return true;
}

KeyedMotion::KeyedMotion(std::vector<KeyPose> keys, Interpolation how, bool anglesAsStored) {
    std::sort(keys.begin(), keys.end(),
              [](const KeyPose& a, const KeyPose& b) { return a.frame < b.frame; });
    first_ = keys.front().frame;
    last_ = keys.back().frame;
    auto curve = [&](auto number, Interpolation channelHow, double period) {
        std::vector<Knot> knots;
        for (const KeyPose& key : keys)
            knots.push_back({double(key.frame), number(key.pose)});
        curves_.emplace_back(std::move(knots), channelHow, period);
    };
    for (int i = 0; i < kCameraNumbers; ++i) {
        const bool angle = i == kCameraElevation || i == kCameraAzimuth || i == kCameraTwist;
        // A period of 0 leaves the values unmoved. With a full turn, azimuth keys 6.1 and 0.1
        // become 6.1 and about 6.383, so the camera turns 0.283 on instead of 6 back.
        curve([i](const PoseValues& pose) { return pose.camera[i]; }, how,
              angle && !anglesAsStored ? kFullTurn : 0);
    }
    for (int i = 0; i < control::Count; ++i) {
        // A switch is on or off: it changes on the frame of the key that changes it.
        const bool toggle = i == control::DodecahedronSwitch || i == control::FireSwitch;
        curve([i](const PoseValues& pose) { return pose.controls[i]; },
              toggle ? Interpolation::Step : how, 0);
    }
}

PoseValues KeyedMotion::at(double frame) const {
    PoseValues pose;
    for (int i = 0; i < kCameraNumbers; ++i)
        pose.camera[i] = curves_[i].at(frame);
    for (int i = 0; i < control::Count; ++i)
        pose.controls[i] = curves_[kCameraNumbers + i].at(frame);
    return pose;
}

PoseValues poseValuesOf(const Position& position) {
    // This order must match kCameraElevation, kCameraAzimuth and kCameraTwist, which pick the
    // angles that wrap, and positionOfPose below. Controls the position doesn't list stay 0.
    PoseValues values{{position.elevation, position.azimuth, position.dolly, position.twist,
                       position.lookAt.x, position.lookAt.y, position.lookAt.z},
                      {}};
    for (const auto& [index, value] : position.controls)
        values.controls[index] = value;
    return values;
}

Position positionOfPose(const PoseValues& values) {
    Position position{
        float(values.camera[0]),
        float(values.camera[1]),
        float(values.camera[2]),
        float(values.camera[3]),
        Vector3(float(values.camera[4]), float(values.camera[5]), float(values.camera[6])),
        {}};
    // Lists every control in index order, even one that no key's position named.
    for (int i = 0; i < control::Count; ++i)
        position.controls.push_back({i, values.controls[i]});
    return position;
}
