#include "render/options/OutputFormat.h"

#include "files/Bmp.h"
#include "files/Png.h"
#include "render/export/GltfFile.h"
#include "render/export/ObjFile.h"
#include "render/options/RenderOptions.h"
#include "render/scene/HeadlessScene.h"

#include <filesystem>

namespace {
// The mesh's title: the file's name without its folder and extension.
std::string titleOf(const std::string& name) {
    return std::filesystem::path(name).stem().string();
}

bool writeBmpOutput(const FrameContent& frame, const OutputStreams& files) {
    writeBmp(files.file, frame.width, frame.height, frame.picture->data());
    return true;
}

bool writePngOutput(const FrameContent& frame, const OutputStreams& files) {
    return writePng(files.file, files.name.c_str(), frame.width, frame.height,
                    frame.picture->data(), frame.channels, frame.pngLevel);
}

bool writeRayOutput(const FrameContent& frame, const OutputStreams& files) {
    frame.scene->writeRay(files.file, frame.width, frame.height);
    return true;
}

bool writeGltfOutput(const FrameContent& frame, const OutputStreams& files) {
    return writeGltf(files.file, files.name.c_str(), *frame.mesh, titleOf(files.name));
}

bool writePositionOutput(const FrameContent& frame, const OutputStreams& files) {
    std::fputs(frame.position->c_str(), files.file);
    return true;
}

bool writeObjOutput(const FrameContent& frame, const OutputStreams& files) {
    writeObj(files.file, files.companion,
             std::filesystem::path(files.companionName).filename().string(), *frame.mesh,
             titleOf(files.name));
    return true;
}
} // namespace

const std::vector<OutputFormat>& outputFormats() {
    using K = OutputKind;
    const OutputScope frame = OutputScope::EachFrame, run = OutputScope::WholeRun;
    static const std::vector<OutputFormat> formats = {
        {K::Bmp, "--bmp", "BMP", frame, OutputSource::Picture, true, nullptr, nullptr,
         writeBmpOutput, false},
        {K::Png, "--png", "PNG", frame, OutputSource::Picture, false, nullptr, nullptr,
         writePngOutput, false},
        {K::Ray, "--ray", "ray-tracer scene", frame, OutputSource::RayPass, false, nullptr, nullptr,
         writeRayOutput, false},
        {K::Gltf, "--gltf", "binary glTF", frame, OutputSource::Mesh, false, nullptr, nullptr,
         writeGltfOutput, true},
        {K::Obj, "--obj", "Wavefront OBJ", frame, OutputSource::Mesh, false,
         "the materials of --obj", mtlPathFor, writeObjOutput, true},
        {K::Position, "--pos", "position file", frame, OutputSource::Pose, false, nullptr, nullptr,
         writePositionOutput, false},
        {K::GltfScene, "--gltf-scene", "binary glTF scene", run, OutputSource::Scene, false,
         nullptr, nullptr, nullptr, false},
        {K::Html, "--html", "web page", run, OutputSource::Scene, false, nullptr, nullptr, nullptr,
         false},
    };
    return formats;
}

const OutputFormat& outputFormat(OutputKind kind) {
    for (const OutputFormat& format : outputFormats())
        if (format.kind == kind) return format;
    return outputFormats().front(); // every kind has its row
}

std::string outputOptionsText(const std::function<bool(const OutputFormat&)>& which) {
    std::vector<const char*> options;
    for (const OutputFormat& format : outputFormats())
        if (which(format)) options.push_back(format.option);
    std::string text;
    for (size_t i = 0; i < options.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == options.size() ? " or " : ", ") + options[i];
    return text;
}

bool asksFor(const RenderOptions& options, OutputSource source) {
    for (const RenderOptions::Request& request : options.requests)
        if (outputFormat(request.kind).source == source) return true;
    return false;
}

std::vector<RenderOptions::Output> requestedOutputs(const RenderOptions& options) {
    std::vector<RenderOptions::Output> named;
    for (const OutputFormat& format : outputFormats())
        if (format.scope == OutputScope::EachFrame && options.writes(format.kind))
            named.push_back({format.option, options.pathOf(format.kind)});
    for (const OutputFormat& format : outputFormats())
        if (format.companionPath && options.writes(format.kind))
            named.push_back(
                {format.companionOption, format.companionPath(options.pathOf(format.kind))});
    for (const OutputFormat& format : outputFormats())
        if (format.scope == OutputScope::WholeRun && options.writes(format.kind))
            named.push_back({format.option, options.pathOf(format.kind), true});
    return named;
}
