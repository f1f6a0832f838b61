// The welder alone, on triangles made up here: which corners become one vertex, which
// triangles are left out or written once, and that chunks and threads change nothing.

#include "render/mesh/Welder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Point {
    float x, y, z;
};

// A corner at p with normal n and colour c, recorded through the identity camera.
RecordedCorner corner(Point p, Point n = {0, 0, 1}, Point c = {1, 0, 0}) {
    return {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {c.x, c.y, c.z}, {p.x, p.y, p.z}};
}

FrameMesh weld(const std::vector<RecordedCorner>& corners, size_t chunk = 0,
               const double* camera = kIdentity) {
    FrameMesh mesh;
    Welder welder(camera, mesh);
    const size_t triangles = corners.size() / 3;
    if (chunk == 0) chunk = triangles;
    for (size_t t = 0; t < triangles; t += chunk)
        welder.add(&corners[3 * t], std::min(chunk, triangles - t));
    welder.finish();
    return mesh;
}

// Two triangles of a square, sharing the edge from (1, 0) to (0, 1).
std::vector<RecordedCorner> square(Point n = {0, 0, 1}, Point otherNormal = {0, 0, 1}) {
    return {corner({0, 0, 0}, n),           corner({1, 0, 0}, n),
            corner({0, 1, 0}, n),           corner({1, 0, 0}, otherNormal),
            corner({1, 1, 0}, otherNormal), corner({0, 1, 0}, otherNormal)};
}

std::string describe(const FrameMesh& mesh) {
    std::string text;
    for (const MeshPiece& piece : mesh.pieces) {
        text += "piece " + std::to_string(piece.vertexCount()) + " vertices:";
        for (const uint32_t i : piece.indices)
            text += " " + std::to_string(i);
        text += "\n";
    }
    return text + std::to_string(mesh.zeroAreaTriangles) + " zero, " +
           std::to_string(mesh.duplicateTriangles) + " duplicate";
}
} // namespace

TEST(Welder, JoinsCornersOfTheSamePositionAndNormal) {
    EXPECT_EQ(describe(weld(square())), "piece 4 vertices: 0 1 2 1 3 2\n0 zero, 0 duplicate");
    // A crease: the same points with another normal are vertices of their own.
    EXPECT_EQ(describe(weld(square({0, 0, 1}, {0, 1, 0}))),
              "piece 6 vertices: 0 1 2 3 4 5\n0 zero, 0 duplicate");
    // Another colour is another piece, in order of first use, with vertices of its own.
    std::vector<RecordedCorner> two = square();
    for (int k = 3; k < 6; ++k)
        two[k].diffuse[1] = 0.5f;
    const FrameMesh mesh = weld(two);
    ASSERT_EQ(mesh.pieces.size(), 2u);
    EXPECT_EQ(mesh.pieces[0].diffuse[1], 0.f);
    EXPECT_EQ(mesh.pieces[1].diffuse[1], 0.5f);
    EXPECT_EQ(describe(mesh),
              "piece 3 vertices: 0 1 2\npiece 3 vertices: 0 1 2\n0 zero, 0 duplicate");
}

TEST(Welder, WritesATriangleSentAgainOnce) {
    const std::vector<RecordedCorner> once = square();
    std::vector<RecordedCorner> again = once;
    // The first triangle again from its second corner (the same winding), and the second
    // one backwards (a back face: a triangle of its own).
    again.insert(again.end(), {once[1], once[2], once[0], once[5], once[4], once[3]});
    EXPECT_EQ(describe(weld(again)), "piece 4 vertices: 0 1 2 1 3 2 2 3 1\n0 zero, 1 duplicate");
}

TEST(Welder, TrickyTriangles) {
    const float below1 = std::nextafter(1.f, 0.f);
    struct Case {
        const char* what;
        std::vector<RecordedCorner> corners;
        const char* mesh;
    };
    const Case cases[] = {
        {"two corners at one point",
         {corner({0, 0, 0}), corner({1, 0, 0}), corner({0, 0, 0})},
         "1 zero, 0 duplicate"},
        {"three corners in a line are kept: they are not one point",
         {corner({0, 0, 0}), corner({1, 0, 0}), corner({2, 0, 0})},
         "piece 3 vertices: 0 1 2\n0 zero, 0 duplicate"},
        {"corners a millionth of the edge apart fall together",
         {corner({0, 0, 0}), corner({1, 0, 0}), corner({1e-7f, 0, 0})},
         "1 zero, 0 duplicate"},
        {"a thin triangle above that is kept",
         {corner({0, 0, 0}), corner({1, 0, 0}), corner({0, 1e-5f, 0})},
         "piece 3 vertices: 0 1 2\n0 zero, 0 duplicate"},
        {"-0.0 and 0.0 come back from the camera as one number: one vertex",
         {corner({0, 0, 0}), corner({1, 0, 0}), corner({0, 1, 0}), corner({-0.f, 0, 0}),
          corner({0, -1, 0}), corner({1, 0, 0})},
         "piece 4 vertices: 0 1 2 0 3 1\n0 zero, 0 duplicate"},
        {"near-equal bits are two vertices",
         {corner({0, 0, 0}), corner({1, 0, 0}), corner({0, 1, 0}), corner({0, 0, 0}),
          corner({0, -1, 0}), corner({below1, 0, 0})},
         "piece 5 vertices: 0 1 2 0 3 4\n0 zero, 0 duplicate"},
        {"a zero normal takes the triangle's own",
         {corner({0, 0, 0}, {0, 0, 0}), corner({1, 0, 0}), corner({0, 1, 0})},
         "piece 3 vertices: 0 1 2\n0 zero, 0 duplicate"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(weld(c.corners)), c.mesh) << c.what;
    // Where the zero normal went: the face's, which is the one the others have here.
    const FrameMesh face = weld(cases[6].corners);
    ASSERT_EQ(face.pieces.size(), 1u);
    EXPECT_EQ(
        std::vector<float>(face.pieces[0].normals.begin(), face.pieces[0].normals.begin() + 3),
        std::vector<float>({0, 0, 1}));
}

TEST(Welder, TakesCornersBackThroughTheCamera) {
    // Eye = model moved 5 along -z and turned a quarter about z: (x, y, z) -> (-y, x, z - 5).
    const double camera[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    std::vector<RecordedCorner> corners = {corner({0, 0, -5}, {0, 1, 0}),
                                           corner({0, 1, -5}, {0, 1, 0}),
                                           corner({-1, 0, -5}, {0, 1, 0})};
    const FrameMesh mesh = weld(corners, 0, camera);
    ASSERT_EQ(mesh.pieces.size(), 1u);
    EXPECT_EQ(mesh.pieces[0].positions, std::vector<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(mesh.pieces[0].normals, std::vector<float>({1, 0, 0, 1, 0, 0, 1, 0, 0}));
}

TEST(Welder, ChunksAndThreadsGiveTheSameMesh) {
    // A grid of 120 x 120 squares in two colours, with every tenth row sent twice: enough
    // triangles to be shared among threads.
    std::vector<RecordedCorner> corners;
    const int n = 120;
    for (int row = 0; row < n; ++row)
        for (int pass = 0; pass < (row % 10 == 0 ? 2 : 1); ++pass)
            for (int column = 0; column < n; ++column) {
                const float x = float(column), y = float(row);
                const Point c = {1, row < n / 2 ? 0.f : 1.f, 0};
                const Point n0 = {0, 0, 1};
                for (const Point p :
                     {Point{x, y, 0}, Point{x + 1, y, 0}, Point{x, y + 1, 0}, Point{x + 1, y, 0},
                      Point{x + 1, y + 1, 0}, Point{x, y + 1, 0}})
                    corners.push_back(corner(p, n0, c));
            }
    const FrameMesh whole = weld(corners);
    ASSERT_EQ(whole.pieces.size(), 2u);
    EXPECT_EQ(whole.pieces[0].vertexCount() + whole.pieces[1].vertexCount(),
              size_t((n + 1) * (n + 1) + (n + 1)));
    EXPECT_EQ(whole.triangleCount(), size_t(2 * n * n));
    EXPECT_EQ(whole.duplicateTriangles, size_t(2 * n * n / 10));
    for (const size_t chunk : {1, 7, 4096, 5000}) {
        const FrameMesh chunked = weld(corners, chunk);
        ASSERT_EQ(chunked.pieces.size(), 2u) << chunk;
        for (size_t p = 0; p < 2; ++p) {
            EXPECT_EQ(chunked.pieces[p].positions, whole.pieces[p].positions) << chunk;
            EXPECT_EQ(chunked.pieces[p].normals, whole.pieces[p].normals) << chunk;
            EXPECT_EQ(chunked.pieces[p].indices, whole.pieces[p].indices) << chunk;
        }
        EXPECT_EQ(chunked.duplicateTriangles, whole.duplicateTriangles) << chunk;
    }
}
