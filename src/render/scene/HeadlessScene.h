#pragma once

// Room scene/: drawing offscreen (context, multisampling, the scene, the recorded triangles).
// Includes keys/, mesh/ and the modeler.

#include "app/Controls.h"
#include "app/ModelerWindow.h"
#include "render/keys/KeyPoses.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CornerSink;
struct FrameShape;
class CreatureView;
class FrameCapture;
class MultisampledFramebuffer;
struct FrameMesh;

// The largest control value drawn, either way: far beyond every slider's range (the widest
// spans 200), and small enough that what the creature's drawing makes of it (twice a span,
// angles added along a chain) stays well inside the single precision of the GL matrices,
// so that every picture, mesh and scene of a pose is finite. The renderer refuses a pose
// beyond it rather than draw a creature of NaN.
const double kMaxControlValue = 1e9;

// How the pictures differ from the modeler's frame; as it is, they are its very pixels.
struct PictureLook {
    int samples = 1;                         // a pixel: more smooth the edges
    bool backgroundGiven = false;            // false: the modeler's black, untouched
    bool transparent = false;                // RGBA pictures, alpha 0 where nothing is drawn
    unsigned char background[3] = {0, 0, 0}; // red, green, blue, 0 to 255
};

// The modeler's scene without its windows: the control values, held as the program holds
// them; the creature's view with its camera, never shown; and the draw settings. It draws
// and exports through the very functions the "Model" window and its menu commands use.
// One per process: the controls and the draw settings are process-wide.
class HeadlessScene {
public:
    HeadlessScene(); // the start-up camera and control values
    ~HeadlessScene();
    HeadlessScene(const HeadlessScene&) = delete;
    HeadlessScene& operator=(const HeadlessScene&) = delete;

    // Reads the camera and the controls with the modeler's reader and by its rules; false
    // after its line on stderr when the file cannot be read or is not a position file.
    bool loadPose(const char* path);
    void setControl(int index, double value); // stored as given, as a position file's value

    // The first control whose value now lies beyond kMaxControlValue either way, or -1.
    int controlBeyondRange() const;
    // False after the line that names the control and its value, after "Error: " and
    // `source` (what set it: "the --pose file a.pos"), if one lies beyond kMaxControlValue.
    bool controlsInRange(const std::string& source) const;

    // Remembers the control values as they are now, as the start of every posed frame.
    void keepStartValues();
    // The start values with "Animation" at `value`, so a frame's pose never depends on the
    // frames drawn before it in this process.
    void poseAnimation(double value);
    // The start values, as they were before any drawing (which sets the flap's controls
    // whenever "Animation" is not 0).
    void poseStart();

    // Reads every key's position file, each over the start values, with the modeler's
    // reader; false after its line on stderr, naming the key, when one cannot be read, is
    // not a position file or sets a control beyond kMaxControlValue. The camera and the
    // controls are left as they were.
    bool loadKeys(const std::vector<KeySource>& keys, Interpolation how,
                  bool anglesAsStored = false);
    // The controls of the keys' in-between at `frame` (after loadKeys), and its camera
    // unless withCamera is false (the run holds a camera of its own).
    void poseKeyed(double frame, bool withCamera = true);
    // The camera and the controls as they are now, as "Save Position File" writes them.
    std::string positionText() const;

    // For the contexts started from now on.
    void setLook(const PictureLook& look) { look_ = look; }
    // Readies the current, new GL context (of width × height pixels) as the modeler's
    // window is readied before anyone can pick a style: as a first frame in the "Normal"
    // style leaves it, without drawing one. The "Flat Shaded" and "Wireframe" styles send
    // no material, so they show the one that frame leaves in the context. With several
    // samples a pixel the pictures are drawn into a multisampled framebuffer made here:
    // false after a line on stderr when the context cannot give that many.
    bool startContext(int width, int height);
    // One frame into the current GL context, read back as RGB rows, bottom row first; as
    // RGBA rows, the colour straight (not multiplied by alpha), for a transparent look.
    std::vector<unsigned char> drawPicture(int width, int height);
    // One drawing pass with the ray file open, as "Save Raytracer File" makes it, into a
    // stream that the caller puts in place, in the current GL context, which it leaves
    // unchanged. A write error stays in the stream's flag.
    void writeRay(std::FILE* out, int width, int height);
    // The triangles of one frame in model space, recorded from what the frame sends to the
    // current GL context. The picture in the context is cleared. False after a line on
    // stderr.
    bool captureMesh(int width, int height, FrameMesh& mesh);
    // The same triangles, unwelded, handed to `sink` by `capture` (which may serve many
    // frames): `camera` holds the viewing transformation they are recorded through before the
    // sink starts.
    bool recordTriangles(int width, int height, FrameCapture& capture, CornerSink& sink,
                         double camera[16]);
    // The shapes the frame sends, through the same camera, with nothing recorded.
    void listShapes(int width, int height, FrameCapture& capture, std::vector<FrameShape>& shapes,
                    double camera[16]);

    CreatureView& view() { return *view_; }

private:
    // Runs `use` with the frame drawn through the start-up camera, whose viewing
    // transformation it puts in `camera`; the camera is the pose's again afterwards.
    void throughStartCamera(int width, int height, double camera[16],
                            const std::function<void(const std::function<void()>&)>& use);

    ControlSpec controls_[control::Count]; // the label boxes show these names in place
    std::unique_ptr<CreatureView> view_;
    std::vector<double> start_;
    std::unique_ptr<KeyedMotion> keys_;
    PictureLook look_;
    std::unique_ptr<MultisampledFramebuffer> multisampled_; // with more than one sample
};
