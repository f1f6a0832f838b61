#include "render/scene/HeadlessScene.h"

#include "app/ModelerApplication.h"
#include "app/Posing.h"
#include "creature/CreatureView.h"
#include "drawing/DrawSettings.h"
#include "drawing/RayFile.h"
#include "drawing/Shapes.h"
#include "files/FramePixels.h"
#include "files/MessageText.h"
#include "files/PositionFile.h"
#include "render/scene/FrameCapture.h"
#include "render/scene/MultisampledFramebuffer.h"
#include "viewing/ModelerView.h"
#include "viewing/OrbitCamera.h"

#include <FL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <new>
#include <string>

HeadlessScene::HeadlessScene() {
    buildControlTable(controls_);
    ModelerApplication::Get()->SetupControls(controls_, control::Count);
    view_.reset(new CreatureView(0, 0, kStartViewWidth, kStartViewHeight, nullptr));
    keepStartValues();
}

HeadlessScene::~HeadlessScene() = default;

bool HeadlessScene::loadPose(const char* path) {
    Position position;
    if (readPositionFile(path, control::Count, position) != PositionRead::Read) return false;
    applyPosition(position, *view_->camera);
    return true;
}

void HeadlessScene::setControl(int index, double value) {
    ModelerApplication::Get()->WriteControl(index, value);
}

int HeadlessScene::controlBeyondRange() const {
    const ModelerApplication* app = ModelerApplication::Get();
    for (int i = 0; i < app->ControlCount(); ++i)
        if (!(std::fabs(app->ReadControl(i)) <= kMaxControlValue)) return i;
    return -1;
}

bool HeadlessScene::controlsInRange(const std::string& source) const {
    const int beyond = controlBeyondRange();
    if (beyond < 0) return true;
    std::fprintf(stderr, "Error: %s: \"%s\" is %.10g; a control is drawn from %.10g to %.10g\n",
                 escapedText(source).c_str(), controls_[beyond].name,
                 ModelerApplication::Get()->ReadControl(beyond), -kMaxControlValue,
                 kMaxControlValue);
    return false;
}

void HeadlessScene::keepStartValues() {
    const ModelerApplication* app = ModelerApplication::Get();
    start_.resize(app->ControlCount());
    for (int i = 0; i < app->ControlCount(); ++i)
        start_[i] = app->ReadControl(i);
}

void HeadlessScene::poseAnimation(double value) {
    poseStart();
    setControl(control::Animation, value);
}

void HeadlessScene::poseStart() {
    for (size_t i = 0; i < start_.size(); ++i)
        setControl(int(i), start_[i]);
}

bool HeadlessScene::loadKeys(const std::vector<KeySource>& keys, Interpolation how,
                             bool anglesAsStored) {
    std::vector<KeyPose> poses;
    // Keys often share a pose (a walk ends where it began): each file is read once.
    std::map<std::string, Position> read;
    for (const KeySource& key : keys) {
        poseStart(); // what the file does not set
        OrbitCamera camera = *view_->camera;
        auto known = read.find(key.path);
        if (known == read.end()) {
            Position position;
            if (readPositionFile(key.path.c_str(), control::Count, position, key.origin.c_str()) !=
                PositionRead::Read)
                return false;
            known = read.emplace(key.path, std::move(position)).first;
        }
        applyPosition(known->second, camera);
        // A --key names its file already; a line of a keys file is told by its number.
        if (!controlsInRange(key.origin.rfind("--key", 0) == 0
                                 ? key.origin
                                 : key.origin + ": the position file " + key.path))
            return false;
        poses.push_back({key.frame, poseValuesOf(positionOf(camera))});
    }
    poseStart();
    keys_.reset(new KeyedMotion(std::move(poses), how, anglesAsStored));
    return true;
}

void HeadlessScene::poseKeyed(double frame, bool withCamera) {
    OrbitCamera keyed = *view_->camera;
    applyPosition(positionOfPose(keys_->at(frame)), keyed);
    if (withCamera) *view_->camera = keyed;
}

std::string HeadlessScene::positionText() const {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (!out) throw std::bad_alloc();
    writePosition(out, positionOf(*view_->camera));
    std::fclose(out);
    const std::string result(text, size);
    std::free(text);
    return result;
}

bool HeadlessScene::startContext(int width, int height) {
    multisampled_.reset();
    if (look_.samples > 1) {
        multisampled_ = MultisampledFramebuffer::create(width, height, look_.samples);
        if (!multisampled_) return false;
    }
    if (look_.backgroundGiven) {
        const unsigned char* c = look_.background;
        glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, look_.transparent ? 0 : 1);
    }
    const int scale = multisampled_ ? multisampled_->scale() : 1;
    // Drawn larger, the wireframe's lines keep their width in the picture.
    if (scale > 1) glLineWidth(float(scale));
    // What a first frame in the "Normal" style would leave, without drawing one: every frame
    // sets its projection, matrices and lights, and every shape its polygon mode, shade
    // model and a normal before its first corner; the material is all that it inherits.
    prepareContext();
    const ShadeMode style = DrawSettings::Get()->shadeMode;
    setShadeMode(Smooth);
    CreatureView::applyBodyMaterial();
    setShadeMode(style);
    return true;
}

std::vector<unsigned char> HeadlessScene::drawPicture(int width, int height) {
    const int scale = multisampled_ ? multisampled_->scale() : 1;
    view_->drawFrame(scale * width, scale * height, false);
    if (multisampled_) multisampled_->resolve();
    if (!look_.transparent) return readFramePixels(width, height);

    // The creature is opaque (alpha 1) over a clear alpha of 0, so a smoothed edge pixel
    // holds its colour multiplied by its coverage, which is its alpha: divided back out for
    // the straight colour a PNG file stores.
    std::vector<unsigned char> pixels = readFramePixels(width, height, 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned alpha = pixels[i + 3];
        if (alpha == 0 || alpha == 255) continue;
        for (size_t k = i; k < i + 3; ++k)
            pixels[k] = static_cast<unsigned char>(
                std::min(255u, (unsigned(pixels[k]) * 255 + alpha / 2) / alpha));
    }
    return pixels;
}

void HeadlessScene::writeRay(std::FILE* out, int width, int height) {
    beginRayFileInto(out);
    view_->drawFrame(width, height, false);
    endRayFile();
}

bool HeadlessScene::captureMesh(int width, int height, FrameMesh& mesh) {
    FrameCapture capture;
    double camera[16];
    WeldingRecord record(camera, mesh);
    if (!recordTriangles(width, height, capture, record, camera)) {
        record.abandon();
        mesh = FrameMesh();
        return false;
    }
    record.finish();
    return true;
}

bool HeadlessScene::recordTriangles(int width, int height, FrameCapture& capture, CornerSink& sink,
                                    double camera[16]) {
    bool recorded = false;
    throughStartCamera(width, height, camera, [&](const std::function<void()>& drawFrame) {
        recorded = capture.record(drawFrame, sink);
    });
    return recorded;
}

void HeadlessScene::listShapes(int width, int height, FrameCapture& capture,
                               std::vector<FrameShape>& shapes, double camera[16]) {
    throughStartCamera(width, height, camera, [&](const std::function<void()>& drawFrame) {
        capture.listShapes(drawFrame, shapes);
    });
}

void HeadlessScene::throughStartCamera(
    int width, int height, double camera[16],
    const std::function<void(const std::function<void()>&)>& use) {
    // The mesh is the creature's, in its own frame, which no camera changes; so it is
    // recorded through the start-up camera, and a far one (a huge dolly, the look-at point
    // far off) cannot round corners together on their way into the view and back.
    OrbitCamera& view = *view_->camera;
    const OrbitCamera posed = view;
    view = OrbitCamera();
    // The frame set-up leaves the viewing transformation alone on the modelview matrix.
    prepareFrame(view, width, height, false);
    glGetDoublev(GL_MODELVIEW_MATRIX, camera);
    use([&] { view_->drawFrame(width, height, false); });
    view = posed;
}
