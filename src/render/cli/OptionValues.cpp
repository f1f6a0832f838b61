/*
 * Turns the text of each option's value into fields of RenderOptions, or prints one error and
 * returns false. Most parsers work alike: the text is read into local variables by strict number
 * readers that accept nothing left over, the ranges are checked, and only then are the options
 * written. Options with a fixed set of words share one lookup that also composes the error from
 * those words. Two parsers depend on earlier state: the animation's bounds follow from whether
 * keys were read before it, and a new key is checked against those already in the list.
 */
#include "render/cli/OptionValues.h"

#include "app/Controls.h"
#include "files/MessageText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {
// These bounds hold only for a run without keys; with keys the same option is checked against 0
// and kMaxKeyFrame.
const int kAnimationMinimum = 0; // the "Animation" slider's range
const int kAnimationMaximum = 200;
} // namespace

// The constant false lets a parser report and fail in one return statement.
bool refuse(const std::string& message) {
    // The message may quote the user's text, so it is escaped to stay on one line and passed as an
    // argument, where a "%" in it is not taken for a conversion.
    std::fprintf(stderr, "Error: %s\n", escapedText(message).c_str());
    return false;
}

namespace {
// The whole text as a number of the value's type, or false: nothing may stand before or
// after it, not even a plus sign.
template <typename Number> bool wholeText(std::string_view text, Number& value) {
    // The empty text is ruled out first because front() needs a character to look at.
    if (text.empty() || text.front() == '+') return false;
    // from_chars skips no blanks and ignores the locale, so the decimal sign is a point
    // everywhere. "12px" stops at "p", short of the end, and is refused; a number too large for
    // the type comes back as an error, not as a wrapped value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool wholeInt(std::string_view text, int& value) {
    return wholeText(text, value);
}

bool finiteNumber(std::string_view text, double& value) {
    // from_chars also reads "inf" and "nan" as doubles, which the second test turns away.
    return wholeText(text, value) && std::isfinite(value);
}

// The whole numbers before and after text[at]; false for at == npos (no separator found).
bool intPair(std::string_view text, std::string_view::size_type at, int& first, int& second) {
    // For "640x480" at is 3, which gives 640 and 480. With "640x480x2" the second part is "480x2"
    // and fails as a whole.
    return at != std::string_view::npos && wholeInt(text.substr(0, at), first) &&
           wholeInt(text.substr(at + 1), second);
}

} // namespace

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

bool parseSize(const std::string& text, RenderOptions& options) {
    int width = 0, height = 0;
    // A negative side such as "-5x10" passes here, as it is a whole number, and gets the range
    // message below instead of the one about the form.
    if (!intPair(text, text.find_first_of("xX"), width, height))
        return refuse("--size " + inQuotes(text) +
                      " is not WIDTHxHEIGHT in pixels, such as 640x480");
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
        return refuse("--size " + text + ": each side must be from 1 to " +
                      std::to_string(kMaxPictureSide) + " pixels");
    options.width = width;
    options.height = height;
    return true;
}

// With keys the values are the keys' frames, from 0 to kMaxKeyFrame.
bool parseAnimation(const std::string& text, RenderOptions& options) {
    std::vector<std::string_view> parts;
    std::string_view rest = text;
    // Cuts at every colon and keeps empty parts: "0:200:5" gives three, and "0:" gives "0" and an
    // empty one, which wholeInt then refuses. The parts are views into text, so nothing is copied.
    for (std::string::size_type colon; (colon = rest.find(':')) != std::string_view::npos;) {
        parts.push_back(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
    }
    parts.push_back(rest);
    int from = 0, to = 0, step = 0;
    // The count is tested before parts[0] and parts[1] are touched, since a text without a colon
    // has only one part.
    if (parts.size() < 2 || parts.size() > 3 || !wholeInt(parts[0], from) ||
        !wholeInt(parts[1], to) || (parts.size() == 3 && !wholeInt(parts[2], step)))
        return refuse("--animation " + inQuotes(text) +
                      " is not FROM:TO or FROM:TO:STEP in whole numbers, such as 0:200");
    for (const int value : {from, to}) {
        if (options.keyed() && value < 0)
            return refuse("--animation " + text + ": with keys, frames count from 0");
        if (options.keyed() && value > kMaxKeyFrame)
            return refuse("--animation " + text + ": with keys, frames run to " +
                          std::to_string(kMaxKeyFrame) + " at the most");
        if (!options.keyed() && (value < kAnimationMinimum || value > kAnimationMaximum))
            return refuse("--animation " + text + ": \"Animation\" values run from " +
                          std::to_string(kAnimationMinimum) + " to " +
                          std::to_string(kAnimationMaximum));
    }
    // Without a third part the step follows the direction, and FROM equal to TO gets 1. A step
    // given as 0 is not replaced, so the next test still refuses it.
    if (parts.size() < 3) step = to < from ? -1 : 1;
    // The product is negative when the step leads away from TO: 10:0:2 gives -10 * 2 = -20 and is
    // refused, 10:0:-2 gives 20 and passes. The checks above keep the difference small, and the
    // cast comes before the multiplication because a large step could overflow an int. A step need
    // not land on TO, so 0:10:3 is accepted.
    if (step == 0 || (long long)(to - from) * step < 0)
        return refuse("--animation " + text + ": the step " + std::to_string(step) +
                      " does not lead from " + std::to_string(from) + " to " + std::to_string(to));
    options.animated = true;
    options.animationFrom = from;
    options.animationTo = to;
    options.animationStep = step;
    return true;
}

bool parseShard(const std::string& text, RenderOptions& options) {
    int shard = 0, count = 0;
    if (!intPair(text, text.find('/'), shard, count))
        return refuse("--shard " + inQuotes(text) + " is not K/N in whole numbers, such as 0/4");
    // K counts from 0, so with N = 4 the last shard is 3/4 and 4/4 is refused.
    if (count < 1 || shard < 0 || shard >= count)
        return refuse("--shard " + text + ": K must be from 0 to N - 1");
    options.shard = shard;
    options.shardCount = count;
    return true;
}

bool parseSetting(const std::string& text, RenderOptions& options) {
    // Split at the last "=", since a number cannot hold one while a name might. "Wing Flap=45"
    // splits at 9 into "Wing Flap" and "45".
    const std::string::size_type equals = text.rfind('=');
    if (equals == std::string::npos)
        return refuse("--set " + inQuotes(text) + " is not NAME=VALUE, such as \"Wing Flap=45\"");
    const std::string name = text.substr(0, equals);
    ControlSpec controls[control::Count];
    buildControlTable(controls);
    // The name must match exactly, case and blanks included. The control's place in the table is
    // what gets stored, so settings are tied to the order buildControlTable gives.
    int index = 0;
    while (index < control::Count && name != controls[index].name)
        ++index;
    if (index == control::Count) {
        std::string names;
        for (const ControlSpec& control : controls)
            names += (names.empty() ? "" : ", ") + inQuotes(control.name);
        return refuse("--set: no control is named " + inQuotes(name) + "; the controls are " +
                      names);
    }
    double value = 0;
    // Only a finite number is asked for here; the control's own range is not looked at.
    if (!finiteNumber(std::string_view(text).substr(equals + 1), value))
        return refuse("--set " + inQuotes(text) + ": " + inQuotes(text.substr(equals + 1)) +
                      " is not a number");
    // Settings are appended even for a control already set, so their order has to be kept for the
    // last one to win.
    options.settings.push_back({index, value});
    return true;
}

namespace {
template <typename Value>
bool pick(const char* option, const std::string& text,
          const std::vector<std::pair<std::string, Value>>& choices, Value& value) {
    // The list of names grows as the choices are passed, so it is complete just when none has
    // matched: "--samples 3" ends with "is not one of 1, 2, 4, 8, 16". The value is not touched in
    // that case.
    std::string names;
    for (const auto& [name, choice] : choices) {
        if (text == name) {
            value = choice;
            return true;
        }
        names += (names.empty() ? "" : ", ") + name;
    }
    return refuse(std::string(option) + " " + inQuotes(text) + " is not one of " + names);
}

} // namespace

// One --key: its frame and file, on a frame no other key of the command line has.
bool parseKey(const std::string& text, RenderOptions& options) {
    KeySource key;
    if (!parseKeyOption(text, key)) return false;
    // The key is added before the check because distinctKeyFrames looks at the list as a whole,
    // the new key included.
    options.keys.push_back(key);
    return distinctKeyFrames(options.keys);
}

bool parseStyle(const std::string& text, RenderOptions& options) {
    return pick<ShadeMode>("--style", text,
                           {{"normal", Smooth}, {"flat", Flat}, {"wireframe", Wireframe}},
                           options.style);
}

bool parseQuality(const std::string& text, RenderOptions& options) {
    return pick<DetailLevel>("--quality", text,
                             {{"high", High}, {"medium", Medium}, {"low", Low}, {"poor", Poor}},
                             options.quality);
}

bool parseInterpolation(const std::string& text, RenderOptions& options) {
    return pick<Interpolation>("--interpolation", text,
                               {{"smooth", Interpolation::Smooth},
                                {"linear", Interpolation::Linear},
                                {"step", Interpolation::Step}},
                               options.interpolation);
}

bool parseSamples(const std::string& text, RenderOptions& options) {
    // The choices are compared as text, so "08" or "4 " is refused although it would read as a
    // number.
    return pick<int>("--samples", text, {{"1", 1}, {"2", 2}, {"4", 4}, {"8", 8}, {"16", 16}},
                     options.look.samples);
}

bool parsePngLevel(const std::string& text, RenderOptions& options) {
    int level = 0;
    if (!wholeInt(text, level) || level < kPngFastestLevel || level > kPngSmallestLevel)
        return refuse("--png-level " + inQuotes(text) + " is not a whole number from " +
                      std::to_string(kPngFastestLevel) + " to " +
                      std::to_string(kPngSmallestLevel));
    options.pngLevel = level;
    return true;
}

bool parseFramesPerSecond(const std::string& text, RenderOptions& options) {
    double rate = 0;
    // The rate may be a fraction, such as 29.97. The limit is made an int for the message, as
    // to_string of a double would add six decimals.
    if (!finiteNumber(text, rate) || rate <= 0 || rate > kMaxFramesPerSecond)
        return refuse("--fps " + inQuotes(text) + " is not a number of frames a second above 0 " +
                      "and up to " + std::to_string(int(kMaxFramesPerSecond)) + ", such as 24");
    options.framesPerSecond = rate;
    return true;
}

bool parseJobs(const std::string& text, RenderOptions& options) {
    int jobs = 0;
    if (!wholeInt(text, jobs) || jobs < 1 || jobs > kMaxJobs)
        return refuse("--jobs " + inQuotes(text) + " is not a whole number from 1 to " +
                      std::to_string(kMaxJobs));
    options.jobs = jobs;
    return true;
}

namespace {
// Numbers separated by commas, each with spaces allowed around it.
std::vector<std::string_view> commaParts(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::string_view::size_type comma = text.find(',');
        // Without a comma left, substr up to npos takes the whole rest, so there is at least one
        // part even for an empty text. Empty parts are kept, which lets the callers' counts and
        // number checks refuse "1,,2".
        std::string_view part = text.substr(0, comma);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        parts.push_back(part);
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

} // namespace

bool parseCamera(const std::string& text, RenderOptions& options) {
    const std::vector<std::string_view> parts = commaParts(text);
    // With three numbers the last three stay 0 and are still copied to lookAt below; lookAtGiven
    // is what tells them from a point that was asked for.
    double values[6] = {0, 0, 0, 0, 0, 0};
    // The count is settled before the loop, so no more than six numbers are ever written to
    // values.
    bool numbers = parts.size() == 3 || parts.size() == 6;
    for (size_t i = 0; numbers && i < parts.size(); ++i)
        numbers = finiteNumber(parts[i], values[i]);
    if (!numbers)
        return refuse("--camera " + inQuotes(text) +
                      " is not ELEVATION,AZIMUTH,DOLLY or ELEVATION,AZIMUTH,DOLLY,X,Y,Z in "
                      "numbers, such as 20,150,-25");
    options.cameraGiven = true;
    options.cameraElevation = values[0];
    options.cameraAzimuth = values[1];
    options.cameraDolly = values[2];
    options.lookAtGiven = parts.size() == 6;
    for (int i = 0; i < 3; ++i)
        options.lookAt[i] = values[3 + i];
    return true;
}

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB" or "#RGB" (each digit doubled, as on the web), the "#" optional since a shell
// takes an unquoted word that begins with it for a comment.
bool hexColour(std::string_view text, unsigned char colour[3]) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 3 && text.size() != 6) return false;
    // Every digit is checked before a colour is written, so a text that is no hex colour leaves
    // the colour as it was for the next form to be tried.
    for (const char c : text)
        if (hexDigit(c) < 0) return false;
    // One or two digits a colour. "#123" has width 1 and gives 1 * 17, 2 * 17, 3 * 17 = 17, 34,
    // 51; "1e1e28" has width 2 and gives 16 + 14 = 30, again 30, and 32 + 8 = 40.
    const size_t width = text.size() / 3;
    for (size_t i = 0; i < 3; ++i) {
        const int high = hexDigit(text[i * width]);
        colour[i] = static_cast<unsigned char>(width == 1 ? high * 17
                                                          : high * 16 + hexDigit(text[i * 2 + 1]));
    }
    return true;
}

} // namespace

bool parseBackground(const std::string& text, RenderOptions& options) {
    PictureLook& look = options.look;
    look.backgroundGiven = true;
    // Assigned either way, so a plain colour also clears an earlier transparent.
    look.transparent = text == "transparent";
    if (look.transparent) return true;
    if (text == "white" || text == "black") {
        std::fill(look.background, look.background + 3, text == "white" ? 255 : 0);
        return true;
    }
    // Tried before the comma form, so a bare "123" is a hex colour and not a list that is too
    // short. A comma is no hex digit, so "30,30,40" goes on to the code below.
    if (hexColour(text, look.background)) return true;
    const std::vector<std::string_view> parts = commaParts(text);
    int values[3] = {0, 0, 0};
    bool numbers = parts.size() == 3;
    for (size_t i = 0; numbers && i < 3; ++i)
        numbers = wholeInt(parts[i], values[i]);
    if (!numbers)
        return refuse("--background " + inQuotes(text) +
                      " is not R,G,B (whole numbers from 0 to 255), #RRGGBB or transparent");
    for (int i = 0; i < 3; ++i) {
        if (values[i] < 0 || values[i] > 255)
            return refuse("--background " + text + ": red, green and blue each run from 0 to 255");
        look.background[i] = static_cast<unsigned char>(values[i]);
    }
    return true;
}
