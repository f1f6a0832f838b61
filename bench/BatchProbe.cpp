// Which calls end the GL driver's batch, and how many batches a frame is: the probe draws
// one case and exits, and bench/run counts the draws that reach the driver in Mesa's own
// call trace (GALLIUM_TRACE names the file it writes).
//   orvane-batch-probe between CALL   1000 single-triangle glBegin/glEnd blocks with CALL
//                                     between them: none, normal, shade-mode, material,
//                                     colour, rotate, translate; or strip: 1000 quad strips
//                                     with nothing between
//   orvane-batch-probe frame DETAIL STYLE SWITCHES   one frame (numbers as orvane-bench)

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "creature/CreatureView.h"
#include "drawing/DrawSettings.h"
#include "render/scene/OffscreenContext.h"
#include "support/ModelerSetup.h"

#include <FL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
const int kWidth = 340, kHeight = 296;
const int kBlocks = 1000;

int usage() {
    std::fprintf(stderr, "usage: orvane-batch-probe between none|normal|shade-mode|material|"
                         "colour|rotate|translate|strip\n"
                         "       orvane-batch-probe frame DETAIL STYLE SWITCHES\n");
    return 2;
}

// The calls that the creature's primitives make between their triangles.
bool between(const std::string& call, int i) {
    const float fire[4] = {0.7f, 0.2f, 0, 1}, body[4] = {0.2f, 0.7f, 0.5f, 1};
    if (call == "none" || call == "strip") {
    } else if (call == "normal") {
        glNormal3d(0, 0, 1);
    } else if (call == "shade-mode") { // the same mode again, as every primitive sets it
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glShadeModel(GL_SMOOTH);
    } else if (call == "material") { // a new colour every time
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, i % 2 ? fire : body);
    } else if (call == "colour") {
        glColor3fv(i % 2 ? fire : body);
    } else if (call == "rotate") {
        glRotated(72, 0, 0, 1);
    } else if (call == "translate") {
        glTranslated(0.001, 0, 0);
    } else {
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    setUpControlsOnly();
    std::unique_ptr<OffscreenContext> context = OffscreenContext::create(kWidth, kHeight);
    if (!context) return 1; // the reason is on stderr already
    if (mode == "between") {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        for (int i = 0; i < kBlocks; ++i) {
            if (!between(argv[2], i)) return usage();
            if (std::strcmp(argv[2], "strip") == 0) { // as GLU sends its quadrics
                glBegin(GL_QUAD_STRIP);
                glNormal3d(0, 0, 1);
                glVertex3d(0, 0, 0), glVertex3d(0.1, 0, 0), glVertex3d(0, 0.1, 0);
                glVertex3d(0.1, 0.1, 0);
            } else {
                glBegin(GL_TRIANGLES);
                glNormal3d(0, 0, 1);
                glVertex3d(0, 0, 0), glVertex3d(0.1, 0, 0), glVertex3d(0, 0.1, 0);
            }
            glEnd();
        }
    } else if (mode == "frame" && argc == 5) {
        setDetailLevel(DetailLevel(std::atoi(argv[2])));
        setShadeMode(ShadeMode(std::atoi(argv[3])));
        const int switches = std::atoi(argv[4]);
        ModelerApplication* app = ModelerApplication::Get();
        app->WriteControl(control::DodecahedronSwitch, switches == 1);
        app->WriteControl(control::FireSwitch, switches == 2);
        CreatureView view(0, 0, kWidth, kHeight, nullptr);
        view.drawFrame(kWidth, kHeight, true);
    } else {
        return usage();
    }
    glFinish();
    return 0;
}
