/*
 * Draws the frames of a run in turn and records each into one catalogue of shapes and one
 * timeline, from which the scene's glTF file and the web page are made. The shapes are turned into
 * meshes once, after the last frame, when the catalogue has met all it will hold. Both files come
 * from the same encoded bytes, so those are built even when only the page is asked for. Drawing
 * and capturing need the offscreen context, which is made first.
 */
#include "render/SceneFile.h"

#include "creature/CreatureView.h"
#include "drawing/DrawingTarget.h"
#include "render/FrameCapture.h"
#include "render/GltfFile.h"
#include "render/GltfScene.h"
#include "render/HeadlessScene.h"
#include "render/HtmlPage.h"
#include "render/OffscreenContext.h"
#include "render/RenderOptions.h"
#include "render/SceneGraph.h"
#include "viewing/OrbitCamera.h"

#include <FL/gl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

void recordSceneFrame(const std::function<void()>& draw, SceneCatalogue& catalogue,
                      SceneTimeline& timeline) {
    SceneFrame tree;
    SceneGraph graph(catalogue, tree);
    {
        // The block ends the redirection of drawing before the tree goes into the timeline.
        DrawingTarget::Use use(graph);
        draw();
    }
    timeline.add(tree);
}

bool tessellateShapes(const SceneCatalogue& catalogue, std::vector<FrameMesh>& shapes) {
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Index for index with the catalogue: shapes[i] is the mesh of catalogue.shapes[i].
    shapes.assign(catalogue.shapes.size(), FrameMesh());
    for (size_t i = 0; i < catalogue.shapes.size(); ++i) {
        const SceneShape& shape = catalogue.shapes[i];
        const auto draw = [&shape] {
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            // From an identity matrix the mesh comes out in the shape's own coordinates, free of
            // any frame's placement; the push and pop keep the matrix that was there.
            glLoadIdentity();
            shape.draw();
            glPopMatrix();
        };
        if (!FrameCapture::capture(draw, identity, shapes[i])) return false;
    }
    return true;
}

bool writeSceneFiles(HeadlessScene& scene, const RenderOptions& options) {
    if (options.gltfScenePath.empty() && options.htmlPath.empty()) return true;
    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(options.width, options.height);
    if (!gl) return false;
    scene.startContext(gl->width(), gl->height());

    SceneCatalogue catalogue;
    SceneTimeline timeline;
    for (int frame = 0; frame < options.frameCount(); ++frame) {
        // Without --animation there is one frame, drawn in the pose the scene already has.
        if (options.animated) scene.poseAnimation(options.animationValue(frame));
        recordSceneFrame([&] { scene.view().drawFrame(options.width, options.height, false); },
                         catalogue, timeline);
    }
    std::vector<FrameMesh> shapes;
    if (!tessellateShapes(catalogue, shapes)) return false;

    // Named after its file, or the page's when there is only the page.
    const std::string& path =
        options.gltfScenePath.empty() ? options.htmlPath : options.gltfScenePath;
    const std::string name = std::filesystem::path(path).stem().string();
    std::string glb;
    if (!gltfSceneBytes(path.c_str(), timeline, catalogue, shapes, name, kSceneFramesPerSecond,
                        glb))
        return false;
    if (!options.gltfScenePath.empty() && !saveGlb(options.gltfScenePath.c_str(), glb))
        return false;
    if (options.htmlPath.empty()) return true;
    const OrbitCamera& camera = *scene.view().camera;
    HtmlView view;
    view.width = options.width;
    view.height = options.height;
    // Read after the last frame, so this is the camera as the drawing left it.
    view.elevation = camera.elevation;
    view.azimuth = camera.azimuth;
    view.dolly = camera.dolly;
    view.lookAt[0] = camera.lookAt.x;
    view.lookAt[1] = camera.lookAt.y;
    view.lookAt[2] = camera.lookAt.z;
    view.style = options.style == Flat        ? "flat"
                 : options.style == Wireframe ? "wireframe"
                                              : "normal";
    view.framesPerSecond = kSceneFramesPerSecond;
    return saveHtmlPage(options.htmlPath.c_str(), glb, view,
                        gltfText(std::filesystem::path(options.htmlPath).stem().string()));
}
