#include "render/run/SceneFile.h"

#include "creature/CreatureView.h"
#include "drawing/DrawSettings.h"
#include "drawing/DrawingTarget.h"
#include "files/ReplacingFile.h"
#include "render/export/GltfFile.h"
#include "render/export/GltfScene.h"
#include "render/export/SceneGraph.h"
#include "render/options/RenderOptions.h"
#include "render/run/FrameWriter.h"
#include "render/run/StandardOutput.h"
#include "render/scene/FrameCapture.h"
#include "render/scene/HeadlessScene.h"
#include "render/scene/OffscreenContext.h"
#include "render/web/HtmlPage.h"
#include "viewing/OrbitCamera.h"

#include <FL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

void recordSceneFrame(const std::function<void()>& draw, SceneCatalogue& catalogue,
                      SceneTimeline& timeline) {
    SceneFrame tree;
    SceneGraph graph(catalogue, tree);
    {
        DrawingTarget::Use use(graph);
        draw();
    }
    timeline.add(tree);
}

bool tessellateShapes(const SceneCatalogue& catalogue, std::vector<FrameMesh>& shapes) {
    // One recording for all of them (each recording builds a program of its own, which
    // costs more than drawing every shape): the capture keeps one piece per colour, so each
    // shape is drawn in a colour that only names it, a binary fraction that OpenGL keeps
    // exactly.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const size_t count = catalogue.shapes.size();
    const auto colourOf = [](size_t i, float rgb[3]) {
        rgb[0] = float(i % 256) / 256, rgb[1] = float(i / 256 % 256) / 256;
        rgb[2] = float(i / 65536) / 256;
    };
    const auto draw = [&] {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        for (size_t i = 0; i < count; ++i) {
            // A matrix step first: it hands OpenGL the vertices it still holds, which would
            // otherwise take the colour set next (as in the drawing, where a step always
            // comes between a shape and the next colour).
            glLoadIdentity();
            float rgb[3];
            colourOf(i, rgb);
            materialDiffuse(rgb[0], rgb[1], rgb[2]);
            catalogue.shapes[i].draw();
        }
        glPopMatrix();
    };
    float saved[3];
    std::copy(DrawSettings::Get()->diffuse, DrawSettings::Get()->diffuse + 3, saved);
    FrameMesh all;
    const bool captured = FrameCapture::capture(draw, identity, all);
    materialDiffuse(saved[0], saved[1], saved[2]);
    if (!captured) return false;

    shapes.assign(count, FrameMesh());
    for (MeshPiece& piece : all.pieces) {
        const size_t i = size_t(std::lround(piece.diffuse[0] * 256)) +
                         256 * size_t(std::lround(piece.diffuse[1] * 256)) +
                         65536 * size_t(std::lround(piece.diffuse[2] * 256));
        if (i >= count) continue; // not a shape's: there is no such piece
        shapes[i].pieces.push_back(std::move(piece));
    }
    return true;
}

namespace {
// What the scene and its animation are called: the file's name, without folder and extension.
std::string titleOf(const std::string& path) {
    return path == kStandardOutputName ? "scene" : std::filesystem::path(path).stem().string();
}
} // namespace

namespace {
// The bytes of the scene and of the page, the ones asked for; false after a line on stderr.
// The GL context it draws in is gone when it returns.
bool sceneFileBytes(HeadlessScene& scene, const RenderOptions& options, std::string& glb,
                    std::string& page) {
    // Nothing of the scene depends on the picture's size, and nothing is drawn into it: a
    // small surface does (a run of large pictures would otherwise hold one more of them).
    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(16, 16);
    if (!gl) return false;
    if (!scene.startContext(gl->width(), gl->height())) return false;

    SceneCatalogue catalogue;
    SceneTimeline timeline;
    SceneCamera camera;
    camera.aspectRatio = double(options.width) / options.height;
    OrbitCamera& orbit = *scene.view().camera;
    HtmlView view; // the page opens as the first frame looks
    for (int frame = 0; frame < options.frameCount(); ++frame) {
        poseFrame(scene, options, frame);
        recordSceneFrame([&] { scene.view().drawFrame(gl->width(), gl->height(), false); },
                         catalogue, timeline);
        orbit.updateEye();
        camera.eyes.push_back({{orbit.position.x, orbit.position.y, orbit.position.z},
                               {orbit.lookAt.x, orbit.lookAt.y, orbit.lookAt.z},
                               {orbit.upVector.x, orbit.upVector.y, orbit.upVector.z}});
        if (frame == 0) {
            view.elevation = orbit.elevation;
            view.azimuth = orbit.azimuth;
            view.dolly = orbit.dolly;
            view.lookAt[0] = orbit.lookAt.x;
            view.lookAt[1] = orbit.lookAt.y;
            view.lookAt[2] = orbit.lookAt.z;
        }
    }
    std::vector<FrameMesh> shapes;
    if (!tessellateShapes(catalogue, shapes)) return false;

    // Named after its file, or the page's when there is only the page.
    const std::string& path =
        options.gltfScenePath.empty() ? options.htmlPath : options.gltfScenePath;
    if (!gltfSceneBytes(path.c_str(), timeline, catalogue, shapes, camera, titleOf(path),
                        options.framesPerSecond, glb))
        return false;
    if (options.htmlPath.empty()) return true;
    view.width = options.width;
    view.height = options.height;
    view.style = options.style == Flat        ? "flat"
                 : options.style == Wireframe ? "wireframe"
                                              : "normal";
    view.framesPerSecond = options.framesPerSecond;
    return htmlPageText(options.htmlPath.c_str(), glb, view, gltfText(titleOf(options.htmlPath)),
                        page);
}

// One whole-run file on its way: open on its temporary (or held for a file written where
// it is), or its bytes for the standard output.
struct PendingFile {
    std::string path;
    std::string bytes; // for the standard output only
    std::unique_ptr<ReplacingFile> file;
    bool put = false;
};

// Puts the finished file in place (once): the rename of its temporary, the write of a
// device's or a pipe's content, the bytes on the standard output.
bool putPending(PendingFile& file, int standardOutput) {
    if (file.put) return true;
    file.put = true;
    if (file.file) return file.file->commit();
    if (writeToDescriptor(standardOutput, file.bytes.data(), file.bytes.size())) return true;
    std::fprintf(stderr, "Error: couldn't write the standard output: %s\n", std::strerror(errno));
    return false;
}
} // namespace

bool writeSceneFiles(HeadlessScene& scene, const RenderOptions& options, int standardOutput,
                     bool standardOutputLast, const std::function<bool()>& mayCommit) {
    if (options.gltfScenePath.empty() && options.htmlPath.empty()) return true;
    std::vector<PendingFile> files;
    {
        std::string glb, page;
        if (!sceneFileBytes(scene, options, glb, page)) return false;
        if (!options.gltfScenePath.empty()) files.push_back({options.gltfScenePath, glb, nullptr});
        if (!options.htmlPath.empty()) files.push_back({options.htmlPath, page, nullptr});
    }
    // Every step that can fail before the word to commit: the temporaries written and
    // synced, the devices and pipes (and files that cannot be replaced) written, since
    // their write cannot be taken back and must not fail after the frames are in place.
    for (PendingFile& file : files) {
        if (file.path == kStandardOutputName) continue;
        file.file.reset(new ReplacingFile(file.path.c_str()));
        if (!file.file->stream()) return false;
        std::fwrite(file.bytes.data(), 1, file.bytes.size(), file.file->stream());
        std::string().swap(file.bytes);
        if (!file.file->finish()) return false;
    }
    for (PendingFile& file : files) {
        const bool inPlace = file.file ? file.file->writesInPlace() : !standardOutputLast;
        if (inPlace && !putPending(file, standardOutput)) return false;
    }
    if (!mayCommit()) return false; // abandoned: the temporaries go with their objects
    for (PendingFile& file : files)
        if (!putPending(file, standardOutput)) return false;
    return true;
}
