#include "render/FrameWriter.h"

#include "files/ReplacingFile.h"
#include "render/Batch.h"
#include "render/FrameCapture.h"
#include "render/HeadlessScene.h"
#include "render/OutputFormat.h"
#include "render/RenderOptions.h"

#include <memory>
#include <string>
#include <vector>

namespace {
// The files of one output while they are written.
struct OpenOutput {
    // A large file is megabytes, and each write call costs about as much as writing 4 KiB:
    // a stream into a file gets a large buffer. Declared first, it outlives the streams.
    std::vector<char> buffer;
    std::unique_ptr<ReplacingFile> file;
    std::unique_ptr<ReplacingFile> companion;
    OutputStreams streams = {nullptr, "", nullptr, ""};

    // False after the line that says why.
    bool open(const std::string& name, const std::string& companionName) {
        file.reset(new ReplacingFile(name.c_str()));
        if (!file->stream()) return false;
        streams.file = file->stream();
        streams.name = name;
        if (!companionName.empty()) {
            companion.reset(new ReplacingFile(companionName.c_str()));
            if (!companion->stream()) return false;
            streams.companion = companion->stream();
            streams.companionName = companionName;
        }
        // Only a file gets the buffer, not the memory a save may gather first (glibc ignores
        // a size given without a buffer).
        if (fileno(streams.file) >= 0) {
            buffer.resize(1 << 20);
            std::setvbuf(streams.file, buffer.data(), _IOFBF, buffer.size());
        }
        return true;
    }

    // Neither file takes its name unless both were written whole: a write error of the
    // output's own file shows at its flush, before the companion goes into place, which it
    // does first since the output's file names it.
    bool commit() {
        if (std::fflush(streams.file) != 0 || std::ferror(streams.file)) return file->commit();
        return (!companion || companion->commit()) && file->commit();
    }
};

// The frame's content that its outputs need, made once.
class FrameSources {
public:
    FrameSources(HeadlessScene& scene, const RenderOptions& options)
        : scene_(scene),
          options_(options), content_{&scene, options.width, options.height, nullptr, nullptr} {}

    // The content with what `source` needs made; null after a line on stderr.
    const FrameContent* with(OutputSource source) {
        if (source == OutputSource::Picture && !content_.picture) {
            picture_ = scene_.drawPicture(options_.width, options_.height);
            content_.picture = &picture_;
        }
        if (source == OutputSource::Mesh && !content_.mesh) {
            if (!scene_.captureMesh(options_.width, options_.height, mesh_)) return nullptr;
            content_.mesh = &mesh_;
        }
        return &content_;
    }

private:
    HeadlessScene& scene_;
    const RenderOptions& options_;
    FrameContent content_;
    std::vector<unsigned char> picture_;
    FrameMesh mesh_;
};
} // namespace

bool writeFrame(HeadlessScene& scene, const RenderOptions& options, int frame) {
    if (options.animated) scene.poseAnimation(options.animationValue(frame));
    FrameSources sources(scene, options);
    // The picture first: the ray pass and the mesh capture leave the frame buffer changed.
    for (const OutputFormat& format : outputFormats())
        if (format.source == OutputSource::Picture && !(options.*format.path).empty())
            sources.with(OutputSource::Picture);
    for (const OutputFormat& format : outputFormats()) {
        const std::string& path = options.*format.path;
        if (path.empty()) continue;
        const FrameContent* content = sources.with(format.source);
        if (!content) return false;
        OpenOutput output;
        if (!output.open(outputFileName(options, path, frame),
                         format.companionPath
                             ? outputFileName(options, format.companionPath(path), frame)
                             : std::string()) ||
            !format.write(*content, output.streams) || !output.commit())
            return false;
    }
    return true;
}
