#pragma once

#include <functional>
#include <string>
#include <vector>

class HeadlessScene;
class OffscreenContext;
class SceneTimeline;
struct FrameMesh;
struct RenderOptions;
struct SceneCatalogue;

// Adds the node tree of one drawing pass (`draw`, whose steps go to a SceneGraph meanwhile)
// to the timeline, with its shapes and colours to the catalogue.
void recordSceneFrame(const std::function<void()>& draw, SceneCatalogue& catalogue,
                      SceneTimeline& timeline);

// The triangles of each shape of the catalogue in its own coordinates, recorded from the
// current GL context as the frame's mesh is, so that they are GLU's own, the very ones the
// screen and the mesh export show. False after a line on stderr.
bool tessellateShapes(const SceneCatalogue& catalogue, std::vector<FrameMesh>& shapes);

// A whole-run file made and ready to put in place: its temporary, written and synced
// beside the file it replaces; or, for the standard output, its bytes.
struct ReadyFile {
    std::string path;      // as the options name it, for messages
    std::string temporary; // empty for the standard output
    std::string target;    // what the temporary is renamed over
    std::string bytes;     // for the standard output only
};

// The files that hold the whole run as one scene (--gltf-scene, --html): the node tree of
// every frame the run asks for, recorded through the creature's drawing, in `context` (the
// current one, of a process of its own). Each is made and written to its temporary, whose
// care goes to `ready`: the caller puts it in place after the frames, or removes it. One
// that is written where it is (a device, a pipe, a file that cannot be replaced) is written
// at once, since that cannot be taken back, and so is one named "-", on `standardOutput`,
// unless `standardOutputLast` (the frames go there too), when its bytes go to `ready`.
// True when there are none to write; false after a line on stderr naming the file, or with
// none when a stop signal came.
bool writeSceneFiles(HeadlessScene& scene, const RenderOptions& options,
                     const OffscreenContext& context, int standardOutput, bool standardOutputLast,
                     const std::function<void(ReadyFile)>& ready);
