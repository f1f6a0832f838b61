#pragma once

#include <cstddef>
#include <string>
#include <vector>

class HeadlessScene;
struct RenderOptions;

// The camera a run draws through: the pose's, with --camera set over it, and with --fit its
// dolly and look-at point moved so that the creature fills the picture. Before the workers
// fork, so that every frame of every worker and shard has the same camera.
//
// --fit keeps the view's direction (elevation and azimuth, and the dolly's sign) and places
// the eye so that every triangle of every frame of the whole sequence (not only the shard's)
// lies within the picture, a margin of 5 % of its smaller side inside each edge, and the
// union of the frames reaches the margins on two opposite sides. The triangles are the
// ones the frames send to OpenGL, captured as the mesh outputs are, in processes of their
// own: the driver's threads would not survive into workers forked from a process that had
// made a context. The look-at point ends on the view's axis, at the middle of the
// creature's depth, so that turning the camera afterwards turns it about the creature.
//
// False after one line on stderr; false with no line when a signal asked the run to stop.
bool setUpCamera(HeadlessScene& scene, const RenderOptions& options);

// The same fit measured in the run's workers, each in the context it draws in, which saves
// the measuring processes' start and context: the first `shares` workers each measure a
// share of the sequence's distinct poses and hand its line to the parent, which combines
// them and sets the camera before any frame is drawn.
struct FitPoses {
    std::vector<int> poses; // the first frame of each distinct pose, of the whole sequence
    int shares = 1;         // how many measure them
};

// In the parent, before the workers fork: the camera the fit starts from (with --camera set
// over the pose's) and the poses to measure, in at most `workers` shares.
FitPoses posesToFit(HeadlessScene& scene, const RenderOptions& options, int workers);

// In a worker, in its new context before it readies it for pictures: measures share
// `share` of `plan` and writes its line to `results`. A child's status: done, failed after
// a line on stderr (or with none when the parent is gone), or stopped by a signal.
int measureShare(HeadlessScene& scene, const RenderOptions& options, const FitPoses& plan,
                 size_t share, int results);

// The line of a fit whose measuring ended without the result of each share.
extern const char* const kFitWithoutResult;

// In the parent: the shares' lines combined, and the camera placed as setUpCamera places it.
// False after one line on stderr.
bool fitCamera(HeadlessScene& scene, const RenderOptions& options,
               const std::vector<std::string>& lines);
