/*
 * Checks the drawing settings on two sides: the values kept in the one DrawSettings instance, and
 * the OpenGL state read back through glGet calls. The shade mode decides where a material goes: in
 * Smooth mode to OpenGL's material, in the other two to the current vertex colour, and in all
 * three to the instance. The instance outlives each test, so the tests that need OpenGL share a
 * fixture that puts the mode back to Smooth first.
 */
#include "drawing/DrawSettings.h"

#include "support/GlContext.h"

#include <FL/gl.h>

#include <gtest/gtest.h>

#include <array>

namespace {
using Colour = std::array<float, 4>;

// Fits the colour properties, which return four floats; shininess returns one and is queried
// separately. The face must be GL_FRONT or GL_BACK, since OpenGL does not answer for both at once.
Colour material(GLenum face, GLenum name) {
    Colour c{};
    glGetMaterialfv(face, name, c.data());
    return c;
}

Colour currentColour() {
    Colour c{};
    glGetFloatv(GL_CURRENT_COLOR, c.data());
    return c;
}

// The pointer must lead to four floats; copying them into an array lets EXPECT_EQ compare contents
// rather than addresses.
Colour stored(const float* colour) { return {colour[0], colour[1], colour[2], colour[3]}; }

class DrawSettingsGl : public ::testing::Test {
protected:
    void SetUp() override { setShadeMode(Smooth); }
    GlContext gl;
};
} // namespace

// Needs no GL context, but holds only while nothing earlier in the process has changed the shared
// instance.
TEST(DrawSettings, FreshInstanceHoldsTheInitialState) {
    DrawSettings* settings = DrawSettings::Get();
    EXPECT_EQ(DrawSettings::Get(), settings);
    EXPECT_EQ(settings->shadeMode, Smooth);
    EXPECT_EQ(settings->detailLevel, Medium);
    EXPECT_EQ(settings->rayFile, nullptr);
    EXPECT_EQ(stored(settings->ambient), (Colour{0, 0, 0, 1}));
    EXPECT_EQ(stored(settings->diffuse), (Colour{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(stored(settings->specular), (Colour{1, 1, 1, 1}));
    EXPECT_EQ(settings->shininess, 0.5f);
    // The numeric values are pinned too, so reordering the enumerators fails here.
    EXPECT_EQ(int(Smooth), 1);
    EXPECT_EQ(int(Wireframe), 2);
    EXPECT_EQ(int(Flat), 3);
    EXPECT_EQ(int(High), 0);
    EXPECT_EQ(int(Poor), 3);
}

TEST_F(DrawSettingsGl, SmoothModeSendsTheMaterialToBothFaces) {
    const Colour colourBefore = currentColour();
    materialAmbient(0.1f, 0.2f, 0.3f);
    materialDiffuse(0.2f, 0.4f, 0.6f);
    materialSpecular(0.7f, 0.8f, 0.9f);
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        // The setters take three components, and the fourth is expected to be 1.
        EXPECT_EQ(material(face, GL_AMBIENT), (Colour{0.1f, 0.2f, 0.3f, 1}));
        EXPECT_EQ(material(face, GL_DIFFUSE), (Colour{0.2f, 0.4f, 0.6f, 1}));
        EXPECT_EQ(material(face, GL_SPECULAR), (Colour{0.7f, 0.8f, 0.9f, 1}));
    }
    EXPECT_EQ(currentColour(), colourBefore); // no glColor in Smooth mode
    EXPECT_EQ(stored(DrawSettings::Get()->diffuse), (Colour{0.2f, 0.4f, 0.6f, 1}));
}

TEST_F(DrawSettingsGl, ShininessGoesToTheFrontFaceOnly) {
    // Starts at -1 while back starts at 0, so two queries that wrote nothing would not compare
    // equal.
    GLfloat backBefore = -1;
    glGetMaterialfv(GL_BACK, GL_SHININESS, &backBefore);
    materialShininess(17);
    GLfloat front = 0, back = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &front);
    glGetMaterialfv(GL_BACK, GL_SHININESS, &back);
    EXPECT_EQ(front, 17.0f);
    EXPECT_EQ(back, backBefore);
    EXPECT_EQ(DrawSettings::Get()->shininess, 17.0f);
}

TEST_F(DrawSettingsGl, OtherModesStoreTheMaterialAndColourTheVertices) {
    for (ShadeMode mode : {Flat, Wireframe}) {
        SCOPED_TRACE(int(mode));
        // Smooth mode lets these values reach OpenGL, giving a known material that differs from
        // the one set after the switch.
        setShadeMode(Smooth);
        materialAmbient(0, 0, 0);
        materialDiffuse(0.5f, 0.5f, 0.5f);
        materialSpecular(1, 1, 1);
        materialShininess(3);
        const Colour ambient = material(GL_FRONT, GL_AMBIENT);
        const Colour diffuse = material(GL_FRONT, GL_DIFFUSE);
        const Colour specular = material(GL_FRONT, GL_SPECULAR);

        setShadeMode(mode);
        materialAmbient(0.1f, 0.1f, 0.1f);
        materialDiffuse(0.2f, 0.4f, 0.6f);
        materialSpecular(0.3f, 0.3f, 0.3f);
        materialShininess(9);

        EXPECT_EQ(material(GL_FRONT, GL_AMBIENT), ambient);
        EXPECT_EQ(material(GL_FRONT, GL_DIFFUSE), diffuse);
        EXPECT_EQ(material(GL_FRONT, GL_SPECULAR), specular);
        GLfloat shininess = 0;
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        EXPECT_EQ(shininess, 3.0f);
        // The colour follows the diffuse value alone: the specular call comes later and would have
        // left 0.3 in each component.
        EXPECT_EQ(currentColour(), (Colour{0.2f, 0.4f, 0.6f, 1}));

        DrawSettings* settings = DrawSettings::Get();
        EXPECT_EQ(stored(settings->ambient), (Colour{0.1f, 0.1f, 0.1f, 1}));
        EXPECT_EQ(stored(settings->diffuse), (Colour{0.2f, 0.4f, 0.6f, 1}));
        EXPECT_EQ(stored(settings->specular), (Colour{0.3f, 0.3f, 0.3f, 1}));
        EXPECT_EQ(settings->shininess, 9.0f);
    }
}

TEST_F(DrawSettingsGl, ApplyShadeModeSetsPolygonModeAndShadeModel) {
    struct Case {
        ShadeMode mode;
        GLint polygonMode, shadeModel;
    };
    // Each step changes something: from OpenGL's defaults of fill and smooth, Wireframe changes
    // both, Flat brings back the filling and Smooth the shading.
    const Case cases[] = {{Wireframe, GL_LINE, GL_FLAT},
                          {Flat, GL_FILL, GL_FLAT},
                          {Smooth, GL_FILL, GL_SMOOTH}};
    for (const Case& c : cases) {
        setShadeMode(c.mode);
        applyShadeMode();
        // GL_POLYGON_MODE writes two values, front and back, so the array needs both places.
        GLint polygon[2] = {0, 0}, shade = 0;
        glGetIntegerv(GL_POLYGON_MODE, polygon);
        glGetIntegerv(GL_SHADE_MODEL, &shade);
        EXPECT_EQ(polygon[0], c.polygonMode) << int(c.mode);
        EXPECT_EQ(polygon[1], c.polygonMode) << int(c.mode);
        EXPECT_EQ(shade, c.shadeModel) << int(c.mode);
    }
}

TEST_F(DrawSettingsGl, SettersOfModeAndDetailTouchNoGlState) {
    // Wireframe would need GL_LINE and GL_FLAT, so starting from the opposite pair shows that
    // storing the mode does not apply it; that takes applyShadeMode.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
    setShadeMode(Wireframe);
    setDetailLevel(Poor);
    GLint polygon[2] = {0, 0}, shade = 0;
    glGetIntegerv(GL_POLYGON_MODE, polygon);
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(polygon[0], GL_FILL);
    EXPECT_EQ(shade, GL_SMOOTH);
    EXPECT_EQ(DrawSettings::Get()->shadeMode, Wireframe);
    EXPECT_EQ(DrawSettings::Get()->detailLevel, Poor);
}
