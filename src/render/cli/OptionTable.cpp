/*
 * Builds the one table that ties each option's name to its value form, its manual text and the
 * function that turns its text into fields of RenderOptions. Values with a syntax of their own go
 * to the parsers of OptionValues, flags and plain input paths to small lambdas in the rows, and
 * output files to closures made by one shared function. The lambdas only record what was asked and
 * open no file. Since the rows are read in table order, not in the order typed, a parser can rely
 * on what the rows above it have already stored in the same RenderOptions.
 */
#include "render/cli/OptionTable.h"

#include "render/cli/OptionValues.h"

#include <algorithm>

namespace {
// An output's option: its name, in the order of the table of outputs whatever the order of
// the command line.
std::function<bool(const std::string&, RenderOptions&)> output(OutputKind kind) {
    // The closure outlives this call, as it is kept in the static table, so it must hold its own
    // copy of kind; a reference would dangle once output() returns. Each output row thus has a
    // function that differs from the others only in that one value.
    return [kind](const std::string& text, RenderOptions& options) {
        // The list is kept sorted by kind with at most one request of a kind. Both the search and
        // the insertion below rely on that order, so code that adds a request elsewhere has to
        // keep it too.
        std::vector<RenderOptions::Request>& requests = options.requests;
        // Finds the first request whose kind is not below this one: either the request of the same
        // kind or the place where a new one belongs. With kinds of rank 1 and 4 in the list and
        // rank 2 arriving, it stops at 4. An empty list, or one that holds only lower kinds, gives
        // end().
        const auto after = std::find_if(
            requests.begin(), requests.end(),
            [&](const RenderOptions::Request& request) { return request.kind >= kind; });
        // The test against end() must come first, as there is no request to look at there. A kind
        // already in the list only gets its path replaced, so a repeated option leaves one request
        // with the last path. Otherwise the insertion goes in front of the request found, which
        // turns ranks 1 and 4 into 1, 2, 4; at end() it appends. The insertion may move the
        // vector's storage, so the iterator is not used after it.
        if (after != requests.end() && after->kind == kind)
            after->path = text;
        else
            requests.insert(after, {kind, text});
        // An output's path is taken as it stands: nothing here looks at its extension, its folder
        // or whether another output names the same file, so this step has no way to refuse.
        return true;
    };
}
} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference or pointers to its rows. Moving a row changes more than the manual: with "--animation
// 0:500 --key 0=a.pos" the key is read first although it is typed last, and 500 is then checked as
// a frame of the keys. Were --animation read first, 500 would be refused as lying beyond the
// slider's 200.
const std::vector<CommandOption>& commandOptions() {
    // Each row gives name, value form, way of taking the value, help and parser, in the order of
    // CommandOption's fields. Flags and the library's own options have a null value form, and the
    // library's two also have a null parser, which makes an empty std::function; calling that
    // would throw, so a reader of the table has to pass those rows by. Limits and defaults in the
    // help are plain text, while the parsers check against constants, so a changed limit needs an
    // edit in both places. Adjacent literals join, so only "\n" ends a line of the manual.
    static const std::vector<CommandOption> options = {
        {"--pose", "FILE.pos", OptionValue::Last,
         "Take the camera and the control values from a position file, read by the rules of\n"
         "the modeler's \"Open Position File\".",
         [](const std::string& text, RenderOptions& options) {
             // Only the path is stored, so a missing or malformed pose file does not show at this
             // point. Because this and the --set rows write to different fields, the pose and the
             // settings stay apart until the run is posed, and the settings can be laid over the
             // file's values.
             options.posePath = text;
             return true;
         }},
        {"--size", "WxH", OptionValue::Last,
         "The picture's width and height in pixels, from 1 to 16384 each (default 340x296,\n"
         "the \"Model\" window's view). The ray-tracer scene does not depend on it.",
         parseSize},
        {"--style", "normal|flat|wireframe", OptionValue::Last,
         "The drawing style, as the View menu's \"Normal\", \"Flat Shaded\" and \"Wireframe\"\n"
         "(default normal).",
         parseStyle},
        {"--quality", "high|medium|low|poor", OptionValue::Last,
         "The tessellation of curved shapes, as the View menu's \"High Quality\" to \"Poor\n"
         "Quality\" (default medium).",
         parseQuality},
        {"--set", "NAME=VALUE", OptionValue::Every,
         "Set one control, named as the modeler's control list shows it, after the pose\n"
         "file. May be given many times; the last one for a control wins. The value is taken\n"
         "as given, as from a position file. An unknown name is refused with the list of the\n"
         "names. A control beyond a billion either way (from --set, the pose file or a key)\n"
         "is refused, naming it: the drawing past that is no longer finite.",
         parseSetting},
        {"--camera", "ELEVATION,AZIMUTH,DOLLY[,X,Y,Z]", OptionValue::Last,
         "Set the camera over the pose file's: the eye's elevation above the look-at point\n"
         "and its turn about the vertical through it, in degrees; the dolly, the eye's\n"
         "distance in model units, negative as a position file holds it (a positive one looks\n"
         "the other way); and the look-at point X,Y,Z in model units, which otherwise stays\n"
         "the pose's. The start-up camera is 11.459,180,-20,0,0,0.",
         parseCamera},
        {"--fit", nullptr, OptionValue::Flag,
         "Keep the camera's direction and move its dolly and look-at point so that the whole\n"
         "creature lies in the picture, at least 5 % of the picture's smaller side inside\n"
         "every edge, and reaches that margin across the picture's width or its height. With\n"
         "--animation one camera frames all the frames of the sequence (the whole range,\n"
         "whatever the shard), so that the view holds still; the frames are first measured by\n"
         "as many of the run's workers as --jobs gives (processes of their own when the run\n"
         "draws no frame), at most one for every three distinct poses.",
         [](const std::string&, RenderOptions& options) {
             // The parameter has no name because a flag comes with an empty text. The camera
             // cannot be worked out yet: the rows for the animation and the keys, which decide the
             // frames it must take in, are read further down.
             options.fit = true;
             return true;
         }},
        {"--samples", "1|2|4|8|16", OptionValue::Last,
         "Smooth the picture's edges with that many samples a pixel (default 1: the modeler's\n"
         "very pixels). Where OpenGL offers fewer (the software renderer has 4, and gives 4\n"
         "for 2), the frame is drawn at twice the width and height and each 2x2 block of\n"
         "pixels averaged, which needs the doubled size to be within 16384 pixels a side.",
         parseSamples},
        {"--background", "R,G,B|#RRGGBB|transparent", OptionValue::Last,
         "The colour where nothing is drawn (default black, as in the modeler): red, green and\n"
         "blue as whole numbers from 0 to 255, such as 30,30,40; in hex, with or without the\n"
         "\"#\", such as \"#1e1e28\" or \"#123\"; or black or white. Quote a value that begins "
         "with\n"
         "\"#\": a shell takes it for the start of a comment. transparent makes the PNG file\n"
         "RGBA: alpha 0 where nothing is drawn, 255 on the creature and between at the edges\n"
         "that --samples smooths, with the colour not multiplied by alpha. A BMP file has no\n"
         "alpha: --bmp with transparent is refused.",
         parseBackground},
        {"--bmp", "OUT.bmp", OptionValue::Last,
         "Write the picture as a 24-bit BMP file, as \"Save Bitmap File\" does.",
         output(OutputKind::Bmp)},
        {"--png", "OUT.png", OptionValue::Last,
         "Write the picture as a PNG file, 8 bits for each of red, green and blue (and alpha,\n"
         "with a transparent --background).",
         output(OutputKind::Png)},
        {"--png-level", "0-9", OptionValue::Last,
         "How hard the PNG files are packed (zlib's level; default 1): 0 stores the pixels as\n"
         "they are, 1 to 3 are fast, with each row filtered by the one above it, 4 to 9 take\n"
         "longer for smaller files. The pixels are the same at every level.",
         parsePngLevel},
        {"--ray", "OUT.ray", OptionValue::Last,
         "Write the scene in the ray tracer's format, as \"Save Raytracer File\" does.",
         output(OutputKind::Ray)},
        {"--gltf", "OUT.glb", OptionValue::Last,
         "Write the frame's mesh as binary glTF 2.0, for 3D suites, game engines and web\n"
         "viewers: every triangle the \"Model\" window draws at the chosen quality, in the\n"
         "creature's own frame (without the camera), one model unit to the metre, +y up,\n"
         "with the normals the window lights it by and one material of each diffuse colour.\n"
         "The scene and its node are named after the file. See docs/formats.md.",
         output(OutputKind::Gltf)},
        {"--obj", "OUT.obj", OptionValue::Last,
         "Write the same mesh as Wavefront OBJ text, with its materials in OUT.mtl beside it.",
         output(OutputKind::Obj)},
        {"--gltf-scene", "OUT.glb", OptionValue::Last,
         "Write the whole run as one binary glTF 2.0 scene: the creature as a tree of named\n"
         "parts (chest, neck, head, legs, wings, tail and their pieces) that follows its\n"
         "drawing, each distinct shape stored once, with the materials of --gltf; a\n"
         "perspective camera named \"camera\" that looks from each frame's eye as the frame\n"
         "does (keyed, --camera or --fit), and the window's two lights, \"light 0\" and\n"
         "\"light 1\", as KHR_lights_punctual directional lights. With --animation or keys,\n"
         "one animation named after the file moves the parts and the camera, one sample per\n"
         "frame at --fps frames a second; evaluated at a frame's time the scene shows the\n"
         "very triangles --gltf writes for that frame, through that frame's camera. Cannot be\n"
         "split with --shard.",
         output(OutputKind::GltfScene)},
        {"--html", "OUT.html", OptionValue::Last,
         "Write one self-contained web page that shows the same scene in a browser, with\n"
         "nothing to fetch: the run's camera, frame by frame, its picture size and lights on\n"
         "black. The left, middle and right mouse buttons orbit, pan and move nearer as in the\n"
         "\"Model\" window, from where the camera is. With --animation or keys it plays at\n"
         "--fps frames a second, with play/pause and a time slider;\n"
         "the address ending in #t=SECONDS opens it paused at that time. Its script holds\n"
         "three.js, under the MIT licence, whose notice it carries. Refused by a build\n"
         "configured with -DORVANE_WEB_PAGE=OFF; cannot be split with --shard.",
         output(OutputKind::Html)},
        {"--fps", "N", OptionValue::Last,
         "The frames a second of --gltf-scene and --html: frame k of the run is at k/N\n"
         "seconds there (default 40, the modeler's Animate rate). A number above 0 and up to\n"
         "1000; 24, 25, 29.97 and 30 suit video. The pictures are the same whatever it is.",
         parseFramesPerSecond},
        {"--pos", "OUT.pos", OptionValue::Last,
         "Write the frame's camera and control values as a position file, as \"Save Position\n"
         "File\" does: the modeler's \"Open Position File\" gives that frame back. It holds the\n"
         "values the frame is posed with, before the drawing lets a non-zero \"Animation\" set\n"
         "the 19 controls of its flap.",
         output(OutputKind::Position)},
        {"--key", "FRAME=FILE.pos", OptionValue::Every,
         "A key pose: on frame FRAME, a whole number from 0 to 1000000, the camera and the\n"
         "controls of a position file saved by the modeler, read by the rules of \"Open Position\n"
         "File\". The controls the file does not set keep the values the run starts with (after\n"
         "--pose and --set). May be given many times, one key for each frame. With keys, the run "
         "renders\n"
         "every frame from the first key to the last, or the frames --animation names, and\n"
         "every output name gets the frame's index in the run, as with --animation.",
         parseKey},
        {"--keys", "FILE", OptionValue::Last,
         "Take keys from a text file, one a line: the frame, blanks, and the position file's\n"
         "path, relative to the keys file's folder unless it begins with \"/\". Blank lines\n"
         "and lines that begin with \"#\" are left out. It adds to the keys of --key.",
         [](const std::string& text, RenderOptions& options) {
             // Stores where the list of keys is, not the keys themselves. The keys of --key go
             // into another field, and their check for a frame given twice runs as each is read,
             // so at that time it cannot see the frames this file holds. The row has to stay above
             // --animation, whose parser asks whether the run has keys.
             options.keysPath = text;
             return true;
         }},
        {"--interpolation", "smooth|linear|step", OptionValue::Last,
         "How the frames between two keys get their camera numbers and control values\n"
         "(default smooth). smooth: a monotone cubic through the keys, which eases in and out\n"
         "of each key where the motion turns and never goes beyond the values of the two keys\n"
         "around a frame; keys in a straight line give the same frames as linear. linear:\n"
         "evenly from each key to the next. step: each key's values hold until the next key.\n"
         "\"Dodecahedron 0n/Off\" and \"Fire 0n/Off\" always step. The camera's elevation,\n"
         "azimuth and twist go round the shorter way from each key to the next, as the view\n"
         "shows them: an elevation stored as 6.149852 (2 pi - 0.133, just below the horizon,\n"
         "as the modeler stores negative elevations) after one of 0.37 passes the horizon, not\n"
         "the creature's underside. Each key's own frame keeps its values as stored. Frames\n"
         "before the first key show the first, frames after the last key the last. --set\n"
         "holds its control at its value on every frame.",
         parseInterpolation},
        {"--angles-as-stored", nullptr, OptionValue::Flag,
         "In-between the camera's elevation, azimuth and twist as their keys store them,\n"
         "the long way round where the numbers say so: keys of azimuth 0 and 6.283185 make a\n"
         "whole turn round the creature instead of standing still.",
         [](const std::string&, RenderOptions& options) {
             // No row sets this back to false, so giving the flag twice is the same as giving it
             // once. For keys of azimuth 0.1 and 6.2 radians it means a turn of 6.1 radians
             // upwards, where the shorter way would be about 0.183 downwards through zero.
             options.anglesAsStored = true;
             return true;
         }},
        {"--animation", "FROM:TO[:STEP]", OptionValue::Last,
         "Render one frame for each \"Animation\" value from FROM to TO, whole numbers from 0 to\n"
         "200, in steps of STEP (default 1, or -1 when TO is below FROM). The pose follows\n"
         "the value as it does when the modeler's slider moves; at 0 the controls keep their\n"
         "values. Every output name gets the frame's index, counted from 0: fly.png becomes\n"
         "fly-0000.png, fly-0001.png and so on. With keys, FROM and TO are frames of the keys,\n"
         "from 0 on; \"Animation\" then takes the keys' values like any control.",
         parseAnimation},
        {"--shard", "K/N", OptionValue::Last,
         "Render only the frames whose index leaves the remainder K when divided by N, so\n"
         "that N runs, on one machine or on many, share one sequence. The files keep their\n"
         "index in the whole sequence.",
         parseShard},
        {"--jobs", "N", OptionValue::Last,
         "Render the frames in N worker processes at once, from 1 to 256 (default 1). The\n"
         "files are the same as with one.",
         parseJobs},
        {"--skip-existing", nullptr, OptionValue::Flag,
         "Render only the frames of which some output file is missing, as after a run that\n"
         "was stopped or died part-way; the files that are there are kept as they are. Hidden\n"
         "temporary files that a killed run left beside the outputs are removed in any case.",
         [](const std::string&, RenderOptions& options) {
             // This is only a wish noted for later. Which files a frame needs depends on the
             // outputs asked for and on the frame's index in the sequence, so whether a frame can
             // be left out is a question for each frame, not for the command line.
             options.skipExisting = true;
             return true;
         }},
        {"--quiet", nullptr, OptionValue::Flag,
         "Show no progress. Without it, a run of several frames shows on standard error, when\n"
         "that is a terminal, how many frames are done, how fast, and the time left.",
         [](const std::string&, RenderOptions& options) {
             // This concerns progress alone. A refused value is still reported, since refuse()
             // prints without looking at the options, and so a quiet run that fails on its command
             // line says why.
             options.quiet = true;
             return true;
         }},
        {"-h, --help", nullptr, OptionValue::Library, "Show this text.", nullptr},
        {"--version", nullptr, OptionValue::Library, "Show the version.", nullptr},
    };
    // Returned by reference, so the strings' pointers and the parsers' std::function objects are
    // not copied at each call. The vector is const and never grows, so the addresses of its rows
    // stay the same.
    return options;
}
