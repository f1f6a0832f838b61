#include "render/HeadlessScene.h"

#include "app/ModelerApplication.h"
#include "creature/CreatureView.h"
#include "drawing/DrawSettings.h"
#include "drawing/RayFile.h"
#include "drawing/Shapes.h"
#include "files/PositionFile.h"
#include "files/Snapshot.h"
#include "render/FrameCapture.h"
#include "viewing/ModelerView.h"
#include "viewing/OrbitCamera.h"

#include <FL/gl.h>

HeadlessScene::HeadlessScene() {
    buildControlTable(controls_);
    ModelerApplication::Get()->SetupControls(controls_, control::Count);
    view_.reset(new CreatureView(0, 0, kStartViewWidth, kStartViewHeight, nullptr));
    keepStartValues();
}

HeadlessScene::~HeadlessScene() = default;

bool HeadlessScene::loadPose(const char* path) {
    return readPositionFile(path, *view_->camera) == PositionRead::Read;
}

void HeadlessScene::setControl(int index, double value) {
    ModelerApplication::Get()->WriteControl(index, value);
}

void HeadlessScene::keepStartValues() {
    const ModelerApplication* app = ModelerApplication::Get();
    start_.resize(app->ControlCount());
    for (int i = 0; i < app->ControlCount(); ++i)
        start_[i] = app->ReadControl(i);
}

void HeadlessScene::poseAnimation(double value) {
    for (size_t i = 0; i < start_.size(); ++i)
        setControl(int(i), start_[i]);
    setControl(control::Animation, value);
}

void HeadlessScene::startContext(int /*width*/, int /*height*/) {
    // What a first frame in the "Normal" style would leave, without drawing one: every frame
    // sets its projection, matrices and lights, and every shape its polygon mode, shade
    // model and a normal before its first corner; the material is all that it inherits.
    prepareContext();
    const ShadeMode style = DrawSettings::Get()->shadeMode;
    setShadeMode(Smooth);
    CreatureView::applyBodyMaterial();
    setShadeMode(style);
}

std::vector<unsigned char> HeadlessScene::drawPicture(int width, int height) {
    view_->drawFrame(width, height, false);
    return readFramePixels(width, height);
}

bool HeadlessScene::exportRay(const char* path, int width, int height) {
    if (!beginRayFileQuietly(path)) return false;
    view_->drawFrame(width, height, false); // every shape writes instead of drawing
    return endRayFile();
}

size_t expectedFrameTriangles() {
    // Each curved shape sends about 2 n² triangles at n divisions, and the creature has some
    // 550 of them (1.14 million triangles at High); the fire adds 11 200 triangles and the
    // dodecahedron 70 at every level.
    const ModelerApplication* app = ModelerApplication::Get();
    const size_t n = size_t(divisions());
    return 1150 * n * n + (app->ReadControl(control::FireSwitch) == 1 ? 11200 : 0) +
           (app->ReadControl(control::DodecahedronSwitch) == 1 ? 70 : 0);
}

bool HeadlessScene::captureMesh(int width, int height, FrameMesh& mesh) {
    // The mesh is the creature's, in its own frame, which no camera changes; so it is
    // recorded through the start-up camera, and a far one (a huge dolly, the look-at point
    // far off) cannot round corners together on their way into the view and back.
    OrbitCamera& camera = *view_->camera;
    const OrbitCamera posed = camera;
    camera = OrbitCamera();
    // The frame set-up leaves the viewing transformation alone on the modelview matrix.
    prepareFrame(camera, width, height, false);
    double view[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, view);
    const bool captured = FrameCapture::capture([&] { view_->drawFrame(width, height, false); },
                                                view, mesh, expectedFrameTriangles());
    camera = posed;
    return captured;
}
