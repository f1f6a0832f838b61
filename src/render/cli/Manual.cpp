/*
 * Builds the help text once and derives the roff manual page from that same text. The prose is
 * fixed, with the option entries made from commandOptions() set between OPTIONS and EXAMPLES.
 * renderManualPage() reads the finished text back line by line and finds its structure from
 * indents and empty lines alone, so the layout of the prose is input to a small parser as well as
 * what a user reads. Lines gather in a block until an empty line or a title ends it; the section
 * and the block's indents then choose its roff form.
 */
#include "render/cli/Manual.h"

#include "render/cli/OptionTable.h"

#include <sstream>
#include <vector>

namespace {
// The entries of the options, from their table: the name and value's form indented by 4,
// the text by 8, an empty line after each.
std::string optionsText() {
    std::string text;
    for (const CommandOption& option : commandOptions()) {
        // The value's form may be null, for an option that takes none; the blank before it is then
        // left out too. A name --size with the form WxH gives "    --size WxH".
        text += std::string("    ") + option.name + (option.value ? " " : "") +
                (option.value ? option.value : "") + "\n";
        // Split into lines so that the indent of 8 goes before each of them, not just the first.
        // The page recognises an entry by that indent on its second line.
        std::istringstream help(option.help);
        for (std::string line; std::getline(help, line);)
            text += "        " + line + "\n";
        // This empty line is what ends the entry's block in renderManualPage(); without it the
        // next option's name would run on as text of this one.
        text += "\n";
    }
    return text;
}
} // namespace

// The text is put together on the first call and kept for the rest of the program, so the pointer
// returned stays valid and later calls give the same one.
const char* renderManual() {
    // Raw literals keep line breaks, quotes and backslashes as typed, so the text can hold
    // anything but a closing parenthesis directly followed by a double quote. The title stands
    // right after the opening parenthesis so that the text does not begin with an empty line.
    static const std::string manual = R"(NAME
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
)" + optionsText() + R"(EXAMPLES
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
        written over one of the run's inputs, the outputs would not fit in the memory the
        run may use, or a worker process died: the line on standard error says which.

    2
        The command line or a keys file was not understood: the line on standard error says
        why.

    129, 130, 143
        Stopped by a signal: SIGHUP (129), SIGINT (130, Ctrl-C) or SIGTERM (143), 128 and the
        signal's number. Every phase stops within a second: the frames being written are
        finished or dropped, the fit and the scene are given up, and no file is left
        half-made; a line on standard error says how far the run went. The files already
        written stay; --skip-existing renders the rest.

    The worker processes end with the run, even when it is killed outright (kill -9).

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
    return manual.c_str();
}

namespace {
// Counts leading blanks only, not tabs. A line with nothing but blanks gives 0, the same as a
// title at the margin, so lines meant to be empty must hold no blanks at all.
int indentOf(const std::string& line) {
    const std::string::size_type text = line.find_first_not_of(' ');
    return text == std::string::npos ? 0 : int(text);
}

// Text for roff: backslashes and hyphens escaped (an unescaped "-" may print as a dash that
// a pasted command does not take), and no line taken for a request.
std::string roffText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // \e prints a backslash, where a bare one would start a roff escape. The example command
        // continued over two lines needs it for the backslash at its end.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // A dot or an apostrophe starts a request only as the first character of a line; \& prints
    // nothing but takes that place, so ".pos" becomes "\&.pos". Callers therefore strip the indent
    // before calling this, not after.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// Takes off the leading blanks only. In roff a line that starts with a blank breaks the paragraph,
// so filled text has to lose its indent.
std::string trimmed(const std::string& line) {
    return line.substr(indentOf(line));
}
} // namespace

// Blocks are the runs of lines between empty ones. In a section: a block of an indented
// term with its text indented further is an entry (.TP); a block indented by 8 alone is an
// example, kept as it is; any other block is a paragraph. The synopsis keeps its lines.
std::string renderManualPage(const char* version) {
    // The version goes unescaped between double quotes in the .TH line, so it must not be null or
    // contain a double quote.
    std::ostringstream page;
    page << ".TH ORVANE\\-RENDER 1 \"\" \"" << version << "\" \"User Commands\"\n";
    std::istringstream text(renderManual());
    std::string line, section;
    std::vector<std::string> block;
    // Writes the gathered block and empties it. The order of the tests matters, since a block can
    // satisfy more than one of them.
    auto flush = [&] {
        // Happens at a title that follows an empty line; the tests below read block[0].
        if (block.empty()) return;
        // Tested first because the synopsis has its first line at 4 and the next at 18, which
        // would otherwise pass for an entry. The title in renderManual() must match this string
        // exactly.
        if (section == "SYNOPSIS") {
            page << ".nf\n";
            // substr(4) drops the common indent and keeps the alignment of the continuation lines:
            // one at 18 comes out at 14. It throws on a line shorter than 4.
            for (const std::string& l : block)
                page << roffText(l.substr(4)) << "\n";
            page << ".fi\n";
        } else if (indentOf(block[0]) >= 8) {
            page << ".PP\n.RS 4\n.nf\n";
            // Only the common 8 blanks go, so a continuation line at 12 keeps 4. Later lines must
            // be indented by at least 8 as well, or characters of their text are cut off.
            for (const std::string& l : block)
                page << roffText(l.substr(8)) << "\n";
            page << ".fi\n.RE\n";
        } else if (block.size() > 1 && indentOf(block[1]) >= 8) {
            // .TP takes the next line as the term, here in bold, and sets what follows indented
            // beside or below it.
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
            // Must come before the section changes, because flush() reads the section to choose
            // the form of the block that belongs to the old one.
            flush();
            section = line;
            page << ".SH " << roffText(section) << "\n";
        } else {
            // Kept with its indent, which flush() needs to tell the kinds of block apart.
            block.push_back(line);
        }
    }
    // The text ends without an empty line, so the last paragraph is still waiting in the block.
    flush();
    return page.str();
}
