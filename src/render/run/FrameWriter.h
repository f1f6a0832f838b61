#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class HeadlessScene;
struct RenderOptions;

// Takes the file of the output named "-" (the standard output) once all the frame's
// outputs are finished and before any other is put in place; false if it could not be
// written, which whoever writes the standard output reports.
using StandardOutputSink = std::function<bool(const char* bytes, std::size_t size)>;

// Writes frames of a run into the current GL context, each distinct one drawn once: a frame
// whose pose (controls and camera) is that of an earlier frame of the list it was given is
// written from that frame's outputs, the same bytes (a mesh's files, which hold their names,
// from the same mesh), each file still written whole and put in place as any other. What a
// frame keeps for its twins goes once the last of them is written, and no more is kept past
// kKeptBytes in all (those twins are drawn again).
class FrameWriter {
public:
    // `frames`: the frames it will be asked to write, in the order it will be asked.
    FrameWriter(HeadlessScene& scene, const RenderOptions& options, const std::vector<int>& frames);
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // As writeFrame does.
    bool write(int frame, const StandardOutputSink& toStandardOutput);

    static constexpr std::size_t kKeptBytes = std::size_t(64) << 20; // each worker

private:
    struct Kept;
    HeadlessScene& scene_;
    const RenderOptions& options_;
    std::map<int, std::size_t> at_;  // frame -> its place in the list
    std::vector<std::size_t> first_; // per place: the first place of its pose
    std::vector<std::size_t> last_;  // per first place: the last place of its pose
    std::map<std::size_t, std::unique_ptr<Kept>> kept_; // by first place
    std::size_t keptBytes_ = 0;
    bool twinsOff_ = false; // an output that cannot be written from another frame's
};

// Draws frame `frame` of the run into the current GL context, as many times as its outputs
// need (a picture, a ray pass, a mesh), and writes every output asked for. False after a
// line on stderr (or the sink's failure).
bool writeFrame(HeadlessScene& scene, const RenderOptions& options, int frame,
                const StandardOutputSink& toStandardOutput);

// Gives the scene the pose of frame `frame` of the run: the keys' in-between with every --set
// on top, or the start values with "Animation" at the frame's value, or the start values.
void poseFrame(HeadlessScene& scene, const RenderOptions& options, int frame);
