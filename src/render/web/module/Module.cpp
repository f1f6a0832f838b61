// The web page's module: the creature's own code compiled to WebAssembly, which the page's
// script (viewer.js) calls for everything the modeler computes. The page only draws what
// this hands it: the control table, the pose as shapes and matrices, the camera's view
// after the modeler's gestures, and the position files' text.

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "app/Posing.h"
#include "drawing/DrawSettings.h"
#include "files/PositionFile.h"
#include "render/export/SceneGraph.h"
#include "render/keys/KeyPoses.h"
#include "render/web/PagePose.h"
#include "viewing/OrbitCamera.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
struct Page {
    ControlSpec controls[control::Count];
    OrbitCamera camera;
    SceneCatalogue catalogue;
    size_t heldShapes = 0; // the shapes whose triangles the page holds: the catalogue's first
    std::vector<double> pose;
    float view[16];
    float cameraValues[7];
    std::string text;
    // The keys: each one's position file, as Save Position File writes it, by frame; and
    // the in-betweens of the poses those files hold, as orvane-render --keys reads them.
    std::map<int, std::string> keyFiles;
    std::unique_ptr<KeyedMotion> motion;
};

Page& page() {
    static Page* instance = [] {
        Page* made = new Page();
        buildControlTable(made->controls);
        ModelerApplication::Get()->SetupControls(made->controls, control::Count);
        pageShapeCatalogue(made->catalogue);
        made->heldShapes = made->catalogue.shapes.size();
        return made;
    }();
    return *instance;
}

// JSON of a string whose only special characters are line ends, as the names and the
// position files have.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
}

std::string positionText(const OrbitCamera& camera) {
    char* bytes = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    if (!out) return "";
    writePosition(out, positionOf(camera));
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

// The keys' poses as orvane-render takes them from their files: each file read over the
// start values and the camera as it is, with the modeler's reader.
bool readKeys(Page& p) {
    p.motion.reset();
    if (p.keyFiles.empty()) return true;
    ModelerApplication* app = ModelerApplication::Get();
    std::vector<double> kept;
    for (int i = 0; i < control::Count; ++i)
        kept.push_back(app->ReadControl(i));
    std::vector<KeyPose> poses;
    bool read = true;
    for (const auto& [frame, text] : p.keyFiles) {
        const char* path = "/tmp/key.pos";
        std::FILE* file = std::fopen(path, "w");
        if (!file) return false;
        std::fputs(text.c_str(), file);
        std::fclose(file);
        for (int i = 0; i < control::Count; ++i)
            app->WriteControl(i, p.controls[i].value);
        OrbitCamera camera = p.camera;
        Position position;
        read = readPositionFile(path, control::Count, position) == PositionRead::Read;
        if (!read) break;
        applyPosition(position, camera);
        poses.push_back({frame, poseValuesOf(positionOf(camera))});
    }
    for (int i = 0; i < control::Count; ++i)
        app->WriteControl(i, kept[i]);
    if (read) p.motion.reset(new KeyedMotion(std::move(poses), Interpolation::Smooth));
    return read;
}

// The decimal a float of the table stands for (0.1f, not 0.100000001), as the sliders take it.
std::string number(float value) {
    char text[32];
    for (int digits = 1; digits < 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}
} // namespace

extern "C" {

// [{"name", "minimum", "maximum", "step", "value"}, ...] in the table's order.
EMSCRIPTEN_KEEPALIVE const char* orvane_control_table() {
    Page& p = page();
    p.text = "[";
    for (int i = 0; i < control::Count; ++i) {
        const ControlSpec& c = p.controls[i];
        p.text += std::string(i ? "," : "") + "{\"name\":" + quoted(c.name) +
                  ",\"minimum\":" + number(c.minimum) + ",\"maximum\":" + number(c.maximum) +
                  ",\"step\":" + number(c.step) + ",\"value\":" + number(c.value) + "}";
    }
    p.text += "]";
    return p.text.c_str();
}

EMSCRIPTEN_KEEPALIVE double orvane_control(int index) {
    page();
    return index >= 0 && index < control::Count ? ModelerApplication::Get()->ReadControl(index) : 0;
}

EMSCRIPTEN_KEEPALIVE void orvane_set_control(int index, double value) {
    page();
    if (index >= 0 && index < control::Count) ModelerApplication::Get()->WriteControl(index, value);
}

// ShadeMode and DetailLevel values, as the View menu sets them.
EMSCRIPTEN_KEEPALIVE void orvane_set_style(int mode) {
    setShadeMode(ShadeMode(mode));
}

EMSCRIPTEN_KEEPALIVE void orvane_set_quality(int level) {
    setDetailLevel(DetailLevel(level));
}

// How many shapes the page must hold triangles for, in the catalogue's order.
EMSCRIPTEN_KEEPALIVE int orvane_shape_count() {
    return int(page().heldShapes);
}

// Poses the creature as a frame does; returns how many shapes it draws, whose records
// (kPoseRecordStride numbers each) orvane_pose_record() then points to. A shape index at or
// past orvane_shape_count() is one the page does not hold.
EMSCRIPTEN_KEEPALIVE int orvane_pose() {
    Page& p = page();
    recordPose(p.catalogue, p.pose);
    return int(p.pose.size() / kPoseRecordStride);
}

EMSCRIPTEN_KEEPALIVE const double* orvane_pose_record() {
    return page().pose.data();
}

// The camera: elevation, azimuth, dolly, twist, look-at point, as a position file holds them.
EMSCRIPTEN_KEEPALIVE void orvane_set_camera(float elevation, float azimuth, float dolly,
                                            float twist, float x, float y, float z) {
    OrbitCamera& camera = page().camera;
    camera.setElevation(elevation);
    camera.setAzimuth(azimuth);
    camera.setDolly(dolly);
    camera.setTwist(twist);
    camera.setLookAt(Vector3(x, y, z));
}

EMSCRIPTEN_KEEPALIVE const float* orvane_camera() {
    Page& p = page();
    const OrbitCamera& c = p.camera;
    const float values[7] = {c.elevation, c.azimuth,  c.dolly,   c.twist,
                             c.lookAt.x,  c.lookAt.y, c.lookAt.z};
    std::copy(values, values + 7, p.cameraValues);
    return p.cameraValues;
}

// The "Model" window's gestures: CameraAction values, pixels from the view's top left.
EMSCRIPTEN_KEEPALIVE void orvane_camera_press(int action, int x, int y) {
    page().camera.mousePressed(CameraAction(action), x, y);
}

EMSCRIPTEN_KEEPALIVE void orvane_camera_drag(int x, int y) {
    page().camera.mouseDragged(x, y);
}

EMSCRIPTEN_KEEPALIVE void orvane_camera_release(int x, int y) {
    page().camera.endGesture(x, y);
}

// The viewing transformation the frame multiplies on, column by column.
EMSCRIPTEN_KEEPALIVE const float* orvane_view_matrix() {
    Page& p = page();
    OrbitCamera& c = p.camera;
    if (c.dirty) c.updateEye();
    float rotation[16];
    c.lookAtRotation(c.position.x, c.position.y, c.position.z, c.lookAt.x, c.lookAt.y, c.lookAt.z,
                     c.upVector.x, c.upVector.y, c.upVector.z, rotation);
    // rotation · T(-eye), in double as glTranslated multiplies it on.
    const double eye[3] = {c.position.x, c.position.y, c.position.z};
    std::copy(rotation, rotation + 12, p.view);
    for (int row = 0; row < 4; ++row) {
        double sum = rotation[12 + row];
        for (int k = 0; k < 3; ++k)
            sum -= rotation[k * 4 + row] * eye[k];
        p.view[12 + row] = float(sum);
    }
    return p.view;
}

// What "Save Position File" writes for the camera and the controls as they are.
EMSCRIPTEN_KEEPALIVE const char* orvane_position_text() {
    Page& p = page();
    p.text = positionText(p.camera);
    return p.text.c_str();
}

// The camera and the controls as they are become the key at `frame` (0 to kMaxKeyFrame),
// in place of one there. Returns how many keys there are, or 0 for a frame out of range.
EMSCRIPTEN_KEEPALIVE int orvane_set_key(int frame) {
    Page& p = page();
    if (frame < 0 || frame > kMaxKeyFrame) return 0;
    p.keyFiles[frame] = positionText(p.camera);
    return readKeys(p) ? int(p.keyFiles.size()) : 0;
}

EMSCRIPTEN_KEEPALIVE void orvane_clear_keys() {
    Page& p = page();
    p.keyFiles.clear();
    p.motion.reset();
}

EMSCRIPTEN_KEEPALIVE int orvane_first_key() {
    const Page& p = page();
    return p.motion ? p.motion->firstFrame() : 0;
}

EMSCRIPTEN_KEEPALIVE int orvane_last_key() {
    const Page& p = page();
    return p.motion ? p.motion->lastFrame() : 0;
}

// The camera and the controls of the keys' in-between at `frame`, as orvane-render --keys
// poses that frame (smooth).
EMSCRIPTEN_KEEPALIVE void orvane_pose_keyed(double frame) {
    Page& p = page();
    if (p.motion) applyPosition(positionOfPose(p.motion->at(frame)), p.camera);
}

// The files for orvane-render --keys: [{"name", "text"}], the keys file "keys.txt" first,
// then each key's position file, which it names.
EMSCRIPTEN_KEEPALIVE const char* orvane_key_files() {
    Page& p = page();
    std::string keys = "# frame and position file of each key, for orvane-render --keys\n";
    std::string files;
    for (const auto& [frame, text] : p.keyFiles) {
        const std::string name = "key-" + std::to_string(frame) + ".pos";
        keys += std::to_string(frame) + " " + name + "\n";
        files += ",{\"name\":" + quoted(name) + ",\"text\":" + quoted(text) + "}";
    }
    p.text = "[{\"name\":\"keys.txt\",\"text\":" + quoted(keys) + "}" + files + "]";
    return p.text.c_str();
}

// "Open Position File" of a file the page has put in the module's file system: 1 when it was
// read and applied, 0 after one line on stderr (and then nothing has changed).
EMSCRIPTEN_KEEPALIVE int orvane_open_position(const char* path) {
    Page& p = page();
    Position position;
    if (readPositionFile(path, control::Count, position) != PositionRead::Read) return 0;
    applyPosition(position, p.camera);
    return 1;
}
}
