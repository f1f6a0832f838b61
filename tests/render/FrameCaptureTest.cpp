/*
 * Draws the creature at four detail levels twice, once through the view and once from the
 * triangles FrameCapture collects from that same drawing, and measures how far the two pictures
 * differ. The counts are printed and both pictures saved as bitmaps. Only the capture is asserted,
 * so differing pixels do not fail the test.
 */
#include "creature/CreatureFixture.h"

#include "drawing/DrawSettings.h"
#include "files/Bmp.h"
#include "render/FrameCapture.h"
#include "viewing/OrbitCamera.h"

#include <cstdio>
#include <cstdlib>

TEST_F(CreatureScene, Explore) {
    const int w = view->w(), h = view->h();
    std::printf("size %d %d\n", w, h);
    write(control::DodecahedronSwitch, 1);
    write(control::FireSwitch, 1);
    for (int level = 0; level < 4; ++level) {
        setDetailLevel(DetailLevel(level));
        const std::vector<double> camera = cameraMatrix();
        FrameMesh mesh;
        ASSERT_TRUE(FrameCapture::capture([this] { view->draw(); }, camera.data(), mesh));
        view->draw();
        const auto frame = readBackBuffer(w, h);
        // The qualified call runs the base class's draw alone, so the triangles below supply the
        // creature.
        view->ModelerView::draw();
        materialAmbient(0.1f, 0.1f, 0.1f);
        for (const MeshPiece& p : mesh.pieces) {
            materialDiffuse(p.diffuse[0], p.diffuse[1], p.diffuse[2]);
            applyShadeMode();
            glBegin(GL_TRIANGLES);
            for (uint32_t i : p.indices) {
                glNormal3fv(&p.normals[3 * i]);
                glVertex3fv(&p.positions[3 * i]);
            }
            glEnd();
        }
        const auto back = readBackBuffer(w, h);
        int differ = 0, maxd = 0;
        // Three bytes make a pixel, whose difference is its largest channel difference.
        for (size_t i = 0; i < frame.size(); i += 3) {
            int d = 0;
            for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(frame[i + k] - back[i + k]));
            if (d) ++differ;
            maxd = std::max(maxd, d);
        }
        std::printf("level %d: %zu triangles, %d pixels differ, max %d\n", level,
                    mesh.triangleCount(), differ, maxd);
        saveBmp(("/tmp/mesh-frame" + std::to_string(level) + ".bmp").c_str(), w, h, frame.data());
        saveBmp(("/tmp/mesh-back" + std::to_string(level) + ".bmp").c_str(), w, h, back.data());
    }
}
