/*
 * Turns the arguments of orvane-render into a RenderOptions, or reports the problem on stderr.
 * CLI11 only sorts the arguments into texts and flags; the functions here then read each text as a
 * number, a pair, a list or a name, and a false from one of them ends the parse. The keys are
 * collected before --animation is read, since the values it may take depend on them, and the
 * checks that compare several options run after the single ones. The outcome then goes through
 * exitStatusOf(), which gives the process its exit status.
 */
#include "render/cli/CommandLine.h"

#include "app/Controls.h"
#include "files/MessageText.h"
#include "render/cli/Manual.h"
#include "render/options/OutputFormat.h"
#include "render/web/HtmlPage.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#ifndef ORVANE_VERSION
// Has to be a string literal, as a version given by the build does too: renderVersion() joins it
// to the program's name at compile time.
#define ORVANE_VERSION "unknown"
#endif

namespace {
const int kAnimationMinimum = 0; // the "Animation" slider's range
const int kAnimationMaximum = 200;

// Returns false so that a check can report and fail in one statement. The whole message goes
// through escapedText(), so callers put the user's text into it as it came.
bool refuse(const std::string& message) {
    std::fprintf(stderr, "Error: %s\n", escapedText(message).c_str());
    return false;
}

// The whole text as a number of the value's type, or false: nothing may stand before or
// after it, not even a plus sign.
template <typename Number> bool wholeText(std::string_view text, Number& value) {
    if (text.empty() || text.front() == '+') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12abc" stops at the "a", short of the text's end, and a number too large for the type gives
    // an error code; both are false. In the first case value already holds 12, so it means nothing
    // after a false.
    return error == std::errc() && end == text.data() + text.size();
}

bool wholeInt(std::string_view text, int& value) {
    return wholeText(text, value);
}

bool finiteNumber(std::string_view text, double& value) {
    // from_chars also reads "inf" and "nan", which isfinite() turns away.
    return wholeText(text, value) && std::isfinite(value);
}

// The whole numbers before and after text[at]; false for at == npos (no separator found).
bool intPair(std::string_view text, std::string_view::size_type at, int& first, int& second) {
    // "640x480" with at = 3 gives 640 and 480. A second separator stays in the second text and
    // fails there, as in "1x2x3". Minus signs are read, so the ranges are the caller's to check.
    return at != std::string_view::npos && wholeInt(text.substr(0, at), first) &&
           wholeInt(text.substr(at + 1), second);
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

bool parseSize(const std::string& text, RenderOptions& options) {
    int width = 0, height = 0;
    if (!intPair(text, text.find_first_of("xX"), width, height))
        return refuse("--size " + quoted(text) + " is not WIDTHxHEIGHT in pixels, such as 640x480");
    // Tested after the reading, so that "0x480" is told about the range and not about the form.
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
    // "0:200:5" leaves the parts "0", "200" and "5", the last one pushed after the loop. An empty
    // part, as in "0:", is kept and then fails as a number. The parts are views into text and hold
    // only as long as it does.
    for (std::string::size_type colon; (colon = rest.find(':')) != std::string_view::npos;) {
        parts.push_back(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
    }
    parts.push_back(rest);
    int from = 0, to = 0, step = 0;
    if (parts.size() < 2 || parts.size() > 3 || !wholeInt(parts[0], from) ||
        !wholeInt(parts[1], to) || (parts.size() == 3 && !wholeInt(parts[2], step)))
        return refuse("--animation " + quoted(text) +
                      " is not FROM:TO or FROM:TO:STEP in whole numbers, such as 0:200");
    // Which range holds depends on keyed(), so collectKeys() must have run before this function.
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
    // Without a step the run goes one by one towards its end: 200:0 counts down by -1, and 5:5
    // gets 1.
    if (parts.size() < 3) step = to < from ? -1 : 1;
    // A step leading away from the end makes the product negative: 0:200:-5 gives 200 · -5 =
    // -1000. Equal ends give 0 and take any step but 0. The product is formed in 64 bits because
    // the step has no limit of its own, and 200 times a large one would overflow an int. The step
    // need not land on the end: 0:10:3 is accepted.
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
        return refuse("--shard " + quoted(text) + " is not K/N in whole numbers, such as 0/4");
    // Shards count from 0, so 3/4 is the last of four and 4/4 is refused. With N at least 1, the
    // frame index can be divided by shardCount.
    if (count < 1 || shard < 0 || shard >= count)
        return refuse("--shard " + text + ": K must be from 0 to N - 1");
    options.shard = shard;
    options.shardCount = count;
    return true;
}

bool parseSetting(const std::string& text, RenderOptions& options) {
    // The last "=" separates, since a number holds none while a name might.
    const std::string::size_type equals = text.rfind('=');
    if (equals == std::string::npos)
        return refuse("--set " + quoted(text) + " is not NAME=VALUE, such as \"Wing Flap=45\"");
    const std::string name = text.substr(0, equals);
    ControlSpec controls[control::Count];
    buildControlTable(controls);
    int index = 0;
    // The name must match exactly, capitals and spaces included. The index reached is what the
    // setting stores, so it has to come from the same table that the settings are later applied
    // with; control::Count means that no name matched.
    while (index < control::Count && name != controls[index].name)
        ++index;
    if (index == control::Count) {
        std::string names;
        for (const ControlSpec& control : controls)
            names += (names.empty() ? "" : ", ") + quoted(control.name);
        return refuse("--set: no control is named " + quoted(name) + "; the controls are " + names);
    }
    double value = 0;
    if (!finiteNumber(std::string_view(text).substr(equals + 1), value))
        return refuse("--set " + quoted(text) + ": " + quoted(text.substr(equals + 1)) +
                      " is not a number");
    // Only checked to be a finite number: no range of the control is applied to it here.
    options.settings.push_back({index, value});
    return true;
}

template <typename Value>
bool pick(const char* option, const std::string& text,
          const std::vector<std::pair<std::string, Value>>& choices, Value& value) {
    // Gathered along the way for the refusal, which is reached only after every choice was passed
    // and so lists them all. On a refusal value keeps what it had.
    std::string names;
    for (const auto& [name, choice] : choices) {
        if (text == name) {
            value = choice;
            return true;
        }
        names += (names.empty() ? "" : ", ") + name;
    }
    return refuse(std::string(option) + " " + quoted(text) + " is not one of " + names);
}

// The keys of --key, in the order given, then those of the keys file.
bool collectKeys(const std::vector<std::string>& keyOptions, RenderOptions& options) {
    for (const std::string& text : keyOptions) {
        KeySource key;
        if (!parseKeyOption(text, key)) return false;
        options.keys.push_back(key);
    }
    if (!options.keysPath.empty() && !readKeysFile(options.keysPath, options.keys)) return false;
    if (!options.keysPath.empty() && options.keys.empty())
        return refuse("--keys " + options.keysPath + " holds no key");
    // Runs over the joined list, so a frame of a --key is also compared with those of the keys
    // file.
    return distinctKeyFrames(options.keys);
}

bool parsePngLevel(const std::string& text, RenderOptions& options) {
    int level = 0;
    // The level is looked at only once wholeInt() has accepted the text; "6x" or an empty text
    // never gets to the range.
    if (!wholeInt(text, level) || level < kPngFastestLevel || level > kPngSmallestLevel)
        return refuse("--png-level " + quoted(text) + " is not a whole number from " +
                      std::to_string(kPngFastestLevel) + " to " +
                      std::to_string(kPngSmallestLevel));
    options.pngLevel = level;
    return true;
}

bool parseFramesPerSecond(const std::string& text, RenderOptions& options) {
    double rate = 0;
    // Fractions are accepted, 0.5 for one frame in two seconds. In the message the limit is cast
    // to int because to_string() would print a double with six decimals.
    if (!finiteNumber(text, rate) || rate <= 0 || rate > kMaxFramesPerSecond)
        return refuse("--fps " + quoted(text) + " is not a number of frames a second above 0 " +
                      "and up to " + std::to_string(int(kMaxFramesPerSecond)) + ", such as 24");
    options.framesPerSecond = rate;
    return true;
}

bool parseJobs(const std::string& text, RenderOptions& options) {
    int jobs = 0;
    if (!wholeInt(text, jobs) || jobs < 1 || jobs > kMaxJobs)
        return refuse("--jobs " + quoted(text) + " is not a whole number from 1 to " +
                      std::to_string(kMaxJobs));
    options.jobs = jobs;
    return true;
}

// Numbers separated by commas, each with spaces allowed around it.
std::vector<std::string_view> commaParts(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        // Without a further comma this is npos, and substr() then takes all that is left. There is
        // at least one part even for an empty text, and "1,,2" gives an empty one in the middle,
        // which the callers refuse as a number. The parts are views into the caller's text.
        const std::string_view::size_type comma = text.find(',');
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

bool parseCamera(const std::string& text, RenderOptions& options) {
    const std::vector<std::string_view> parts = commaParts(text);
    double values[6] = {0, 0, 0, 0, 0, 0};
    // The count is settled before the loop, which does not start for any other number of parts;
    // that keeps the index within the six values.
    bool numbers = parts.size() == 3 || parts.size() == 6;
    for (size_t i = 0; numbers && i < parts.size(); ++i)
        numbers = finiteNumber(parts[i], values[i]);
    if (!numbers)
        return refuse("--camera " + quoted(text) +
                      " is not ELEVATION,AZIMUTH,DOLLY or ELEVATION,AZIMUTH,DOLLY,X,Y,Z in "
                      "numbers, such as 20,150,-25");
    options.cameraGiven = true;
    options.cameraElevation = values[0];
    options.cameraAzimuth = values[1];
    options.cameraDolly = values[2];
    // With three numbers values[3] to values[5] are still 0, so lookAt becomes 0, 0, 0 and this
    // flag alone tells that no point was asked for.
    options.lookAtGiven = parts.size() == 6;
    for (int i = 0; i < 3; ++i)
        options.lookAt[i] = values[3 + i];
    return true;
}

// The digit's value from 0 to 15, or -1 for any other character, which hexColour() uses as its
// test.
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
    // Every digit is tested before the first colour is stored, so a refused text leaves colour
    // untouched and the caller can try another form.
    for (const char c : text)
        if (hexDigit(c) < 0) return false;
    // Digits per colour, 1 or 2. With one, "#f80" gives 15 · 17 = 255, 8 · 17 = 136 and 0, since
    // doubling a digit d makes 16d + d. With two, the green of "ff8000" is at text[2] and text[3]:
    // 8 · 16 + 0 = 128.
    const size_t width = text.size() / 3;
    for (size_t i = 0; i < 3; ++i) {
        const int high = hexDigit(text[i * width]);
        colour[i] = static_cast<unsigned char>(width == 1 ? high * 17
                                                          : high * 16 + hexDigit(text[i * 2 + 1]));
    }
    return true;
}

bool parseBackground(const std::string& text, PictureLook& look) {
    look.backgroundGiven = true;
    // Assigned for every text, so a colour also clears the flag.
    look.transparent = text == "transparent";
    if (look.transparent) return true;
    if (text == "white" || text == "black") {
        std::fill(look.background, look.background + 3, text == "white" ? 255 : 0);
        return true;
    }
    // Tried before the comma form, with which it cannot be confused: a comma is no hexadecimal
    // digit. A bare "100" is thus read as #RGB and gives 17, 0, 0.
    if (hexColour(text, look.background)) return true;
    const std::vector<std::string_view> parts = commaParts(text);
    int values[3] = {0, 0, 0};
    bool numbers = parts.size() == 3;
    for (size_t i = 0; numbers && i < 3; ++i)
        numbers = wholeInt(parts[i], values[i]);
    if (!numbers)
        return refuse("--background " + quoted(text) +
                      " is not R,G,B (whole numbers from 0 to 255), #RRGGBB or transparent");
    for (int i = 0; i < 3; ++i) {
        // wholeInt() takes minus signs and numbers above 255, so "300,0,0" gets as far as this and
        // is told about the range.
        if (values[i] < 0 || values[i] > 255)
            return refuse("--background " + text + ": red, green and blue each run from 0 to 255");
        look.background[i] = static_cast<unsigned char>(values[i]);
    }
    return true;
}

// A scene holds every frame of the run in one file, which no shard can write alone.
bool sceneOutputsWhole(const RenderOptions& options) {
    // Stops at the first such output, which the message names by its option.
    for (const RenderOptions::Output& output : requestedOutputs(options))
        if (output.wholeRun)
            return refuse(std::string(output.option) +
                          " writes one file for the whole run and cannot be split with --shard");
    return true;
}

// Two outputs under one name would overwrite each other; the OBJ's materials file is one.
// A name ending in "/" is a folder's: refused here, before the run makes any folder for it.
bool distinctOutputs(const RenderOptions& options) {
    const std::vector<RenderOptions::Output> outputs = requestedOutputs(options);
    if (outputs.empty())
        return refuse(
            "nothing to write: give --png, --bmp, --ray, --gltf, --obj or --pos (see --help)");
    for (size_t i = 0; i < outputs.size(); ++i) {
        // The standard output is no file name, so it has rules of its own and skips the folder and
        // same-name tests below. Only earlier outputs are compared, which meets each pair once.
        if (outputs[i].path == kStandardOutputName) {
            for (size_t j = 0; j < i; ++j)
                if (outputs[j].path == kStandardOutputName)
                    return refuse(std::string(outputs[j].option) + " and " + outputs[i].option +
                                  " both name the standard output (-): one output at most may");
            // A format with a companion file cannot go to one stream. The options are compared as
            // strings, because two equal literals need not have the same address.
            for (const OutputFormat& format : outputFormats())
                if (format.companionPath && outputs[i].option == std::string(format.option))
                    return refuse(std::string(format.option) + " -: " + format.format +
                                  " comes with a second file, " + format.companionOption +
                                  ", and the standard output takes one (give a file name)");
            continue;
        }
        // back() needs a path of at least one character; parseRenderOptions() has already refused
        // options given an empty value.
        if (outputs[i].path.back() == '/')
            return refuse(std::string(outputs[i].option) + " " + quoted(outputs[i].path) +
                          " names a folder, not a file");
        // Compares the names as written. "x.png" and "./x.png" pass here, and prepareOutputs()
        // finds that they are one file.
        for (size_t j = 0; j < i; ++j)
            if (outputs[j].path == outputs[i].path)
                return refuse(std::string(outputs[j].option) + " and " + outputs[i].option +
                              " both name " + quoted(outputs[i].path));
    }
    return true;
}
} // namespace

// What --version prints after the version.
const char* const kRenderLicence =
    "Copyright 2026 the Orvane Modeler developers.\n"
    "Free software under the MIT licence, with no warranty; the licence, and those of\n"
    "three.js and CLI11, which are built in, are in share/doc/orvane-modeler/copyright.\n";

const char* renderVersion() {
    return "orvane-render " ORVANE_VERSION;
}

ParseOutcome parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options) {
    CLI::App app("", args.empty() ? "orvane-render" : args[0]);
    app.set_help_flag("-h,--help");
    app.set_version_flag("--version", renderVersion());
    // Values come in as text and are read below, so each problem gets a message of its own.
    std::string size, style, quality, animation, shard, jobs, interpolation, camera, samples,
        background, pngLevel, fps;
    std::vector<std::string> settings, keys;
    // Each option with the string it fills. Paths go straight into options, while the other texts
    // wait in the locals above until the parse is over. CLI11 writes through references to these
    // strings, so they have to outlive app.parse().
    std::vector<std::pair<const char*, std::string*>> texts = {
        {"--pose", &options.posePath},
        {"--size", &size},
        {"--style", &style},
        {"--quality", &quality},
        {"--animation", &animation},
        {"--shard", &shard},
        {"--jobs", &jobs},
        {"--keys", &options.keysPath},
        {"--interpolation", &interpolation},
        {"--camera", &camera},
        {"--samples", &samples},
        {"--background", &background},
        {"--png-level", &pngLevel},
        {"--fps", &fps},
        {"--gltf-scene", &options.gltfScenePath},
        {"--html", &options.htmlPath}};
    // Every format of the table gets its option here, its path written through a pointer to the
    // member of options that holds it.
    for (const OutputFormat& format : outputFormats())
        texts.push_back({format.option, &(options.*format.path)});
    // given[i] belongs to texts[i]; the test for empty values relies on the two having the same
    // order.
    std::vector<CLI::Option*> given;
    // Given twice, the last one counts, as the last --set of a control does.
    for (const auto& [name, text] : texts)
        given.push_back(
            app.add_option(name, *text)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
    // An option that fills a vector would otherwise take the words after its value as well.
    // expected(1) limits each --set to one, and TakeAll keeps those of all the times it is given.
    app.add_option("--set", settings)
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--key", keys)
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_flag("--quiet", options.quiet);
    app.add_flag("--fit", options.fit);
    app.add_flag("--angles-as-stored", options.anglesAsStored);
    app.add_flag("--skip-existing", options.skipExisting);

    std::vector<const char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until the parse is
    // done.
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    if (argv.empty()) argv.push_back("orvane-render");
    // The library reports through exceptions; they end here.
    try {
        // The handlers below go from the particular exceptions to ParseError, the base of them
        // all: placed first, it would catch a call for help as an error.
        app.parse(int(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        std::fputs(renderManual(), stdout);
        return ParseOutcome::Done;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n%s", renderVersion(), kRenderLicence);
        return ParseOutcome::Done;
    } catch (const CLI::ArgumentMismatch& error) {
        // Its text is "--size: 1 required TEXT missing".
        const std::string text = error.what();
        // Cut at the first colon, that text leaves "--size". Without a colon find() gives npos,
        // and substr() keeps the whole.
        refuse(text.substr(0, text.find(':')) + " needs a value (see --help)");
        return ParseOutcome::Failed;
    } catch (const CLI::ExtrasError& error) {
        refuse(std::string(error.what()) + " (see --help)");
        return ParseOutcome::Failed;
    } catch (const CLI::ParseError& error) {
        refuse(error.what());
        return ParseOutcome::Failed;
    }

    // An empty value would read as "not given" below.
    for (size_t i = 0; i < given.size(); ++i)
        if (given[i]->count() > 0 && texts[i].second->empty()) {
            refuse(std::string(texts[i].first) + " needs a value that is not empty");
            return ParseOutcome::Failed;
        }

    // The && chain stops at the first problem, so only that one is reported. An empty text means
    // that the option was not given, and its default in options stays. collectKeys() has no such
    // test, as it also reads the keys file, and it stands before parseAnimation(), which needs to
    // know whether there are keys.
    const bool valid =
        (size.empty() || parseSize(size, options)) &&
        (style.empty() ||
         pick<ShadeMode>("--style", style,
                         {{"normal", Smooth}, {"flat", Flat}, {"wireframe", Wireframe}},
                         options.style)) &&
        (quality.empty() ||
         pick<DetailLevel>("--quality", quality,
                           {{"high", High}, {"medium", Medium}, {"low", Low}, {"poor", Poor}},
                           options.quality)) &&
        (interpolation.empty() || pick<Interpolation>("--interpolation", interpolation,
                                                      {{"smooth", Interpolation::Smooth},
                                                       {"linear", Interpolation::Linear},
                                                       {"step", Interpolation::Step}},
                                                      options.interpolation)) &&
        collectKeys(keys, options) && (animation.empty() || parseAnimation(animation, options)) &&
        (shard.empty() || parseShard(shard, options)) &&
        (jobs.empty() || parseJobs(jobs, options)) &&
        (pngLevel.empty() || parsePngLevel(pngLevel, options)) &&
        (fps.empty() || parseFramesPerSecond(fps, options)) &&
        (camera.empty() || parseCamera(camera, options)) &&
        (samples.empty() ||
         pick<int>("--samples", samples, {{"1", 1}, {"2", 2}, {"4", 4}, {"8", 8}, {"16", 16}},
                   options.look.samples)) &&
        (background.empty() || parseBackground(background, options.look));
    if (!valid) return ParseOutcome::Failed;
    if (!options.htmlPath.empty() && !canWriteHtmlPage()) {
        refuse("--html needs the web page's viewer, which this build was made without "
               "(it was configured with -DORVANE_WEB_PAGE=OFF)");
        return ParseOutcome::Failed;
    }
    // A BMP file has no alpha: refused before anything is drawn or written.
    if (options.look.transparent && !options.bmpPath.empty()) {
        refuse("--bmp cannot hold a transparent background: use --png for it, or give "
               "--background a colour");
        return ParseOutcome::Failed;
    }
    // Appended in the order given, a control set twice included.
    for (const std::string& setting : settings)
        if (!parseSetting(setting, options)) return ParseOutcome::Failed;
    // Asks whether --shard was given at all, so even 0/1, which leaves nothing out, is refused for
    // a scene.
    if (!shard.empty() && !sceneOutputsWhole(options)) return ParseOutcome::Failed;
    // Last, so that a run with nothing to write hears of it only when all else on its command line
    // was readable.
    return distinctOutputs(options) ? ParseOutcome::Render : ParseOutcome::Failed;
}

int exitStatusOf(ParseOutcome outcome) {
    // A refused command line has printed nothing on stdout that would need checking.
    if (outcome == ParseOutcome::Failed) return 2;
    // The help and the version go to the standard output, from which the manual page is
    // made: a write that failed (a full disk) must not pass for a whole text.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    // The write that failed may have been an earlier one, with errno no longer set; EIO then keeps
    // the message from naming no error.
    const int error = errno ? errno : EIO;
    std::fprintf(stderr, "Error: couldn't write to the standard output: %s\n",
                 std::strerror(error));
    return 1;
}
