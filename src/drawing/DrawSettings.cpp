/*
 * Colours and modes are kept in one process-wide record and passed on to OpenGL from there. The
 * material setters store first, then choose what to send by the shade mode in force at that
 * moment. The mode setters change only the record, and applyShadeMode turns the stored mode into
 * GL state.
 */
#include "drawing/DrawSettings.h"

#include "drawing/RayFile.h"

#include <FL/gl.h>

#include <algorithm>

DrawSettings* DrawSettings::Get() {
    static DrawSettings* instance = new DrawSettings(); // lives until the process ends
    return instance;
}

DrawSettings::DrawSettings() : shininess(0.5f) {
    const float black[4] = {0, 0, 0, 1};
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    const float white[4] = {1, 1, 1, 1};
    std::copy(black, black + 4, ambient);
    std::copy(grey, grey + 4, diffuse);
    std::copy(white, white + 4, specular);
}

namespace {
bool sendsMaterial() { return DrawSettings::Get()->shadeMode == Smooth; }

// Writes four floats, because glMaterialfv reads an alpha for these colours too.
void store(float* colour, float r, float g, float b) {
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = 1.0f;
}
} // namespace

void materialAmbient(float r, float g, float b) {
    DrawSettings* settings = DrawSettings::Get();
    store(settings->ambient, r, g, b);
    if (sendsMaterial()) glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, settings->ambient);
}

void materialDiffuse(float r, float g, float b) {
    DrawSettings* settings = DrawSettings::Get();
    store(settings->diffuse, r, g, b);
    // Changing the mode resends nothing: a diffuse colour set under Flat reaches the material only
    // when set again under Smooth.
    if (sendsMaterial())
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, settings->diffuse);
    else
        glColor3f(r, g, b);
}

void materialSpecular(float r, float g, float b) {
    DrawSettings* settings = DrawSettings::Get();
    store(settings->specular, r, g, b);
    if (sendsMaterial()) glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, settings->specular);
}

void materialShininess(float s) {
    DrawSettings::Get()->shininess = s;
    // OpenGL accepts exponents from 0 to 128 and rejects others, though the record keeps them.
    if (sendsMaterial()) glMaterialf(GL_FRONT, GL_SHININESS, s);
}

void setShadeMode(ShadeMode mode) { DrawSettings::Get()->shadeMode = mode; }

void setDetailLevel(DetailLevel level) { DrawSettings::Get()->detailLevel = level; }

// Each case sets both states, since GL keeps what the last mode left: without GL_FILL, Flat after
// Wireframe would still draw outlines.
void applyShadeMode() {
    switch (DrawSettings::Get()->shadeMode) {
    case Smooth:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glShadeModel(GL_SMOOTH);
        break;
    case Flat:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glShadeModel(GL_FLAT);
        break;
    case Wireframe:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glShadeModel(GL_FLAT);
        break;
    }
}
