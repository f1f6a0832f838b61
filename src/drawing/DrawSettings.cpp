/*
 * Holds the shared drawing state and the setters that change it. A material setter stores its
 * value, then tells sendMaterial which one changed; the mode and detail setters only store, so
 * they resend no colour.
 */
#include "drawing/DrawSettings.h"

#include "drawing/RayFile.h"
#include "drawing/Screen.h"

#include <algorithm>

DrawSettings* DrawSettings::Get() {
    // Built on the first call and not destroyed at exit, so destructors of static objects can
    // still use it.
    static DrawSettings* instance = new DrawSettings(); // lives until the process ends
    return instance;
}

DrawSettings::DrawSettings() : shininess(0.5f) {
    const float black[4] = {0, 0, 0, 1};
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    const float white[4] = {1, 1, 1, 1};
    // The arrays have no default initialisers, so without these copies they would start
    // indeterminate.
    std::copy(black, black + 4, ambient);
    std::copy(grey, grey + 4, diffuse);
    std::copy(white, white + 4, specular);
}

namespace {
void store(float* colour, float r, float g, float b) {
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = 1.0f;
}
} // namespace

void materialAmbient(float r, float g, float b) {
    store(DrawSettings::Get()->ambient, r, g, b);
    // Passes only the kind of value, not the colour, so the store has to come first.
    sendMaterial(MaterialValue::Ambient);
}

void materialDiffuse(float r, float g, float b) {
    store(DrawSettings::Get()->diffuse, r, g, b);
    sendMaterial(MaterialValue::Diffuse);
}

void materialSpecular(float r, float g, float b) {
    store(DrawSettings::Get()->specular, r, g, b);
    sendMaterial(MaterialValue::Specular);
}

void materialShininess(float s) {
    DrawSettings::Get()->shininess = s;
    sendMaterial(MaterialValue::Shininess);
}

void setShadeMode(ShadeMode mode) {
    DrawSettings::Get()->shadeMode = mode;
}

void setDetailLevel(DetailLevel level) {
    DrawSettings::Get()->detailLevel = level;
}
