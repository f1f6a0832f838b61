#pragma once

#include <functional>
#include <vector>

class HeadlessScene;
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

// The files that hold the whole run as one scene (--gltf-scene, --html): the node tree of
// every frame the run asks for, recorded through the creature's drawing, in a GL context of
// its own. They are made and written first to their temporaries, and those written where
// they are (a device, a pipe, a file that cannot be replaced) and the standard output
// (unless `standardOutputLast`, when the frames go there too) in full; then `mayCommit`
// says whether to put the rest in place or abandon them, leaving every file as it was. One
// named "-" goes to `standardOutput` (a descriptor). True when there are none to write;
// false after a line on stderr naming the file (none when `mayCommit` says no).
bool writeSceneFiles(HeadlessScene& scene, const RenderOptions& options, int standardOutput,
                     bool standardOutputLast, const std::function<bool()>& mayCommit);
