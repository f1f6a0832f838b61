/*
 * Gets the creature's shapes and poses as numbers by running its drawing code with a scene graph
 * as the target. recordFrame is the shared pass: pageShapeCatalogue runs it at four qualities for
 * the shapes it leaves in the catalogue, and recordPose runs it once and flattens the node tree
 * into records. For shape indices that match the page's, recordPose must get the catalogue that
 * pageShapeCatalogue filled.
 */
#include "render/web/PagePose.h"

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "creature/Creature.h"
#include "drawing/DrawSettings.h"
#include "drawing/DrawingTarget.h"
#include "render/export/SceneGraph.h"

#include <cmath>
#include <vector>

namespace {
// Column-major 4×4 matrices, as OpenGL and three.js hold them.
struct Matrix {
    double m[16];
};

// Applies b first, then a. The element at a row and column is m[column * 4 + row], so a
// translation sits in 12 to 14.
Matrix product(const Matrix& a, const Matrix& b) {
    Matrix out;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            out.m[column * 4 + row] = sum;
        }
    return out;
}

// Translation · rotation · scale of a node, as a glTF node applies them.
Matrix local(const SceneNode& node) {
    // The rotation is a unit quaternion in the order x, y, z, w, and r holds its matrix with one
    // column per line. A quarter turn about z (z = w = 0.7071) gives the first column 0, 1, 0.
    const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2];
    const double w = node.rotation[3];
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                         2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                         2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    Matrix out{};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            out.m[column * 4 + row] = r[column * 3 + row] * node.scale[column];
    for (int row = 0; row < 3; ++row)
        out.m[12 + row] = node.translation[row];
    out.m[15] = 1;
    return out;
}

// Writes a node before its children. A node without a mesh adds no record, but its matrix still
// carries down to them.
void flatten(const SceneFrame& frame, const SceneCatalogue& catalogue, size_t index,
             const Matrix& parent, std::vector<double>& record) {
    const SceneNode& node = frame.nodes[index];
    const Matrix world = product(parent, local(node));
    if (node.mesh != SceneNode::kNoMesh) {
        const SceneCatalogue::Mesh& mesh = catalogue.meshes[node.mesh];
        record.push_back(double(mesh.shape));
        for (const float channel : catalogue.colours[mesh.colour])
            record.push_back(channel);
        record.insert(record.end(), world.m, world.m + 16);
    }
    for (const size_t child : node.children)
        flatten(frame, catalogue, child, world, record);
}

void recordFrame(SceneCatalogue& catalogue, SceneFrame& frame) {
    SceneGraph graph(catalogue, frame);
    DrawingTarget::Use use(graph);
    creature::drawCreature();
}
} // namespace

void pageShapeCatalogue(SceneCatalogue& catalogue) {
    ModelerApplication* app = ModelerApplication::Get();
    std::vector<double> kept;
    for (int i = 0; i < app->ControlCount(); ++i)
        kept.push_back(app->ReadControl(i));
    const DetailLevel keptLevel = DrawSettings::Get()->detailLevel;

    ControlSpec table[control::Count];
    buildControlTable(table);
    // The start values go in before the two switches, which the table's values would otherwise
    // overwrite.
    for (int i = 0; i < control::Count; ++i)
        app->WriteControl(i, table[i].value);
    app->WriteControl(control::DodecahedronSwitch, 1);
    app->WriteControl(control::FireSwitch, 1);
    for (const DetailLevel level : {High, Medium, Low, Poor}) {
        setDetailLevel(level);
        SceneFrame frame;
        recordFrame(catalogue, frame);
    }

    setDetailLevel(keptLevel);
    for (int i = 0; i < int(kept.size()); ++i)
        app->WriteControl(i, kept[i]);
}

void recordPose(SceneCatalogue& catalogue, std::vector<double>& record) {
    SceneFrame frame;
    recordFrame(catalogue, frame);
    record.clear();
    Matrix identity{};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1;
    // The walk starts at node 0 with the identity as parent, so the pass must have left at least
    // one node.
    flatten(frame, catalogue, 0, identity, record);
}
