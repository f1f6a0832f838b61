#include "render/cli/Manual.h"

#include <sstream>
#include <vector>

const char* renderManual() {
    return R"(NAME
    orvane-render - draw the Orvane Modeler's creature without a window

SYNOPSIS
    orvane-render [--pose FILE.pos] [--size WxH] [--style normal|flat|wireframe]
                  [--quality high|medium|low|poor] [--set NAME=VALUE]...
                  [--camera ELEVATION,AZIMUTH,DOLLY[,X,Y,Z]] [--fit]
                  [--samples N] [--background R,G,B|#RRGGBB|transparent]
                  [--bmp OUT.bmp] [--png OUT.png] [--png-level 0-9] [--ray OUT.ray]
                  [--gltf OUT.glb] [--obj OUT.obj] [--pos OUT.pos]
                  [--gltf-scene OUT.glb] [--html OUT.html] [--fps N]
                  [--key FRAME=FILE.pos]... [--keys FILE]
                  [--interpolation smooth|linear|step] [--angles-as-stored]
                  [--animation FROM:TO[:STEP]] [--shard K/N] [--jobs N] [--quiet]
                  [--skip-existing]
    orvane-render --help | --version

DESCRIPTION
    orvane-render draws the creature of the Orvane Modeler with the modeler's own scene
    code, the frame its "Model" window shows, into an offscreen OpenGL context: it needs no
    display and no X server. It starts from the modeler's start-up camera and control
    values, the "Normal" style and "Medium Quality", at 340x296 pixels; takes a camera and
    a pose from a position file and single controls from the command line; and writes the
    picture (BMP, PNG), the ray-tracer scene, the creature's surface as a mesh (glTF, OBJ),
    or any of them together, for one frame or for a range of "Animation" values. Given
    poses saved by the modeler as keys on frames, it renders the frames between them.

    A position file saved by the modeler's "Save Position File" gives the very image that
    "Save Bitmap File" saves for it, and the very file that "Save Raytracer File" writes.

    Every file is written under a temporary name beside its own, and a frame's files take
    their names only once all of them are complete: a run that fails leaves no partial
    file, and keeps the earlier files of those names as they were. Folders missing on the
    way to an output are made first. An output that names one of the run's inputs (the
    --pose file, the keys file, a key's position file) is refused.

    An output named - goes to the standard output: one frame's file, or the files of a
    sequence one after another, the stream that ffmpeg -f image2pipe reads, or the whole
    run's scene or page, but not onto a terminal. One output at most may be -, and nothing
    else is written there; ./- names a file called -. Any other output of a sequence names
    files, never a device or a pipe.

OPTIONS
    --pose FILE.pos
        Take the camera and the control values from a position file, read by the rules of
        the modeler's "Open Position File".

    --size WxH
        The picture's width and height in pixels, from 1 to 16384 each (default 340x296,
        the "Model" window's view). The ray-tracer scene does not depend on it.

    --style normal|flat|wireframe
        The drawing style, as the View menu's "Normal", "Flat Shaded" and "Wireframe"
        (default normal).

    --quality high|medium|low|poor
        The tessellation of curved shapes, as the View menu's "High Quality" to "Poor
        Quality" (default medium).

    --set NAME=VALUE
        Set one control, named as the modeler's control list shows it, after the pose
        file. May be given many times; the last one for a control wins. The value is taken
        as given, as from a position file. An unknown name is refused with the list of the
        names. A control beyond a billion either way (from --set, the pose file or a key)
        is refused, naming it: the drawing past that is no longer finite.

    --camera ELEVATION,AZIMUTH,DOLLY[,X,Y,Z]
        Set the camera over the pose file's: the eye's elevation above the look-at point
        and its turn about the vertical through it, in degrees; the dolly, the eye's
        distance in model units, negative as a position file holds it (a positive one looks
        the other way); and the look-at point X,Y,Z in model units, which otherwise stays
        the pose's. The start-up camera is 11.459,180,-20,0,0,0.

    --fit
        Keep the camera's direction and move its dolly and look-at point so that the whole
        creature lies in the picture, at least 5 % of the picture's smaller side inside
        every edge, and reaches that margin across the picture's width or its height. With
        --animation one camera frames all the frames of the sequence (the whole range,
        whatever the shard), so that the view holds still; the frames are first measured by
        as many processes as --jobs gives.

    --samples 1|2|4|8|16
        Smooth the picture's edges with that many samples a pixel (default 1: the modeler's
        very pixels). Where OpenGL offers fewer (the software renderer has 4, and gives 4
        for 2), the frame is drawn at twice the width and height and each 2x2 block of
        pixels averaged, which needs the doubled size to be within 16384 pixels a side.

    --background R,G,B|#RRGGBB|transparent
        The colour where nothing is drawn (default black, as in the modeler): red, green and
        blue as whole numbers from 0 to 255, such as 30,30,40; in hex, with or without the
        "#", such as "#1e1e28" or "#123"; or black or white. Quote a value that begins with
        "#": a shell takes it for the start of a comment. transparent makes the PNG file
        RGBA: alpha 0 where nothing is drawn, 255 on the creature and between at the edges
        that --samples smooths, with the colour not multiplied by alpha. A BMP file has no
        alpha: --bmp with transparent is refused.

    --bmp OUT.bmp
        Write the picture as a 24-bit BMP file, as "Save Bitmap File" does.

    --png OUT.png
        Write the picture as a PNG file, 8 bits for each of red, green and blue (and alpha,
        with a transparent --background).

    --png-level 0-9
        How hard the PNG files are packed (zlib's level; default 1): 0 stores the pixels as
        they are, 1 to 3 are fast, with each row filtered by the one above it, 4 to 9 take
        longer for smaller files. The pixels are the same at every level.

    --ray OUT.ray
        Write the scene in the ray tracer's format, as "Save Raytracer File" does.

    --gltf OUT.glb
        Write the frame's mesh as binary glTF 2.0, for 3D suites, game engines and web
        viewers: every triangle the "Model" window draws at the chosen quality, in the
        creature's own frame (without the camera), one model unit to the metre, +y up,
        with the normals the window lights it by and one material of each diffuse colour.
        The scene and its node are named after the file. See docs/formats.md.

    --obj OUT.obj
        Write the same mesh as Wavefront OBJ text, with its materials in OUT.mtl beside it.

    --gltf-scene OUT.glb
        Write the whole run as one binary glTF 2.0 scene: the creature as a tree of named
        parts (chest, neck, head, legs, wings, tail and their pieces) that follows its
        drawing, each distinct shape stored once, with the materials of --gltf; a
        perspective camera named "camera" that looks from each frame's eye as the frame
        does (keyed, --camera or --fit), and the window's two lights, "light 0" and
        "light 1", as KHR_lights_punctual directional lights. With --animation or keys,
        one animation named after the file moves the parts and the camera, one sample per
        frame at --fps frames a second; evaluated at a frame's time the scene shows the
        very triangles --gltf writes for that frame, through that frame's camera. Cannot be
        split with --shard.

    --html OUT.html
        Write one self-contained web page that shows the same scene in a browser, with
        nothing to fetch: the run's camera, frame by frame, its picture size and lights on
        black. The left, middle and right mouse buttons orbit, pan and move nearer as in the
        "Model" window, from where the camera is. With --animation or keys it plays at
        --fps frames a second, with play/pause and a time slider;
        the address ending in #t=SECONDS opens it paused at that time. Its script holds
        three.js, under the MIT licence, whose notice it carries. Refused by a build
        configured with -DORVANE_WEB_PAGE=OFF; cannot be split with --shard.

    --fps N
        The frames a second of --gltf-scene and --html: frame k of the run is at k/N
        seconds there (default 40, the modeler's Animate rate). A number above 0 and up to
        1000; 24, 25, 29.97 and 30 suit video. The pictures are the same whatever it is.

    --pos OUT.pos
        Write the frame's camera and control values as a position file, as "Save Position
        File" does: the modeler's "Open Position File" gives that frame back. It holds the
        values the frame is posed with, before the drawing lets a non-zero "Animation" set
        the 19 controls of its flap.

    --key FRAME=FILE.pos
        A key pose: on frame FRAME, a whole number from 0 to 1000000, the camera and the
        controls of a position file saved by the modeler, read by the rules of "Open Position
        File". The controls the file does not set keep the values the run starts with (after
        --pose and --set). May be given many times, one key for each frame. With keys, the run renders
        every frame from the first key to the last, or the frames --animation names, and
        every output name gets the frame's index in the run, as with --animation.

    --keys FILE
        Take keys from a text file, one a line: the frame, blanks, and the position file's
        path, relative to the keys file's folder unless it begins with "/". Blank lines
        and lines that begin with "#" are left out. It adds to the keys of --key.

    --interpolation smooth|linear|step
        How the frames between two keys get their camera numbers and control values
        (default smooth). smooth: a monotone cubic through the keys, which eases in and out
        of each key where the motion turns and never goes beyond the values of the two keys
        around a frame; keys in a straight line give the same frames as linear. linear:
        evenly from each key to the next. step: each key's values hold until the next key.
        "Dodecahedron 0n/Off" and "Fire 0n/Off" always step. The camera's elevation,
        azimuth and twist go round the shorter way from each key to the next, as the view
        shows them: an elevation stored as 6.149852 (2 pi - 0.133, just below the horizon,
        as the modeler stores negative elevations) after one of 0.37 passes the horizon, not
        the creature's underside. Each key's own frame keeps its values as stored. Frames
        before the first key show the first, frames after the last key the last. --set
        holds its control at its value on every frame.

    --angles-as-stored
        In-between the camera's elevation, azimuth and twist as their keys store them,
        the long way round where the numbers say so: keys of azimuth 0 and 6.283185 make a
        whole turn round the creature instead of standing still.

    --animation FROM:TO[:STEP]
        Render one frame for each "Animation" value from FROM to TO, whole numbers from 0 to
        200, in steps of STEP (default 1, or -1 when TO is below FROM). The pose follows
        the value as it does when the modeler's slider moves; at 0 the controls keep their
        values. Every output name gets the frame's index, counted from 0: fly.png becomes
        fly-0000.png, fly-0001.png and so on. With keys, FROM and TO are frames of the keys,
        from 0 on; "Animation" then takes the keys' values like any control.

    --shard K/N
        Render only the frames whose index leaves the remainder K when divided by N, so
        that N runs, on one machine or on many, share one sequence. The files keep their
        index in the whole sequence.

    --jobs N
        Render the frames in N worker processes at once, from 1 to 256 (default 1). The
        files are the same as with one.

    --skip-existing
        Render only the frames of which some output file is missing, as after a run that
        was stopped or died part-way; the files that are there are kept as they are. Hidden
        temporary files that a killed run left beside the outputs are removed in any case.

    --quiet
        Show no progress. Without it, a run of several frames shows on standard error, when
        that is a terminal, how many frames are done, how fast, and the time left.

    -h, --help
        Show this text.

    --version
        Show the version.

EXAMPLES
    A bigger picture of a saved pose:

        orvane-render --pose dance.pos --size 1920x1080 --png dance.png

    The default pose in wireframe, with the fire on and the wings spread:

        orvane-render --style wireframe --set "Fire 0n/Off=1" --set "Wing Span=70" --png fire.png

    A poster of the creature seen from above and from one side, framed to fill the picture,
    with smooth edges on a transparent background:

        orvane-render --camera 30,140,-20 --fit --size 1920x1080 --samples 8 --background transparent --png poster.png

    A pose's picture and its ray-tracer scene in one run:

        orvane-render --pose dance.pos --bmp dance.bmp --ray dance.ray

    A pose as a mesh for another 3D program, in both formats:

        orvane-render --pose dance.pos --quality high --gltf dance.glb --obj dance.obj

    Both flapping cycles as one animated scene for Blender, three.js or a game engine:

        orvane-render --animation 0:200 --gltf-scene flap.glb

    The same as a web page to send to someone without the modeler:

        orvane-render --animation 0:200 --html flap.html

    Both flapping cycles as 201 numbered pictures, by four processes:

        orvane-render --animation 0:200 --png frames/fly.png --jobs 4

    The same with one camera that keeps the wings inside every frame, on a dark grey:

        orvane-render --animation 0:200 --fit --background 40,40,40 --png framed/fly.png --jobs 4

    A walk from the key poses of a keys file, as pictures and as position files:

        orvane-render --keys walk/keys.txt --png walk/frames/walk.png --pos walk/frames/walk.pos

    Two keys given on the command line, the in-betweens evenly spaced, every other frame:

        orvane-render --key 0=crouch.pos --key 40=leap.pos --interpolation linear \
            --animation 0:40:2 --png leap/leap.png

    The same sequence in four shards, here run by GNU parallel (with -S it spreads them over
    machines; an array job of a batch scheduler passes its task number the same way):

        parallel orvane-render --animation 0:200 --shard {}/4 --png frames/fly.png ::: 0 1 2 3

    The rest of a sequence that was stopped part-way:

        orvane-render --animation 0:200 --png frames/fly.png --jobs 4 --skip-existing

    Both cycles straight into a video, with no picture files, at 40 frames a second:

        orvane-render --animation 0:200 --png - | ffmpeg -f image2pipe -framerate 40 -i - fly.mp4

EXIT STATUS
    0
        Everything asked for was written.

    1
        A position file could not be read, a file could not be written, an output would be
        written over one of the run's inputs, the pictures would not fit in the memory the
        run may use, or a worker process died: the line on standard error says which.

    2
        The command line or a keys file was not understood: the line on standard error says
        why.

FILES
    Under the prefix the programs were installed to: /usr for the Debian package,
    ~/.local or /usr/local for cmake --install.

    share/doc/orvane-modeler/
        The user's guide: README.md, and in docs/ the file formats (formats.md), the
        rendering of sequences in batch, with GNU parallel, Slurm and ffmpeg (batch.md), and
        animation between key poses (animation.md).

    share/orvane-modeler/poses/
        Sample position files saved with the modeler, to give to --pose.

    share/doc/orvane-modeler/examples/walk/
        Four key poses of a walk and their keys file, to give to --keys.

    share/doc/orvane-modeler/copyright
        The licences: the MIT licence of the Orvane Modeler, and those of three.js and
        CLI11, which are built into orvane-render.

COPYRIGHT
    Copyright 2026 the Orvane Modeler developers. orvane-render is free software under the
    MIT licence: anyone may use, copy, change and pass it on, keeping the copyright notice
    and the licence with it. It comes with no warranty.
)";
}

namespace {
int indentOf(const std::string& line) {
    const std::string::size_type text = line.find_first_not_of(' ');
    return text == std::string::npos ? 0 : int(text);
}

// Text for roff: backslashes and hyphens escaped (an unescaped "-" may print as a dash that
// a pasted command does not take), and no line taken for a request.
std::string roffText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

std::string trimmed(const std::string& line) {
    return line.substr(indentOf(line));
}
} // namespace

// Blocks are the runs of lines between empty ones. In a section: a block of an indented
// term with its text indented further is an entry (.TP); a block indented by 8 alone is an
// example, kept as it is; any other block is a paragraph. The synopsis keeps its lines.
std::string renderManualPage(const char* version) {
    std::ostringstream page;
    page << ".TH ORVANE\\-RENDER 1 \"\" \"" << version << "\" \"User Commands\"\n";
    std::istringstream text(renderManual());
    std::string line, section;
    std::vector<std::string> block;
    auto flush = [&] {
        if (block.empty()) return;
        if (section == "SYNOPSIS") {
            page << ".nf\n";
            for (const std::string& l : block)
                page << roffText(l.substr(4)) << "\n";
            page << ".fi\n";
        } else if (indentOf(block[0]) >= 8) {
            page << ".PP\n.RS 4\n.nf\n";
            for (const std::string& l : block)
                page << roffText(l.substr(8)) << "\n";
            page << ".fi\n.RE\n";
        } else if (block.size() > 1 && indentOf(block[1]) >= 8) {
            page << ".TP\n\\fB" << roffText(trimmed(block[0])) << "\\fR\n";
            for (size_t i = 1; i < block.size(); ++i)
                page << roffText(trimmed(block[i])) << "\n";
        } else {
            if (section != "NAME") page << ".PP\n"; // the name line directly, for whatis
            for (const std::string& l : block)
                page << roffText(trimmed(l)) << "\n";
        }
        block.clear();
    };
    while (std::getline(text, line)) {
        if (line.empty()) {
            flush();
        } else if (indentOf(line) == 0) {
            flush();
            section = line;
            page << ".SH " << roffText(section) << "\n";
        } else {
            block.push_back(line);
        }
    }
    flush();
    return page.str();
}
