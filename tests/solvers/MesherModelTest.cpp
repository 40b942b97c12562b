// The stage on models drawn, meshed and saved by the program itself: the
// mesher bridges holes and cuts regions into parts joined by cut edges.  On
// such meshes the condensed interface operator must keep the properties of
// the stiffness matrix it condenses: symmetric, zero row sums, exact for
// linear fields away from the free boundary, and the loads must keep their
// total.  (Contours along both sides of a slit are tested on hand-made
// meshes, BlockCondensationTest.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "StageHarness.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"
#include "model/MeshBuilder.h"
#include "model/ModelDoc.h"
#include "model/ModelRecords.h"
#include "platform/core/Archive.h"

using namespace solvertest;

namespace {

// A model drawn with the kernel's own operations and meshed by the mesher.
struct DrawnModel {
    static constexpr double kTol = 1e-3;

    DrawnModel()
    {
        doc.SetAutoDelete(false);
        doc.OnNewDocument();
    }
    void Line(float x0, float y0, float x1, float y1)
    {
        doc.AddEdge(doc.AddVertex(x0, y0, kTol), doc.AddVertex(x1, y1, kTol), 0.0, kTol);
    }
    void Rectangle(float x0, float y0, float x1, float y1)
    {
        Line(x0, y0, x1, y0);
        Line(x1, y0, x1, y1);
        Line(x1, y1, x0, y1);
        Line(x0, y1, x0, y0);
    }
    void Label(float x, float y, const char* name)
    {
        auto* label = static_cast<CModelLabel*>(doc.m_labels.Alloc());
        std::snprintf(label->szName, sizeof label->szName, "%s", name);
        ++doc.m_nLabels;
        doc.BlockAtPoint(x, y)->nLabel = static_cast<std::int16_t>(doc.m_labels.IndexOf(label));
    }
    void Mesh(float spacing)
    {
        CItemPoolCursor cursor;
        for (void* p = cursor.First(doc.m_vertices); p; p = cursor.Next()) {
            auto* v = static_cast<CModelVertex*>(p);
            v->fSpacing = spacing;
            v->nFlags |= VF_USERSPACING;
        }
        doc.m_bSpacingDirty = true;
        ASSERT_EQ(BuildMesh(doc, nullptr, false), 0);
    }
    std::vector<std::uint8_t> File()
    {
        fw::ArchiveWriter ar;
        doc.Save(ar);
        return ar.Take();
    }

    CModelDoc doc;
};

// An interface node whose every model edge has active blocks on both sides:
// a linear field leaves no residual there.
bool InsideTheDomain(const CSolverEdge& edge)
{
    auto active = [](const CSolverBlock* b) { return b && (b->flags & CSolverBlock::Active); };
    return active(edge.side[0].block) && active(edge.side[1].block);
}

}  // namespace

TEST(MesherModels, CondensedOperatorKeepsTheStiffnessProperties)
{
    // Two regions side by side; the left one has a square hole (an
    // unlabelled block, left out), which the mesher bridges to its contour.
    DrawnModel m;
    m.Rectangle(0, 0, 4, 2);
    m.Line(2, 0, 2, 2);
    m.Rectangle(0.5f, 0.5f, 1.5f, 1.5f);
    m.Label(1.8f, 0.2f, "Left");
    m.Label(3, 1, "Right");
    m.Mesh(0.2f);
    const std::vector<std::uint8_t> file = m.File();

    TestData data(0);
    data.Add(LabelBlock, "Left", {{kTagMaterial, {2, 2}}, {kTagSource, {3}}});
    data.Add(LabelBlock, "Right", {{kTagMaterial, {2, 2}}, {kTagSource, {3}}});
    StageHarness h(file, data, 0);
    h.Build(false);
    CScalarSolver& s = h.Stage();

    // The regions were cut into parts, each a block of its own.
    int activeBlocks = 0;
    for (CSolverBlock& b : s.Blocks())
        activeBlocks += (b.flags & CSolverBlock::Active) ? 1 : 0;
    EXPECT_GE(activeBlocks, 3);

    const Dense k = h.CondensedOperator();
    const std::vector<double> g = h.CondensedLoads();
    std::vector<const CInterfaceNode*> nodes(static_cast<std::size_t>(h.NodeCount()), nullptr);
    std::vector<bool> inside(nodes.size(), false);
    for (CSolverEdge& e : s.Edges()) {
        if (!(e.flags & CSolverEdge::Active))
            continue;
        for (int i = 0; i < e.innerCount; ++i) {
            const std::size_t at = static_cast<std::size_t>(h.GlobalOf(&e.nodes[i]));
            nodes[at] = &e.nodes[i];
            inside[at] = InsideTheDomain(e);
        }
    }
    for (CSolverVertex& v : s.Vertices()) {
        if (!(v.vflags & CSolverVertex::Active))
            continue;
        const std::size_t at = static_cast<std::size_t>(h.GlobalOf(&v));
        nodes[at] = &v;
        bool all = true;
        CHalfSide* side = v.side;
        do {
            all = all && InsideTheDomain(*side->edge);
            side = side->next;
        } while (side != v.side);
        inside[at] = all;
    }

    // Weights are about K = 2 and coordinates up to 4; the condensation
    // rounds at about 1e-16 relative per operation over a few hundred.
    const double tolerance = 1e-9;
    double total = 0;
    int insideNodes = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i])
            continue;
        double rowSum = 0, linear = 0;
        for (std::size_t j = 0; j < nodes.size(); ++j) {
            EXPECT_NEAR(k[i][j], k[j][i], tolerance) << i << ", " << j;
            if (!nodes[j])
                continue;
            rowSum += k[i][j];
            linear += k[i][j] * nodes[j]->x;
        }
        EXPECT_NEAR(rowSum, 0.0, tolerance) << "row " << i;
        if (inside[i]) {
            ++insideNodes;
            EXPECT_NEAR(linear, 0.0, tolerance) << "node " << i << " at " << nodes[i]->x << ", " << nodes[i]->y;
        }
        total += g[i];
    }
    EXPECT_GT(insideNodes, 10);
    // The source 3 over the area 8 - 1 (the hole is left out), up to the
    // rounding of the mesh's coordinates to floats.
    EXPECT_NEAR(total, 3.0 * 7.0, 1e-5);
}
