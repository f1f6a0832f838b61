#pragma once

#include "drawing/DrawSettings.h"
#include "render/HeadlessScene.h"

#include <string>
#include <vector>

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
    std::string bmpPath;           // each empty when not asked for
    std::string pngPath;
    std::string rayPath;
    std::string gltfPath;      // binary glTF of the frame's mesh
    std::string objPath;       // OBJ of the frame's mesh, with its MTL beside it
    std::string gltfScenePath; // binary glTF of the run's node tree, animated over its frames
    std::string htmlPath;      // a web page that shows that scene
    bool animated = false;     // --animation given: numbered files, one per frame
    int animationFrom = 0;     // "Animation" values, whole numbers from 0 to 200
    int animationTo = 0;
    int animationStep = 1; // never 0; negative when counting down
    int shard = 0;         // render the frames whose index % shardCount == shard
    int shardCount = 1;
    int jobs = 1;       // worker processes
    bool quiet = false; // no progress line

    int frameCount() const;                 // 1 without --animation
    double animationValue(int frame) const; // the "Animation" value of frame index `frame`

    // A file the run writes, with the option that names it.
    struct Output {
        const char* option;    // "--png" and so on; "the materials of --obj" for the MTL file
        std::string path;      // of the single frame, or the name the frames' names come from
        bool wholeRun = false; // one file for the whole run, never numbered
    };
    // The files asked for, in the order of the options above, the OBJ's materials last.
    std::vector<Output> outputs() const;
};

// The largest picture side: what the software renderer can draw (its largest viewport).
const int kMaxPictureSide = 16384;
const int kMaxJobs = 256;

enum class ParseOutcome {
    Render, // options filled in
    Done,   // --help or --version printed on stdout: end with status 0
    Failed, // one line on stderr naming the problem: end with status 2
};

// args[0] is the program's name.
ParseOutcome parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options);

const char* renderVersion(); // "orvane-render" and the version
