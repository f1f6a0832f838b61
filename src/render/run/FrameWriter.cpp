#include "render/run/FrameWriter.h"

#include "files/MessageText.h"
#include "files/ReplacingFile.h"
#include "render/mesh/FrameMesh.h"
#include "render/options/OutputFormat.h"
#include "render/options/RenderOptions.h"
#include "render/run/FrameNames.h"
#include "render/run/FramePose.h"
#include "render/scene/HeadlessScene.h"

#include <GL/gl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {
// The file of an output named "-", gathered in memory for the standard output.
class MemoryFile {
public:
    MemoryFile() : stream_(open_memstream(&data_, &size_)) {}
    ~MemoryFile() {
        if (stream_) std::fclose(stream_);
        std::free(data_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::FILE* stream() const { return stream_; }
    // The whole content, once it is all there; false after a line on stderr.
    bool finish() {
        errno = 0;
        const bool written = stream_ && std::fflush(stream_) == 0 && !std::ferror(stream_);
        const int error = errno ? errno : ENOMEM; // the only way a memory stream fails
        if (stream_) std::fclose(stream_);
        stream_ = nullptr;
        if (!written)
            std::fprintf(stderr, "Error: couldn't write the standard output: %s\n",
                         std::strerror(error));
        return written;
    }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};

// The files of one output while they are written.
struct OpenOutput {
    // A large file is megabytes, and each write call costs about as much as writing 4 KiB:
    // a stream into a file gets a large buffer. Declared first, it outlives the streams.
    std::vector<char> buffer;
    std::unique_ptr<ReplacingFile> file;      // null for the standard output
    std::unique_ptr<MemoryFile> memory;       // the standard output's content
    std::unique_ptr<ReplacingFile> companion; // null without one
    OutputStreams streams = {nullptr, "", nullptr, ""};

    // False after the line that says why.
    bool open(const std::string& name, const std::string& companionName) {
        streams.name = name;
        if (name == kStandardOutputName) {
            memory.reset(new MemoryFile());
            if (!memory->stream()) {
                std::fprintf(stderr, "Error: couldn't write the standard output: %s\n",
                             std::strerror(errno));
                return false;
            }
            streams.file = memory->stream();
            return true;
        }
        file.reset(new ReplacingFile(name.c_str()));
        if (!file->stream()) return false;
        streams.file = file->stream();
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

    // Every write error shows here, before any file of the frame is put in place.
    bool finish() {
        if (memory) return memory->finish();
        return file->finish() && (!companion || companion->finish());
    }
};

// Puts the finished outputs in place: first the standard output and those written where
// they are (a device, a pipe), whose write can still fail, then the replacements, which are
// renames. A companion goes in before the file that names it.
bool commitAll(std::vector<std::unique_ptr<OpenOutput>>& outputs,
               const StandardOutputSink& toStandardOutput) {
    for (std::unique_ptr<OpenOutput>& output : outputs)
        if (output->memory && !toStandardOutput(output->memory->data(), output->memory->size()))
            return false;
    for (const bool inPlace : {true, false})
        for (std::unique_ptr<OpenOutput>& output : outputs)
            for (ReplacingFile* file : {output->companion.get(), output->file.get()})
                if (file && file->writesInPlace() == inPlace && !file->commit()) return false;
    return true;
}

// The frame's content that its outputs need, made once.
class FrameSources {
public:
    FrameSources(HeadlessScene& scene, const RenderOptions& options)
        : scene_(scene), options_(options), content_{&scene,
                                                     options.width,
                                                     options.height,
                                                     nullptr,
                                                     options.look.transparent ? 4 : 3,
                                                     options.pngLevel,
                                                     nullptr,
                                                     nullptr} {}

    // The content with what `source` needs made; null after a line on stderr.
    const FrameContent* with(OutputSource source) {
        if (source == OutputSource::Pose && !content_.position) {
            position_ = scene_.positionText();
            content_.position = &position_;
        }
        if (source == OutputSource::Picture && !content_.picture) {
            picture_ = scene_.drawPicture(options_.width, options_.height);
            // The driver's own allocations fail quietly: the picture would be black.
            if (glGetError() == GL_OUT_OF_MEMORY) {
                std::fprintf(stderr, "Error: out of memory drawing a picture of %d x %d pixels\n",
                             options_.width, options_.height);
                return nullptr;
            }
            content_.picture = &picture_;
        }
        if (source == OutputSource::Mesh && !content_.mesh) {
            if (!scene_.captureMesh(options_.width, options_.height, mesh_)) return nullptr;
            content_.mesh = &mesh_;
        }
        return &content_;
    }

    // A mesh made before, for the outputs to take instead of recording one.
    void lend(const FrameMesh& mesh) { content_.mesh = &mesh; }
    // The mesh made here, if one was, for another frame to be lent.
    bool madeMesh() const { return content_.mesh == &mesh_; }
    FrameMesh takeMesh() { return std::move(mesh_); }

private:
    HeadlessScene& scene_;
    const RenderOptions& options_;
    FrameContent content_;
    std::vector<unsigned char> picture_;
    FrameMesh mesh_;
    std::string position_;
};

// Writes one output of a frame: from the bytes of its twin's when there are some, or
// made, and kept in `kept` when it is not null.
bool writeOutput(const OutputFormat& format, FrameSources& sources, OpenOutput& output,
                 const std::string* written, std::string* kept) {
    if (format.namesItself) {
        const FrameContent* content = sources.with(format.source);
        return content && format.write(*content, output.streams);
    }
    if (written) {
        std::fwrite(written->data(), 1, written->size(), output.streams.file);
        return true; // a write error stays in the stream's flag
    }
    const FrameContent* content = sources.with(format.source);
    if (!content) return false;
    if (!kept) return format.write(*content, output.streams);
    // Written in memory first, and kept for the twins.
    MemoryFile memory;
    if (!memory.stream()) throw std::bad_alloc();
    OutputStreams streams = output.streams;
    streams.file = memory.stream();
    if (!format.write(*content, streams)) return false;
    // A memory stream fails for want of memory only.
    if (std::fflush(memory.stream()) != 0 || std::ferror(memory.stream())) throw std::bad_alloc();
    kept->assign(memory.data(), memory.size());
    std::fwrite(kept->data(), 1, kept->size(), output.streams.file);
    return true;
}

} // namespace

void poseFrame(HeadlessScene& scene, const RenderOptions& options, int frame) {
    if (options.keyed()) {
        // --camera and --fit set the camera of the whole run, over the keys' cameras.
        scene.poseKeyed(options.keyFrame(frame), !(options.cameraGiven || options.fit));
        for (const RenderOptions::Setting& setting : options.settings)
            scene.setControl(setting.control, setting.value);
    } else if (options.animated) {
        scene.poseAnimation(options.animationValue(frame));
    } else {
        scene.poseStart();
    }
}

// What a frame with later twins leaves for them: the bytes of each output that does not
// name itself (empty for one that does), and the mesh for those that do.
struct FrameWriter::Kept {
    std::vector<std::string> bytes;
    FrameMesh mesh;
    bool hasMesh = false;
};

FrameWriter::FrameWriter(HeadlessScene& scene, const RenderOptions& options,
                         const std::vector<int>& frames)
    : scene_(scene), options_(options) {
    for (size_t i = 0; i < frames.size(); ++i)
        at_[frames[i]] = i;
    first_ = firstOfEachPose(scene, options, frames, true);
    last_.assign(frames.size(), 0);
    for (size_t i = 0; i < frames.size(); ++i)
        last_[first_[i]] = i;
    // Only bytes that do not hold their names can be written again, and only a mesh can be
    // written again under another name.
    for (const OutputFormat& format : outputFormats())
        if (!(options.*format.path).empty() &&
            (format.namesItself ? format.source != OutputSource::Mesh : !!format.companionPath))
            twinsOff_ = true;
}

FrameWriter::~FrameWriter() = default;

bool FrameWriter::write(int frame, const StandardOutputSink& toStandardOutput) {
    const auto at = at_.find(frame);
    const size_t i = at == at_.end() ? 0 : at->second;
    const bool listed = at != at_.end() && !twinsOff_;
    const Kept* from = nullptr;
    if (listed && first_[i] != i) {
        const auto kept = kept_.find(first_[i]);
        if (kept != kept_.end()) from = kept->second.get();
    }
    std::unique_ptr<Kept> keep;
    if (listed && first_[i] == i && last_[i] > i && keptBytes_ < kKeptBytes) keep.reset(new Kept());

    FrameSources sources(scene_, options_);
    poseFrame(scene_, options_, frame);
    // The pose before any drawing: a frame of the flap sets 19 controls as it draws. Then the
    // picture: the ray pass and the mesh capture leave the frame buffer changed. A twin's
    // position file is its own (its "Animation" value may differ), and the rest its first's.
    if (from && from->hasMesh) sources.lend(from->mesh);
    for (const OutputSource first : {OutputSource::Pose, OutputSource::Picture})
        if (asksFor(options_, first) && !(from && first == OutputSource::Picture) &&
            !sources.with(first))
            return false;
    // All the frame's files are opened, then written, then finished, and only then put in
    // place: a failure of one leaves every other as it was.
    std::vector<std::unique_ptr<OpenOutput>> outputs;
    std::vector<const OutputFormat*> formats;
    std::vector<std::string> names;
    for (const OutputFormat& format : outputFormats()) {
        const std::string& path = options_.*format.path;
        if (path.empty()) continue;
        outputs.emplace_back(new OpenOutput());
        formats.push_back(&format);
        names.push_back(outputFileName(options_, path, frame));
        if (!outputs.back()->open(names.back(),
                                  format.companionPath
                                      ? outputFileName(options_, format.companionPath(path), frame)
                                      : std::string()))
            return false;
    }
    if (keep) keep->bytes.resize(outputs.size());
    for (size_t k = 0; k < outputs.size(); ++k) {
        // A mesh is recorded, built and written in memory of its own, several times a
        // picture's: running out of it there is this output's failure, not the drawing's.
        try {
            const bool own = formats[k]->source == OutputSource::Pose;
            if (!writeOutput(*formats[k], sources, *outputs[k],
                             from && !own ? &from->bytes[k] : nullptr,
                             keep && !own ? &keep->bytes[k] : nullptr))
                return false;
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "Error: out of memory making %s\n",
                         names[k] == kStandardOutputName ? "the standard output"
                                                         : escapedText(names[k]).c_str());
            return false;
        }
    }
    for (std::unique_ptr<OpenOutput>& output : outputs)
        if (!output->finish()) return false;
    if (!commitAll(outputs, toStandardOutput)) return false;

    if (keep) {
        for (const std::string& bytes : keep->bytes)
            keptBytes_ += bytes.size();
        if (sources.madeMesh()) {
            keep->mesh = sources.takeMesh();
            keep->hasMesh = true;
            for (const MeshPiece& piece : keep->mesh.pieces)
                keptBytes_ +=
                    4 * (piece.positions.size() + piece.normals.size() + piece.indices.size());
        }
        kept_[i] = std::move(keep);
    }
    // The last twin of a frame lets its content go.
    if (listed && first_[i] != i && last_[first_[i]] == i) kept_.erase(first_[i]);
    return true;
}

bool writeFrame(HeadlessScene& scene, const RenderOptions& options, int frame,
                const StandardOutputSink& toStandardOutput) {
    FrameWriter writer(scene, options, {});
    return writer.write(frame, toStandardOutput);
}
