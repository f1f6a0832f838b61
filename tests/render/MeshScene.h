#pragma once

#include "creature/CreatureFixture.h"
#include "render/FrameCapture.h"

#include <vector>

// The creature's scene, as the window draws it, with its mesh at hand.
class MeshScene : public CreatureScene {
protected:
    // The mesh of the view's frame as it would be drawn now.
    FrameMesh capture() {
        const std::vector<double> camera = cameraMatrix();
        FrameMesh mesh;
        EXPECT_TRUE(FrameCapture::capture([this] { view->draw(); }, camera.data(), mesh));
        return mesh;
    }
};
