#pragma once

// Room options/: what a run is asked to do, and the table of outputs it may ask for.
// Includes export/, scene/, keys/ and the modeler.

#include "drawing/DrawSettings.h"
#include "files/Png.h"
#include "render/keys/Interpolation.h"
#include "render/keys/KeyPoses.h"
#include "render/scene/HeadlessScene.h"

#include <cstddef>
#include <string>
#include <vector>

// Each kind of file the renderer writes; outputFormats() (OutputFormat.h) has a row for each.
enum class OutputKind {
    Bmp,
    Png,
    Ray,
    Gltf,      // binary glTF of the frame's mesh
    Obj,       // OBJ of the frame's mesh, with its MTL beside it
    Position,  // --pos: the frame's camera and controls as a position file
    GltfScene, // binary glTF of the run's node tree, animated over its frames
    Html,      // a web page that shows that scene
};

// Frames a second of a scene's animation unless --fps says otherwise: the modeler's
// animation timer, every 25 ms.
const double kSceneFramesPerSecond = 40;
const double kMaxFramesPerSecond = 1000;

// What one run of orvane-render is asked to do, as its command line says it.
struct RenderOptions {
    struct Setting {
        int control;  // index in the control table
        double value; // stored as given, like a position file's value
    };

    std::string posePath;          // empty: the modeler's start-up camera and control values
    int width = kStartViewWidth;   // pixels
    int height = kStartViewHeight; // pixels
    ShadeMode style = Smooth;      // "Normal"
    DetailLevel quality = Medium;  // "Medium Quality"
    std::vector<Setting> settings; // --set, in the order given, applied after the pose file
    // The files asked for, a kind and its name, one of each kind at most, in the order of
    // the table of outputs (outputFormats()).
    struct Request {
        OutputKind kind;
        std::string path; // "-": the standard output
    };
    std::vector<Request> requests;
    // Key poses: those of --key, then the lines of the --keys file; no two on one frame.
    std::vector<KeySource> keys;
    std::string keysPath; // --keys
    Interpolation interpolation = Interpolation::Smooth;
    // The keys' elevation, azimuth and twist in-betweened as stored, whole turns and all,
    // instead of along the shorter way round from each key to the next.
    bool anglesAsStored = false;
    bool animated = false; // --animation given: numbered files, one per frame
    int animationFrom = 0; // "Animation" values, whole numbers from 0 to 200; with keys,
    int animationTo = 0;   // the keys' frames, from 0
    int animationStep = 1; // never 0; negative when counting down
    int shard = 0;         // render the frames whose index % shardCount == shard
    int shardCount = 1;
    int jobs = 1;                    // worker processes
    int pngLevel = kPngDefaultLevel; // --png-level: zlib's, 0 (fastest) to 9 (smallest)
    bool quiet = false;              // no progress line
    bool skipExisting = false;       // render only the frames whose outputs are not all there

    bool cameraGiven = false;     // --camera: set over the pose's camera
    double cameraElevation = 0;   // degrees
    double cameraAzimuth = 0;     // degrees
    double cameraDolly = 0;       // model units, as a position file holds it (-20 at start-up)
    bool lookAtGiven = false;     // the look-at point too, not only the three above
    double lookAt[3] = {0, 0, 0}; // model units
    bool fit = false;             // --fit: dolly and look-at point moved to frame the creature
    PictureLook look;             // --samples (1, 2, 4, 8 or 16) and --background
    double framesPerSecond = kSceneFramesPerSecond; // --fps: the scene's and the page's rate

    // The name given for an output of this kind; empty when it is not asked for.
    const std::string& pathOf(OutputKind kind) const;
    bool writes(OutputKind kind) const { return !pathOf(kind).empty(); }

    int frameCount() const;                 // 1 without --animation or keys
    double animationValue(int frame) const; // the "Animation" value of frame index `frame`
    // Keys given: --key, or a --keys file, which the run reads into `keys` before it begins.
    bool keyed() const { return !keys.empty() || !keysPath.empty(); }
    bool numbered() const { return animated || keyed(); } // a file of each name for each frame
    // With keys, the keys' frame that frame index `frame` shows: from the first key on, or
    // as --animation counts.
    int keyFrame(int frame) const;

    // The keys' first and last frames, found once for the keys as they are: a run asks at
    // every frame, and may have a million keys. Found again when the keys are replaced or
    // added to (not when a key's frame is changed in place).
    struct KeyRange {
        const KeySource* keys = nullptr;
        std::size_t count = 0;
        int first = 0, last = 0;
    };
    mutable KeyRange keyRange;
    const KeyRange& keyFrames() const;

    // A file the run writes, with the option that names it.
    struct Output {
        const char* option;    // "--png" and so on; "the materials of --obj" for the MTL file
        std::string path;      // of the single frame, or the name the frames' names come from
        bool wholeRun = false; // one file for the whole run, never numbered
    };
};

// The output name that stands for the standard output.
const char* const kStandardOutputName = "-";

// The largest picture side: what the software renderer can draw (its largest viewport).
const int kMaxPictureSide = 16384;
const int kMaxJobs = 256;
