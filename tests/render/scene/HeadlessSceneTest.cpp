#include "render/scene/HeadlessScene.h"

#include "creature/CreatureView.h"
#include "drawing/DrawSettings.h"
#include "render/scene/OffscreenContext.h"

#include <FL/gl.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {
// Everything of a context's state that a frame could take over from the frame before it,
// read back from OpenGL, by name.
std::map<std::string, std::vector<float>> inheritableState() {
    std::map<std::string, std::vector<float>> state;
    const std::pair<const char*, GLenum> faces[] = {{"front", GL_FRONT}, {"back", GL_BACK}};
    const std::pair<const char*, GLenum> colours[] = {{"ambient", GL_AMBIENT},
                                                      {"diffuse", GL_DIFFUSE},
                                                      {"specular", GL_SPECULAR},
                                                      {"emission", GL_EMISSION}};
    for (const auto& [face, faceName] : faces) {
        for (const auto& [colour, colourName] : colours) {
            std::vector<float>& values = state[std::string(face) + " " + colour];
            values.resize(4);
            glGetMaterialfv(faceName, colourName, values.data());
        }
        std::vector<float>& shininess = state[std::string(face) + " shininess"];
        shininess.resize(1);
        glGetMaterialfv(faceName, GL_SHININESS, shininess.data());
    }
    std::vector<float>& colour = state["current colour"];
    colour.resize(4);
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    for (const auto& [name, capability] :
         {std::make_pair("depth test", GL_DEPTH_TEST), std::make_pair("lighting", GL_LIGHTING),
          std::make_pair("light 0", GL_LIGHT0), std::make_pair("light 1", GL_LIGHT1),
          std::make_pair("normalize", GL_NORMALIZE),
          std::make_pair("colour material", GL_COLOR_MATERIAL),
          std::make_pair("cull face", GL_CULL_FACE), std::make_pair("texture 2d", GL_TEXTURE_2D)})
        state[name] = {float(glIsEnabled(capability))};
    GLint shadeModel = 0, polygonMode[2] = {0, 0};
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    state["shade model"] = {float(shadeModel)};
    state["polygon mode"] = {float(polygonMode[0]), float(polygonMode[1])};
    return state;
}

struct Started {
    std::map<std::string, std::vector<float>> state;
    std::vector<unsigned char> firstPicture;
};
} // namespace

// A new context used to be readied by a whole first frame in the "Normal" style, whose
// material the "Flat Shaded" and "Wireframe" styles show. startContext sets the same state
// without drawing: the state reads back the same, and every style's first picture is the
// same to the byte.
TEST(HeadlessScene, StartsAContextAsAFirstNormalFrameLeavesIt) {
    const int w = kStartViewWidth, h = kStartViewHeight;
    HeadlessScene scene;
    for (const ShadeMode style : {Smooth, Flat, Wireframe}) {
        SCOPED_TRACE(testing::Message() << "style " << style);
        setShadeMode(style);
        auto start = [&](bool byAFrame) {
            Started started;
            std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(w, h);
            EXPECT_NE(gl, nullptr);
            if (!gl) return started;
            if (byAFrame) {
                setShadeMode(Smooth);
                scene.view().drawFrame(w, h, true);
                setShadeMode(style);
            } else {
                scene.startContext(w, h);
            }
            started.state = inheritableState();
            started.firstPicture = scene.drawPicture(w, h);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            return started;
        };
        const Started byAFrame = start(true), started = start(false);
        EXPECT_EQ(started.state, byAFrame.state);
        EXPECT_TRUE(started.firstPicture == byAFrame.firstPicture);
        // Not the state of a context nobody readied: that one draws other pixels.
        std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(w, h);
        ASSERT_NE(gl, nullptr);
        EXPECT_NE(inheritableState(), started.state);
        if (style != Smooth) {
            EXPECT_FALSE(scene.drawPicture(w, h) == started.firstPicture);
        }
    }
}
