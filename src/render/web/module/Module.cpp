// The web page's module: the creature's own code compiled to WebAssembly, which the page's
// script (viewer.js) calls for everything the modeler computes. The page only draws what
// this hands it: the control table, the pose as shapes and matrices, the camera's view
// after the modeler's gestures, and the position files' text.

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "app/Posing.h"
#include "drawing/DrawSettings.h"
#include "files/PositionFile.h"
#include "render/web/PagePose.h"
#include "render/export/SceneGraph.h"
#include "viewing/OrbitCamera.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// JSON of a string that holds no quote, backslash or control character, as the names do.
std::string quoted(const char* text) {
    return std::string("\"") + text + "\"";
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
    char* bytes = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    if (!out) return "";
    writePosition(out, positionOf(p.camera));
    std::fclose(out);
    p.text.assign(bytes, size);
    std::free(bytes);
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
