#include "render/scene/FrameCapture.h"

#include "drawing/DrawSettings.h"
#include "drawing/DrawingTarget.h"
#include "files/Png.h"
#include "render/MeshScene.h"
#include "render/export/GltfFile.h"
#include "render/export/ObjFile.h"
#include "render/scene/HeadlessScene.h"
#include "support/FileContents.h"
#include "support/MeshFiles.h"
#include "viewing/OrbitCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <utility>

namespace {
// What GL itself reports of a frame in feedback mode: every polygon it assembled, in window
// coordinates with its lit colour, and for each triangle whether two of its corners are the
// same point. A polygon cut by the edge of the view would come back clipped, so the caller
// keeps the whole creature in view, and this checks it.
struct Feedback {
    std::vector<bool> coincident;          // per triangle, in drawing order
    std::vector<std::vector<float>> shown; // per triangle: its corners' x, y, z, r, g, b, a
    size_t others = 0;                     // anything else: a clipped polygon, a line, a point
    bool insideView = true;
};

Feedback feedbackOf(const std::function<void()>& draw, size_t expected, int w, int h) {
    const int stride = 7; // GL_3D_COLOR in RGBA mode
    std::vector<GLfloat> buffer(24 * expected + 4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint size = glRenderMode(GL_RENDER);
    Feedback feedback;
    if (size < 0) {
        ADD_FAILURE() << "feedback buffer overflow";
        return feedback;
    }
    for (GLint i = 0; i < size;) {
        const GLint token = GLint(buffer[i++]);
        if (token != GL_POLYGON_TOKEN) {
            ++feedback.others;
            i += token == GL_PASS_THROUGH_TOKEN ? 1 : token == GL_POINT_TOKEN ? stride : 2 * stride;
            continue;
        }
        const GLint corners = GLint(buffer[i++]);
        const GLfloat* v = &buffer[i];
        i += stride * corners;
        if (corners != 3) {
            ++feedback.others;
            continue;
        }
        for (int k = 0; k < 3; ++k)
            feedback.insideView &= v[stride * k] > 0 && v[stride * k] < w &&
                                   v[stride * k + 1] > 0 && v[stride * k + 1] < h;
        const size_t point = 3 * sizeof(GLfloat);
        feedback.coincident.push_back(std::memcmp(v, v + stride, point) == 0 ||
                                      std::memcmp(v, v + 2 * stride, point) == 0 ||
                                      std::memcmp(v + stride, v + 2 * stride, point) == 0);
        feedback.shown.emplace_back(v, v + 3 * stride);
    }
    return feedback;
}

// The triangle's corners turned so that the least comes first: the same triangle sent again
// from another corner, in the same winding, gives the same numbers.
std::vector<float> turned(const std::vector<float>& corners) {
    const size_t stride = corners.size() / 3;
    std::vector<float> best;
    for (size_t first = 0; first < 3; ++first) {
        std::vector<float> turn;
        for (size_t k = 0; k < 3; ++k) {
            const auto corner = corners.begin() + ((first + k) % 3) * stride;
            turn.insert(turn.end(), corner, corner + stride);
        }
        if (best.empty() || turn < best) best = turn;
    }
    return best;
}

const char* const kLevelNames[] = {"high", "medium", "low", "poor"};
} // namespace

class FrameCaptureScene : public MeshScene {};

// Window coordinates are floats: seen from far enough to keep everything in view, two
// corners a hair apart can round to the same point. Corners that meet from two different
// views are the same point in the model (a sphere's pole, a cone's tip).
TEST_F(FrameCaptureScene, KeepsWhatTheFrameSendsLessTheZeroAreaTriangles) {
    struct Case {
        DetailLevel level;
        double dodecahedron, fire;
    };
    const Case cases[] = {{High, 0, 0}, {Medium, 0, 0}, {Low, 0, 0}, {Poor, 0, 0}, {Poor, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << kLevelNames[c.level] << " quality, dodecahedron "
                                        << c.dodecahedron << ", fire " << c.fire);
        setDetailLevel(c.level);
        write(control::DodecahedronSwitch, c.dodecahedron);
        write(control::FireSwitch, c.fire);
        const FrameMesh mesh = capture();
        const size_t captured =
            mesh.triangleCount() + mesh.zeroAreaTriangles + mesh.duplicateTriangles;

        std::vector<Feedback> views;
        for (float turn : {0.0f, 0.3f}) {
            view->camera->setAzimuth(3.1415927f + turn);
            view->camera->setElevation(0.2f + turn);
            view->camera->setDolly(-75);
            views.push_back(feedbackOf([this] { view->draw(); }, captured, view->w(), view->h()));
            ASSERT_TRUE(views.back().insideView);
            EXPECT_EQ(views.back().others, 0u);
        }
        ASSERT_EQ(views[0].coincident.size(), views[1].coincident.size());
        size_t zeroArea = 0, repeats = 0;
        std::set<std::pair<std::vector<float>, std::vector<float>>> seen;
        for (size_t t = 0; t < views[0].coincident.size(); ++t) {
            if (views[0].coincident[t] && views[1].coincident[t]) {
                ++zeroArea;
                continue;
            }
            // Sent before: the same place and lit colour at every corner from both views.
            repeats += !seen.emplace(turned(views[0].shown[t]), turned(views[1].shown[t])).second;
        }

        EXPECT_GT(zeroArea, 0u);
        EXPECT_EQ(mesh.zeroAreaTriangles, zeroArea);
        EXPECT_EQ(mesh.duplicateTriangles, repeats);
        EXPECT_EQ(mesh.triangleCount(), views[0].coincident.size() - zeroArea - repeats);
    }
}

// Geometry the drawing sends twice over itself (the same corners, normals and colour, the
// same winding, from whichever corner) is in the mesh once; the vertices stay the ones its
// triangles use.
TEST_F(FrameCaptureScene, WritesATriangleSentTwiceOnce) {
    struct Case {
        DetailLevel level;
        double dodecahedron, fire;
        size_t duplicates; // of the default pose
    };
    const Case cases[] = {{Medium, 0, 0, 760}, {High, 1, 1, 0}, {Poor, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << kLevelNames[c.level] << " quality, dodecahedron "
                                        << c.dodecahedron << ", fire " << c.fire);
        setDetailLevel(c.level);
        write(control::DodecahedronSwitch, c.dodecahedron);
        write(control::FireSwitch, c.fire);
        const FrameMesh mesh = capture();
        if (c.duplicates) {
            EXPECT_EQ(mesh.duplicateTriangles, c.duplicates);
        }
        EXPECT_GT(mesh.duplicateTriangles, 0u);

        std::set<std::vector<float>> seen;
        for (const MeshTriangle& t : trianglesOf(mesh)) {
            std::vector<float> corners;
            for (int k = 0; k < 3; ++k) {
                corners.insert(corners.end(), t.position[k], t.position[k] + 3);
                corners.insert(corners.end(), t.normal[k], t.normal[k] + 3);
                corners.insert(corners.end(), t.diffuse, t.diffuse + 3);
            }
            ASSERT_TRUE(seen.insert(turned(corners)).second) << "a triangle written twice";
        }
        for (const MeshPiece& piece : mesh.pieces) {
            std::vector<bool> used(piece.vertexCount());
            for (const uint32_t v : piece.indices)
                used[v] = true;
            EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
        }
    }
}

// The frame is recorded in chunks and drawn once when each shape fits into half the room,
// and once more, into room for the largest, when one does not: a sphere at Low is 288
// triangles, a cylinder with its ends 864, and the whole frame drawn past the recording's
// target is one chunk. The mesh is the same
// either way.
TEST_F(FrameCaptureScene, DrawsTheFrameAgainOnlyWhenAChunkDidNotFit) {
    setDetailLevel(Low);
    write(control::FireSwitch, 1); // single triangles, which are counted into the chunks
    const std::vector<double> camera = cameraMatrix();
    int passes = 0;
    const auto draw = [&] {
        ++passes;
        view->draw();
    };
    FrameMesh reference;
    ASSERT_TRUE(FrameCapture::capture(draw, camera.data(), reference));
    EXPECT_EQ(passes, 1);
    // Past the screen: every shape goes straight to OpenGL, in one chunk.
    class Around : public ScreenTarget {};
    Around around;
    const auto drawAround = [&] {
        ++passes;
        DrawingTarget::Use use(around);
        view->draw();
    };
    struct Case {
        const char* what;
        size_t room;
        bool aroundTheShapes;
        int passes;
    };
    const Case cases[] = {{"room for every shape", 2000, false, 1},
                          {"a shape larger than the room", 200, false, 2},
                          {"the frame in one chunk", FrameCapture::kChunkTriangles, true, 2},
                          {"room for the whole frame", 1000000, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        passes = 0;
        FrameMesh mesh;
        ASSERT_TRUE(FrameCapture::capture(c.aroundTheShapes ? std::function<void()>(drawAround)
                                                            : std::function<void()>(draw),
                                          camera.data(), mesh, c.room));
        EXPECT_EQ(passes, c.passes);
        EXPECT_TRUE(trianglesOf(mesh) == trianglesOf(reference));
        EXPECT_EQ(mesh.zeroAreaTriangles, reference.zeroAreaTriangles);
        EXPECT_EQ(mesh.duplicateTriangles, reference.duplicateTriangles);
    }
}

// The bytes of the mesh files, as digests: what a change to the recording or the build
// must leave alone (the order of the vertices and triangles, which are shared and which
// dropped). A new driver may record other bits, as it may draw other pixels; then look at
// the mesh and take its digests anew.
TEST_F(FrameCaptureScene, MeshFilesKeepTheirBytes) {
    const auto digest = [](const std::string& bytes) { // FNV-1a, 64 bits
        uint64_t h = 0xcbf29ce484222325ull;
        for (const unsigned char c : bytes)
            h = (h ^ c) * 0x100000001b3ull;
        return h;
    };
    struct Case {
        const char* name;
        DetailLevel level;
        double fire, animation;
        uint64_t glb, obj, mtl;
    };
    const Case cases[] = {{"high", High, 0, 0, 11414105714320874025ull, 2995562011354542852ull,
                           9151763590766029033ull},
                          {"low-fire", Low, 1, 50, 8396384462441440600ull, 4414750993001841725ull,
                           14937976878227519865ull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setDetailLevel(c.level);
        write(control::FireSwitch, c.fire);
        write(control::Animation, c.animation);
        const FrameMesh mesh = capture();
        const std::string glb = folder.path("mesh.glb"), obj = folder.path("mesh.obj");
        ASSERT_TRUE(saveGltf(glb.c_str(), mesh, "mesh"));
        ASSERT_TRUE(saveObj(obj.c_str(), mesh, "mesh"));
        EXPECT_EQ(digest(readFile(glb)), c.glb);
        EXPECT_EQ(digest(readFile(obj)), c.obj);
        EXPECT_EQ(digest(readFile(mtlPathFor(obj))), c.mtl);
    }
}

TEST_F(FrameCaptureScene, MeshIsInModelSpaceWhateverTheCamera) {
    setDetailLevel(Medium);
    const FrameMesh front = capture();
    ASSERT_FALSE(front.pieces.empty());
    // The chest comes first: the unit sphere about the origin, normals pointing outwards.
    const MeshPiece& body = front.pieces[0];
    EXPECT_FLOAT_EQ(body.diffuse[1], 0.7f);
    const size_t chestTriangles = 2 * 20 * 20 - 2 * 20; // 20 slices and stacks, no poles
    for (size_t i = 0; i < 3 * chestTriangles; ++i) {
        const uint32_t v = body.indices[i];
        const float* p = &body.positions[3 * v];
        const float* n = &body.normals[3 * v];
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        ASSERT_NEAR(length, 1.0, 1e-5) << "vertex " << v;
        for (int i = 0; i < 3; ++i)
            ASSERT_NEAR(n[i], p[i], 1e-5) << "vertex " << v;
    }

    view->camera->setAzimuth(1.0f);
    view->camera->setElevation(-0.7f);
    view->camera->setDolly(-12);
    const FrameMesh turned = capture();
    const std::vector<MeshTriangle> a = trianglesOf(front), b = trianglesOf(turned);
    ASSERT_EQ(a.size(), b.size());
    for (size_t t = 0; t < a.size(); ++t)
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) {
                ASSERT_NEAR(a[t].position[k][i], b[t].position[k][i], 1e-4) << "triangle " << t;
                ASSERT_NEAR(a[t].normal[k][i], b[t].normal[k][i], 1e-4) << "triangle " << t;
                ASSERT_EQ(a[t].diffuse[i], b[t].diffuse[i]) << "triangle " << t;
            }
}

TEST_F(FrameCaptureScene, LeavesThePictureAndTheGlStateAlone) {
    const std::vector<double> camera = cameraMatrix();
    view->draw();
    const std::vector<unsigned char> before = readBackBuffer(view->w(), view->h());
    FrameMesh mesh;
    ASSERT_TRUE(FrameCapture::capture([this] { view->draw(); }, camera.data(), mesh));
    EXPECT_EQ(readBackBuffer(view->w(), view->h()), before);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    EXPECT_FALSE(glIsEnabled(GL_RASTERIZER_DISCARD));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Pixels of the drawn-back mesh that differ from the frame and are not explained by an edge
// that moved by less than a pixel: a colour within a few levels of one of the frame's own
// pixels next to it.
struct PictureDifference {
    size_t differing = 0;   // pixels not byte-identical
    size_t unexplained = 0; // of them, with no such neighbour
};

PictureDifference compare(const std::vector<unsigned char>& frame,
                          const std::vector<unsigned char>& drawnBack, int w, int h) {
    PictureDifference result;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &drawnBack[3 * (size_t(y) * w + x)];
            if (std::memcmp(p, &frame[3 * (size_t(y) * w + x)], 3) == 0) continue;
            ++result.differing;
            bool explained = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const unsigned char* q = &frame[3 * (size_t(ny) * w + nx)];
                    bool near = true;
                    for (int c = 0; c < 3; ++c)
                        near &= std::abs(p[c] - q[c]) <= 4;
                    explained |= near;
                }
            result.unexplained += !explained;
        }
    return result;
}

// With ORVANE_TEST_PICTURES naming a folder, the frame and the mesh drawn back, side by side
// with a white line between them, go there as a PNG file, to look at.
void keepSideBySide(const std::string& name, const std::vector<unsigned char>& left,
                    const std::vector<unsigned char>& right, int w, int h) {
    const char* folder = std::getenv("ORVANE_TEST_PICTURES");
    if (!folder) return;
    const int gap = 2, width = 2 * w + gap;
    std::vector<unsigned char> both(size_t(width) * h * 3, 255);
    for (int y = 0; y < h; ++y) {
        std::memcpy(&both[3 * size_t(y) * width], &left[3 * size_t(y) * w], 3 * size_t(w));
        std::memcpy(&both[3 * (size_t(y) * width + w + gap)], &right[3 * size_t(y) * w],
                    3 * size_t(w));
    }
    EXPECT_TRUE(savePng((std::string(folder) + "/" + name).c_str(), width, h, both.data()));
}

// The exported file drawn back with the frame's camera, lights and materials is the frame.
// Not always to the byte: the frame computes every corner in floats from its own modelview
// matrix, the mesh comes back through the inverse camera and is transformed again, so a
// corner can move by a few millionths of a pixel, and its depth by as little. Where that
// crosses a pixel centre on an edge, the pixel takes its neighbour's colour; where two
// surfaces meet within that depth, the other one may win the depth test, and the pixel
// shows that surface's colour. Measured here: none to 13 of 100 640 pixels, at most one
// of them not a neighbour's colour. Allowed: 1 pixel in 2000, 1 in 20 000 of the second
// kind.
TEST_F(FrameCaptureScene, ExportedTrianglesDrawBackAsTheFrame) {
    struct Case {
        DetailLevel level;
        ShadeMode style;
        double dodecahedron, fire;
    };
    const Case cases[] = {
        {High, Smooth, 0, 0}, {Medium, Smooth, 1, 1}, {Poor, Smooth, 0, 0}, {Medium, Flat, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << kLevelNames[c.level] << " quality, style " << c.style << ", dodecahedron "
                     << c.dodecahedron << ", fire " << c.fire);
        setDetailLevel(c.level);
        setShadeMode(c.style);
        write(control::DodecahedronSwitch, c.dodecahedron);
        write(control::FireSwitch, c.fire);
        const std::string path = folder.path("frame.glb");
        ASSERT_TRUE(saveGltf(path.c_str(), capture(), "frame"));
        std::vector<MeshTriangle> triangles;
        std::string error;
        ASSERT_TRUE(readGlb(path, triangles, error)) << error;

        const int w = view->w(), h = view->h();
        view->draw();
        const std::vector<unsigned char> frame = readBackBuffer(w, h);
        view->ModelerView::draw();
        materialAmbient(0.1f, 0.1f, 0.1f);
        drawTriangles(triangles);
        const std::vector<unsigned char> drawnBack = readBackBuffer(w, h);

        size_t covered = 0;
        for (size_t i = 0; i < frame.size(); i += 3)
            covered += frame[i] || frame[i + 1] || frame[i + 2];
        EXPECT_GT(covered, size_t(w) * h / 10); // the creature is in the picture
        const PictureDifference difference = compare(frame, drawnBack, w, h);
        if (c.level == High) keepSideBySide("mesh-vs-frame.png", frame, drawnBack, w, h);
        EXPECT_LE(difference.differing, size_t(w) * h / 2000);
        EXPECT_LE(difference.unexplained, size_t(w) * h / 20000);
    }
}
