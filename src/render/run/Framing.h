#pragma once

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
