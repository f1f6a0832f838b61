#include "render/run/SceneFile.h"

#include "app/ModelerApplication.h"
#include "creature/CreatureView.h"
#include "drawing/DrawSettings.h"
#include "drawing/DrawingTarget.h"
#include "drawing/Shapes.h"
#include "files/ReplacingFile.h"
#include "render/export/GltfFile.h"
#include "render/export/GltfScene.h"
#include "render/export/SceneGraph.h"
#include "render/options/RenderOptions.h"
#include "render/run/FrameWriter.h"
#include "render/run/Signals.h"
#include "render/run/StandardOutput.h"
#include "render/scene/FrameCapture.h"
#include "render/scene/HeadlessScene.h"
#include "render/scene/OffscreenContext.h"
#include "render/web/HtmlPage.h"
#include "render/web/PagePose.h"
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
    // One recording for all the shapes of a detail level (each recording builds a program of
    // its own, which costs more than drawing every shape, and counts the triangles a curved
    // shape may send at its level): the capture keeps one piece per colour, so each shape is
    // drawn in a colour that only names it, a binary fraction that OpenGL keeps exactly.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const size_t count = catalogue.shapes.size();
    const auto colourOf = [](size_t i, float rgb[3]) {
        rgb[0] = float(i % 256) / 256, rgb[1] = float(i / 256 % 256) / 256;
        rgb[2] = float(i / 65536) / 256;
    };
    float saved[3];
    std::copy(DrawSettings::Get()->diffuse, DrawSettings::Get()->diffuse + 3, saved);
    const DetailLevel savedLevel = DrawSettings::Get()->detailLevel;
    shapes.assign(count, FrameMesh());
    bool captured = true;
    for (const DetailLevel level : {High, Medium, Low, Poor}) {
        setDetailLevel(level);
        // The shapes drawn at this level; those that do not depend on it go with the first.
        std::vector<size_t> drawn;
        for (size_t i = 0; i < count; ++i) {
            const int n = catalogue.shapes[i].divisions;
            if (n == divisions() || (n == 0 && level == High)) drawn.push_back(i);
        }
        if (drawn.empty()) continue;
        const auto draw = [&] {
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            for (const size_t i : drawn) {
                // A matrix step first: it hands OpenGL the vertices it still holds, which
                // would otherwise take the colour set next (as in the drawing, where a step
                // always comes between a shape and the next colour).
                glLoadIdentity();
                float rgb[3];
                colourOf(i, rgb);
                materialDiffuse(rgb[0], rgb[1], rgb[2]);
                catalogue.shapes[i].draw();
            }
            glPopMatrix();
        };
        FrameMesh all;
        captured = FrameCapture::capture(draw, identity, all);
        if (!captured) break;
        for (MeshPiece& piece : all.pieces) {
            const size_t i = size_t(std::lround(piece.diffuse[0] * 256)) +
                             256 * size_t(std::lround(piece.diffuse[1] * 256)) +
                             65536 * size_t(std::lround(piece.diffuse[2] * 256));
            if (i >= count) continue; // not a shape's: there is no such piece
            shapes[i].pieces.push_back(std::move(piece));
        }
    }
    materialDiffuse(saved[0], saved[1], saved[2]);
    setDetailLevel(savedLevel);
    return captured;
}

namespace {
// What the scene and its animation are called: the file's name, without folder and extension.
std::string titleOf(const std::string& path) {
    return path == kStandardOutputName ? "scene" : std::filesystem::path(path).stem().string();
}

// The bytes of the scene and of the page, the ones asked for; false after a line on stderr,
// or with none when a stop signal came.
bool sceneFileBytes(HeadlessScene& scene, const RenderOptions& options,
                    const OffscreenContext& context, std::string& glb, std::string& page) {
    const std::string& scenePath = options.pathOf(OutputKind::GltfScene);
    const std::string& htmlPath = options.pathOf(OutputKind::Html);
    if (!scene.startContext(context.width(), context.height())) return false;

    SceneCatalogue catalogue;
    SceneTimeline timeline;
    SceneCamera camera;
    camera.aspectRatio = double(options.width) / options.height;
    OrbitCamera& orbit = *scene.view().camera;
    HtmlView view; // the page opens as the first frame looks
    const ModelerApplication* app = ModelerApplication::Get();
    for (int frame = 0; frame < options.frameCount(); ++frame) {
        if (stopSignal()) return false; // a long sequence stops between its frames
        poseFrame(scene, options, frame);
        if (!htmlPath.empty()) {
            view.frameControls.emplace_back();
            for (int i = 0; i < app->ControlCount(); ++i)
                view.frameControls.back().push_back(app->ReadControl(i));
            view.frameCameras.push_back({orbit.elevation, orbit.azimuth, orbit.dolly, orbit.twist,
                                         orbit.lookAt.x, orbit.lookAt.y, orbit.lookAt.z});
        }
        recordSceneFrame([&] { scene.view().drawFrame(context.width(), context.height(), false); },
                         catalogue, timeline);
        orbit.updateEye();
        camera.eyes.push_back({{orbit.position.x, orbit.position.y, orbit.position.z},
                               {orbit.lookAt.x, orbit.lookAt.y, orbit.lookAt.z},
                               {orbit.upVector.x, orbit.upVector.y, orbit.upVector.z}});
        if (frame == 0) {
            view.elevation = orbit.elevation;
            view.azimuth = orbit.azimuth;
            view.dolly = orbit.dolly;
            view.twist = orbit.twist;
            view.lookAt[0] = orbit.lookAt.x;
            view.lookAt[1] = orbit.lookAt.y;
            view.lookAt[2] = orbit.lookAt.z;
        }
    }
    std::vector<FrameMesh> shapes;
    if (!tessellateShapes(catalogue, shapes) || stopSignal()) return false;

    // Named after its file, or the page's when there is only the page.
    const std::string& path = scenePath.empty() ? htmlPath : scenePath;
    if (!gltfSceneBytes(path.c_str(), timeline, catalogue, shapes, camera, titleOf(path),
                        options.framesPerSecond, glb))
        return false;
    if (htmlPath.empty()) return true;
    // The page's shapes: every one the creature can draw, as pageShapeCatalogue orders them,
    // which the page's module orders them by.
    SceneCatalogue pageCatalogue;
    pageShapeCatalogue(pageCatalogue);
    std::vector<FrameMesh> pageShapes;
    if (!tessellateShapes(pageCatalogue, pageShapes)) return false;
    view.width = options.width;
    view.height = options.height;
    view.style = options.style == Flat        ? "flat"
                 : options.style == Wireframe ? "wireframe"
                                              : "normal";
    static const char* const kQualityNames[] = {"high", "medium", "low", "poor"};
    view.quality = kQualityNames[std::clamp(int(options.quality), int(High), int(Poor))];
    view.framesPerSecond = options.framesPerSecond;
    // A page of one frame poses it: the scene would only play a run.
    return htmlPageText(htmlPath.c_str(), options.frameCount() > 1 ? glb : "", view, pageShapes,
                        gltfText(titleOf(htmlPath)), page);
}

} // namespace

bool writeSceneFiles(HeadlessScene& scene, const RenderOptions& options,
                     const OffscreenContext& context, int standardOutput, bool standardOutputLast,
                     const std::function<void(ReadyFile)>& ready) {
    const std::string& scenePath = options.pathOf(OutputKind::GltfScene);
    const std::string& htmlPath = options.pathOf(OutputKind::Html);
    if (scenePath.empty() && htmlPath.empty()) return true;
    std::string glb, page;
    if (!sceneFileBytes(scene, options, context, glb, page)) return false;
    if (scenePath.empty()) std::string().swap(glb); // made for the page alone
    // Every step that can fail before the frames are put in place: the temporaries written
    // and synced, and what cannot be taken back written in full.
    for (auto [path, bytes] : {std::pair{&scenePath, &glb}, std::pair{&htmlPath, &page}}) {
        if (path->empty()) continue;
        if (*path == kStandardOutputName) {
            if (standardOutputLast)
                ready({*path, "", "", std::move(*bytes)});
            else if (!putOnStandardOutput(standardOutput, *bytes))
                return false;
            continue;
        }
        ReplacingFile file(path->c_str());
        if (!file.stream()) return false;
        std::fwrite(bytes->data(), 1, bytes->size(), file.stream()); // an error shows at finish()
        std::string().swap(*bytes);
        if (!file.finish()) return false;
        if (file.writesInPlace()) {
            if (!file.commit()) return false;
            continue;
        }
        const std::string target = file.target();
        ready({*path, file.releaseTemporary(), target, ""});
    }
    return true;
}
