#pragma once

#include "creature/CreatureFixture.h"
#include "render/scene/FrameCapture.h"
#include "support/Messages.h"

#include <string>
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

    // Saving the frame's mesh as each of the paths fails, with one line naming it.
    using MeshSaver = bool (*)(const char* path, const FrameMesh& mesh, const std::string& name);
    void expectEachSaveFails(MeshSaver save, const std::vector<std::string>& paths) {
        const FrameMesh mesh = capture();
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            testing::internal::CaptureStderr();
            EXPECT_FALSE(save(path.c_str(), mesh, "pose"));
            EXPECT_TRUE(isOneLineNaming(testing::internal::GetCapturedStderr(), path));
        }
    }
};
