// The scalar family end to end: the example problems, solved by the program's
// own stages, open through View Results, and every value of the document
// equals the float the derivative stage wrote; the coaxial capacitor's
// potential and recovered field gradient meet the analytic solution; the
// length unit and coordinate commands convert and tell the views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "PostprocWorld.h"
#include "app/tools/ExampleModels.h"
#include "platform/core/Archive.h"
#include "resources/CommandIds.h"
#include "shell/ProblemFile.h"
#include "shell/ProblemFiles.h"
#include "solvers/FinalBody.h"
#include "solvers/StageFrame.h"

using namespace postproctest;

namespace {

// The final body of a solved example, node by node in body order.
struct Solved {
    std::vector<CPointF> at;
    std::vector<solvertest::FinalNode> body;
};

// Solves the problem file with the linear stage and the derivative stage, as
// the solving routine does; the results are newer than every file.
Solved SolveProblemFile(const std::string& pbm)
{
    CStageInput input;
    EXPECT_TRUE(ReadStageInput(pbm, input));
    input.solve.m_tStart = static_cast<std::uint32_t>(std::time(nullptr)) + 100;
    fw::ScriptedProgress progress;
    Solved out;
    CScalarSolver stage(input, progress);
    EXPECT_EQ(stage.Run(), 0) << pbm;
    out.at = stage.BodyNodePositions();
    CScalarDerivatives derivatives(input, progress);
    EXPECT_EQ(derivatives.Run(), 0) << pbm;
    out.body = solvertest::ReadFinalBody(ResultsPathOf(pbm), stage, derivatives);
    return out;
}

// The document's nodes in body order: active vertices, inner nodes of active
// edges, interior nodes of active blocks.
struct DocNode {
    float x, y, value;
    std::vector<std::array<float, 2>> pairs;  // vertex: its sides' records; edge node: first, second
    bool vertex;
};

std::vector<DocNode> DocumentNodes(ShowDoc& doc)
{
    std::vector<DocNode> nodes;
    for (const CResultVertex& v : doc.Vertices()) {
        if (!(v.flags & CResultVertex::Active))
            continue;
        DocNode n{v.x, v.y, v.f[0], {}, true};
        const CResultSide* s = v.side;
        do {
            n.pairs.push_back({s->sector[0], s->sector[1]});
            s = s->next;
        } while (s != v.side);
        nodes.push_back(n);
    }
    for (int i = 0; i < doc.EdgeCount(); ++i) {
        const CResultEdge& e = *doc.EdgeAt(i);
        if (!(e.flags & CResultEdge::Active))
            continue;
        for (int k = 0; k < e.nodeCount; ++k) {
            const CResultEdgeNode& node = e.Node(k);
            nodes.push_back({node.x, node.y, node.f[0], {{node.f[1], node.f[2]}, {node.second[0], node.second[1]}}, false});
        }
    }
    for (int i = 0; i < doc.BlockCount(); ++i) {
        const CResultBlock& b = *doc.BlockAt(i);
        if (!(b.flags & CResultBlock::Active))
            continue;
        for (const CResultNode& node : b.inner)
            nodes.push_back({node.x, node.y, node.f[0], {{node.f[1], node.f[2]}}, false});
    }
    return nodes;
}

bool SamePair(const std::array<float, 2>& a, const CPointD& b)
{
    return a[0] == static_cast<float>(b.x) && a[1] == static_cast<float>(b.y);
}

struct Example {
    const char* name;
    int type;
    int quantities;
};

}  // namespace

class ScalarResults : public PostprocWorld {
protected:
    std::string Folder() const { return std::filesystem::path(Path("x")).parent_path().string(); }
};

TEST_F(ScalarResults, EveryExampleOpensThroughViewResultsWithEveryFloatOfTheBody)
{
    const Example examples[] = {
        {"coax", ProblemElectrostatics, 14}, {"wire", ProblemMagnetostatics, 9}, {"wall", ProblemHeatTransfer, 8},
        {"resistor", ProblemCurrentFlow, 9}, {"axicoil", ProblemElectrostatics, 14},
    };
    for (const Example& ex : examples) {
        SCOPED_TRACE(ex.name);
        vmexamples::Make(ex.name, Folder(), 1.0);
        const Solved solved = SolveProblemFile(Path(std::string(ex.name) + ".pbm"));
        CProblemDoc* problem = OpenProblem(std::string(ex.name) + ".pbm");
        ASSERT_NE(problem, nullptr);
        ShowDoc* doc = ViewResults(*problem);
        ASSERT_NE(doc, nullptr) << testing::PrintToString(TakeMessages());
        EXPECT_EQ(&doc->Family(), &ScalarResultsFamily());
        EXPECT_EQ(doc->Problem(), problem);
        EXPECT_EQ(doc->QuantityCount(), ex.quantities);
        EXPECT_EQ(doc->GetTitle(), "Postprocessing " + std::string(ex.name) + ".pbm");
        EXPECT_TRUE(TakeMessages().empty());

        const std::vector<DocNode> nodes = DocumentNodes(*doc);
        ASSERT_EQ(nodes.size(), solved.body.size());
        ASSERT_EQ(nodes.size(), solved.at.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const DocNode& n = nodes[i];
            const solvertest::FinalNode& b = solved.body[i];
            ASSERT_EQ(n.x, solved.at[i].x) << i;
            ASSERT_EQ(n.y, solved.at[i].y) << i;
            ASSERT_EQ(n.value, b.value) << i;
            if (n.vertex) {
                // Every side holds one of the vertex's records, and every record is held.
                for (const auto& side : n.pairs)
                    ASSERT_TRUE(std::any_of(b.pairs.begin(), b.pairs.end(), [&](const CPointD& p) { return SamePair(side, p); })) << i;
                for (const CPointD& p : b.pairs)
                    ASSERT_TRUE(std::any_of(n.pairs.begin(), n.pairs.end(), [&](const auto& side) { return SamePair(side, p); })) << i;
            } else {
                ASSERT_TRUE(SamePair(n.pairs[0], b.pairs[0])) << i;
                if (n.pairs.size() > 1) {
                    ASSERT_TRUE(SamePair(n.pairs[1], b.pairs.size() > 1 ? b.pairs[1] : b.pairs[0])) << i;
                }
            }
        }
        // The extent is the union of the active blocks; the tolerance follows it.
        const CRect2f& e = doc->GetExtent();
        EXPECT_FALSE(e.IsEmpty());
        EXPECT_GT(doc->Tolerance(), 0.0);
        EXPECT_LT(doc->Tolerance(), 1e-5 * std::max({std::abs(e.x0), std::abs(e.x1), std::abs(e.y0), std::abs(e.y1)}) + 1e-12);
        // A second View Results brings the same document forward.
        EXPECT_EQ(ViewResults(*problem), doc);
    }
}

TEST_F(ScalarResults, CoaxialCapacitorValuesAndRecoveredFieldGradientMeetTheAnalyticSolution)
{
    vmexamples::Make("coax", Folder(), 0.5);
    SolveProblemFile(Path("coax.pbm"));
    CProblemDoc* problem = OpenProblem("coax.pbm");
    ASSERT_NE(problem, nullptr);
    ShowDoc* doc = ViewResults(*problem);
    ASSERT_NE(doc, nullptr);
    const double a = 0.01, b = 0.04, v = 100, k = v / std::log(b / a);

    // Potential at the vertices: first-order elements, within 0.05 V of 100.
    for (const CResultVertex& vx : doc->Vertices())
        if (vx.flags & CResultVertex::Active) {
            const double r = std::hypot(vx.x, vx.y);
            EXPECT_NEAR(vx.f[0], v * std::log(b / r) / std::log(b / a), 0.05);
        }

    // E = k (x, y) / r^2: Gxx = k (y^2 - x^2) / r^4, Gyy = -Gxx, Gxy = -2 k x y / r^4.
    // The recovery fits piecewise constant fields, so the measure is the RMS
    // error relative to |G| = k / r^2 over the interior nodes away from the
    // conductors; and the trace (div E = 0 in the dielectric) stays small.
    double errorSum = 0, traceSum = 0;
    int count = 0;
    for (int i = 0; i < doc->BlockCount(); ++i) {
        const CResultBlock& block = *doc->BlockAt(i);
        if (!(block.flags & CResultBlock::Active))
            continue;
        for (const CResultNode& n : block.inner) {
            const double x = n.x, y = n.y, r2 = x * x + y * y, r = std::sqrt(r2);
            if (r < 1.5 * a || r > 0.8 * b)
                continue;
            const double g = k / r2;
            const double gxx = k * (y * y - x * x) / (r2 * r2), gxy = -2 * k * x * y / (r2 * r2);
            errorSum += (std::pow(n.f[3] - gxx, 2) + std::pow(n.f[4] + gxx, 2) + 2 * std::pow(n.f[5] - gxy, 2)) / (g * g);
            traceSum += std::pow((n.f[3] + n.f[4]) / g, 2);
            ++count;
        }
    }
    ASSERT_GT(count, 100);
    EXPECT_LT(std::sqrt(errorSum / count), 0.05);  // about 0.02 at this mesh
    EXPECT_LT(std::sqrt(traceSum / count), 0.05);
}

TEST_F(ScalarResults, LengthUnitRoundTripAndCoordinatesTellTheViewsOnlyWhenTheyChange)
{
    vmexamples::Make("resistor", Folder(), 1.0);
    SolveProblemFile(Path("resistor.pbm"));
    CProblemDoc* problem = OpenProblem("resistor.pbm");
    ASSERT_NE(problem, nullptr);
    ShowDoc* doc = ViewResults(*problem);
    ASSERT_NE(doc, nullptr);
    RecordingView view;
    doc->AddView(&view);

    const std::vector<DocNode> before = DocumentNodes(*doc);
    const CRect2f extent = doc->GetExtent();
    const std::vector<float> minima = doc->Minima();
    problem->SetModifiedFlag(0);

    // The unit in force: nothing happens.
    doc->OnLengthUnits(ID_VIEW_UNIT_FIRST + UnitMetres);
    doc->OnCoordinates(ID_VIEW_CARTESIAN);
    EXPECT_TRUE(view.updates.empty());
    EXPECT_FALSE(problem->IsModified());

    doc->OnLengthUnits(ID_VIEW_UNIT_FIRST + UnitMillimetres);
    ASSERT_EQ(view.updates.size(), 1u);
    EXPECT_EQ(view.updates[0].hint, ShowDoc::kHintLengthUnit);
    EXPECT_DOUBLE_EQ(view.updates[0].factor, 1000.0);
    EXPECT_EQ(problem->m_nUnit, UnitMillimetres);
    EXPECT_DOUBLE_EQ(doc->UnitsPerMetre(), 1000.0);
    EXPECT_TRUE(problem->IsModified());
    const std::vector<DocNode> mm = DocumentNodes(*doc);
    for (std::size_t i = 0; i < mm.size(); ++i) {
        ASSERT_NEAR(mm[i].x, before[i].x * 1000.0, 1e-6 * std::abs(before[i].x * 1000.0) + 1e-9);
        ASSERT_EQ(mm[i].value, before[i].value);
    }
    EXPECT_NEAR(doc->GetExtent().x1, extent.x1 * 1000.0, 1e-3);

    doc->OnLengthUnits(ID_VIEW_UNIT_FIRST + UnitMetres);
    ASSERT_EQ(view.updates.size(), 2u);
    EXPECT_DOUBLE_EQ(view.updates[1].factor, 0.001);
    const std::vector<DocNode> back = DocumentNodes(*doc);
    for (std::size_t i = 0; i < back.size(); ++i) {
        // Two float roundings: within a few units in the last place.
        ASSERT_NEAR(back[i].x, before[i].x, 4e-7 * std::abs(before[i].x) + 1e-12);
        ASSERT_NEAR(back[i].y, before[i].y, 4e-7 * std::abs(before[i].y) + 1e-12);
    }
    // Scalar ranges do not depend on the unit.
    EXPECT_EQ(doc->Minima(), minima);

    EXPECT_EQ(doc->QueryCommand(ID_VIEW_UNIT_FIRST + UnitMetres).check, 1);
    EXPECT_EQ(doc->QueryCommand(ID_VIEW_UNIT_FIRST + UnitMillimetres).check, 0);
    EXPECT_EQ(doc->QueryCommand(ID_VIEW_CARTESIAN).check, 1);
    EXPECT_TRUE(doc->ExecuteCommand(ID_VIEW_POLAR));  // through the document's command map
    ASSERT_EQ(view.updates.size(), 3u);
    EXPECT_EQ(doc->QueryCommand(ID_VIEW_POLAR).check, 1);
    EXPECT_EQ(doc->QueryCommand(ID_VIEW_CARTESIAN).check, 0);
    EXPECT_EQ(view.updates[2].hint, ShowDoc::kHintCoordinates);
    EXPECT_EQ(doc->IsPolar(), 1);
    EXPECT_NE(problem->m_nFlags & FlagPolar, 0);
    doc->OnCoordinates(ID_VIEW_POLAR);
    EXPECT_EQ(view.updates.size(), 3u);
    doc->RemoveView(&view);
}

TEST_F(ScalarResults, ClosingTheProblemOrTheDocumentForgetsTheOther)
{
    vmexamples::Make("wall", Folder(), 1.0);
    SolveProblemFile(Path("wall.pbm"));
    CProblemDoc* problem = OpenProblem("wall.pbm");
    ASSERT_NE(problem, nullptr);
    ShowDoc* doc = ViewResults(*problem);
    ASSERT_NE(doc, nullptr);
    doc->OnCloseDocument();
    EXPECT_EQ(problem->m_pResultsDoc, nullptr);
    doc = ViewResults(*problem);
    ASSERT_NE(doc, nullptr);
    problem->OnCloseDocument();  // closes its results first
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(ScalarResults, ADocumentWithoutAnOpenProblemOfItsPathDoesNotOpen)
{
    vmexamples::Make("coax", Folder(), 1.0);
    SolveProblemFile(Path("coax.pbm"));
    // Nothing open: the template refuses, quietly.
    EXPECT_EQ(TemplateInSlot(kPostprocessingTemplateSlot)->OpenDocumentFile(Path("coax.pbm"), false, false), nullptr);
    // A problem of another family's path does not open in this family either.
    CProblemDoc* problem = OpenProblem("coax.pbm");
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(OpenStressResults(*problem), nullptr);
    EXPECT_NE(OpenScalarResults(*problem), nullptr);
}
