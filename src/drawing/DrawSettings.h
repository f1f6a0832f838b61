#pragma once

#include <memory>

class OpenRayFile;

enum ShadeMode : int {
    Smooth = 1,    // "Normal": filled, smooth, material sent to OpenGL
    Wireframe = 2, // outlines, flat
    Flat = 3,      // "Flat Shaded": filled, flat
};

enum DetailLevel : int { High = 0, Medium = 1, Low = 2, Poor = 3 };

// The process-wide drawing state that every primitive consults.
struct DrawSettings {
    static DrawSettings* Get();

    std::unique_ptr<OpenRayFile> rayFile; // its only owner; set exactly while an export runs
    ShadeMode shadeMode = Smooth;
    DetailLevel detailLevel = Medium;
    float ambient[4];   // r, g, b, a (alpha always 1)
    float diffuse[4];   // r, g, b, a (alpha always 1)
    float specular[4];  // r, g, b, a (alpha always 1)
    float shininess;    // specular exponent

private:
    DrawSettings();
};

// The only way model code sets colours. In Smooth mode they go to OpenGL as material;
// otherwise they are only stored, and the diffuse colour becomes the current colour.
void materialAmbient(float r, float g, float b);
void materialDiffuse(float r, float g, float b);
void materialSpecular(float r, float g, float b);
void materialShininess(float s); // front faces only

// Take effect at the next primitive.
void setShadeMode(ShadeMode mode);
void setDetailLevel(DetailLevel level);

// Polygon mode and shade model for the current shade mode; every primitive calls it first.
void applyShadeMode();
