/*
 * Ties each output option to the function that writes its file, through one table whose entries
 * hold a pointer to the path member of RenderOptions. An empty path means the output was not asked
 * for, and both queries below test just that. The writers share one signature, so a caller can run
 * a table entry without knowing its format; each takes from the frame only the content its source
 * stands for.
 */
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
    // Only the last extension goes: "out/ship.v2.obj" gives "ship.v2".
    return std::filesystem::path(name).stem().string();
}

bool writeBmpOutput(const FrameContent& frame, const OutputStreams& files) {
    // Nothing is reported here: a failed write stays in the stream's error flag, so true does not
    // yet mean the bytes are written.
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
    // The companion's name loses its folder, since the materials lie beside the OBJ:
    // "out/ship.mtl" is passed as "ship.mtl".
    writeObj(files.file, files.companion,
             std::filesystem::path(files.companionName).filename().string(), *frame.mesh,
             titleOf(files.name));
    return true;
}
} // namespace

const std::vector<OutputFormat>& outputFormats() {
    // Built on the first call and kept, so the returned reference stays valid. An entry with a
    // companionPath needs a companionOption too, as requestedOutputs() tests only the former.
    static const std::vector<OutputFormat> formats = {
        {"--bmp", "BMP", &RenderOptions::bmpPath, OutputSource::Picture, nullptr, nullptr,
         writeBmpOutput, false},
        {"--png", "PNG", &RenderOptions::pngPath, OutputSource::Picture, nullptr, nullptr,
         writePngOutput, false},
        {"--ray", "ray-tracer scene", &RenderOptions::rayPath, OutputSource::RayPass, nullptr,
         nullptr, writeRayOutput, false},
        {"--gltf", "binary glTF", &RenderOptions::gltfPath, OutputSource::Mesh, nullptr, nullptr,
         writeGltfOutput, true},
        {"--obj", "Wavefront OBJ", &RenderOptions::objPath, OutputSource::Mesh,
         "the materials of --obj", mtlPathFor, writeObjOutput, true},
        {"--pos", "position file", &RenderOptions::positionPath, OutputSource::Pose, nullptr,
         nullptr, writePositionOutput, false},
    };
    return formats;
}

bool asksFor(const RenderOptions& options, OutputSource source) {
    for (const OutputFormat& format : outputFormats())
        if (format.source == source && !(options.*format.path).empty()) return true;
    return false;
}

std::vector<RenderOptions::Output> requestedOutputs(const RenderOptions& options) {
    std::vector<RenderOptions::Output> named;
    for (const OutputFormat& format : outputFormats())
        if (!(options.*format.path).empty()) named.push_back({format.option, options.*format.path});
    // A second pass keeps companions behind all the main files: --obj and --pos give OBJ, position
    // file, materials.
    for (const OutputFormat& format : outputFormats())
        if (format.companionPath && !(options.*format.path).empty())
            named.push_back({format.companionOption, format.companionPath(options.*format.path)});
    if (!options.gltfScenePath.empty())
        named.push_back({"--gltf-scene", options.gltfScenePath, true});
    if (!options.htmlPath.empty()) named.push_back({"--html", options.htmlPath, true});
    return named;
}
