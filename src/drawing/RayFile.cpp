#include "drawing/RayFile.h"

#include "drawing/DrawSettings.h"
#include "files/ReplacingFile.h"

#include <FL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// The export takes its target's place only when complete, so an export that fails part-way
// (a full disk) leaves an earlier file of that name intact.
std::unique_ptr<ReplacingFile> openFile;

std::FILE* openRayFile() {
    std::FILE* file = DrawSettings::Get()->rayFile;
    if (!file) {
        std::fprintf(stderr, "No .ray file opened for writing, bailing out.\n");
        std::exit(-1);
    }
    return file;
}
} // namespace

bool beginRayFile(const char* path) {
    std::fprintf(stderr, "Ray file format output is buggy (wemb)\n");
    if (!path) return false;
    DrawSettings* settings = DrawSettings::Get();
    if (settings->rayFile) endRayFile();
    openFile.reset(new ReplacingFile(path));
    settings->rayFile = openFile->stream(); // the failure is reported already if null
    if (!settings->rayFile) {
        openFile.reset();
        return false;
    }
    std::fputs("VKT-raytracer 1.0\n\n"
               "camera { fov=30; position=(0,0.8,5); direction=(0,-0.8,-5); }\n\n"
               "directional_light { direction=(-1,-2,-1); color=(0.7,0.7,0.7); }\n\n",
               settings->rayFile);
    return true;
}

bool endRayFile() {
    DrawSettings* settings = DrawSettings::Get();
    if (!settings->rayFile) return true;
    settings->rayFile = nullptr;
    const bool written = openFile->commit();
    openFile.reset();
    return written;
}

void writeRayTransform() {
    std::FILE* file = openRayFile();
    GLdouble mv[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    // OpenGL returns columns; the file wants rows, translation in the fourth column.
    std::fputs("transform(\n", file);
    for (int i = 0; i < 4; ++i)
        std::fprintf(file, "    (%f,%f,%f,%f),\n", mv[i], mv[4 + i], mv[8 + i], mv[12 + i]);
}

void writeRayMaterial() {
    std::FILE* file = openRayFile();
    const float* d = DrawSettings::Get()->diffuse;
    std::fprintf(file, "material={\n    diffuse=(%f,%f,%f);\n    ambient=(%f,%f,%f);\n}\n", d[0],
                 d[1], d[2], d[0], d[1], d[2]);
}
