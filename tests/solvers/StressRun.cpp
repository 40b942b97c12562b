/*
 * Drives the stress stages for the tests and turns their results file into one record per node
 * that can be compared with formulas. The public solve functions differ in how they fill the stage
 * input and then share one runner. That runner solves, reads the displacements back, and then, if
 * asked, runs the derivative stage and reads the same path again in its new form. Both reads fill
 * the same node records, so the second depends on the node order that the solver reported.
 */
#include "StressRun.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/tools/ExampleModels.h"
#include "platform/core/Archive.h"
#include "platform/core/ScriptedUi.h"
#include "shell/ProblemFile.h"
#include "shell/ProblemFiles.h"
#include "solvers/StageFrame.h"

namespace solvertest {

namespace {

StressRun RunStages(CStageInput input, bool derivatives, bool coarse = true)
{
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    fw::ScriptedProgress progress;
    StressRun out;
    const std::string results = ResultsPathOf(input.solve.m_szPathName);
    std::vector<CPointF> at;
    {
        // The positions are copied out while the solver exists, because the values read back below
        // carry no coordinates.
        CStressSolver stage(input, progress);
        stage.SetCoarseCouplings(coarse);
        out.solved = stage.Run();
        out.iterations = stage.IterationCount();
        out.coarse = stage.CoarseCouplingsUsed();
        if (out.solved == 0)
            at = stage.BodyNodePositions();
    }
    if (out.solved == 0) {
        fw::ArchiveReader body = fw::ArchiveReader::FromFile(results);
        body.Skip(44);
        // Each node takes 16 bytes, two float64 values, in the order of `at`. Bytes left over mean
        // that the file and the solver disagree on the node count.
        for (const CPointF& p : at) {
            StressNode n;
            n.at = p;
            n.u.x = body.F64();
            n.u.y = body.F64();
            out.nodes.push_back(n);
        }
        EXPECT_TRUE(body.AtEnd());
    }
    if (out.solved == 0 && derivatives) {
        CStressDerivatives stage(input, progress);
        out.derived = stage.Run();
        if (out.derived == 0) {
            CStressSolver& mesh = stage.Mesh();
            // The derivative stage leaves float32 values under the same path: 8 bytes of
            // displacement and 12 per strain record, so 20 bytes for a node with one record and 32
            // with two.
            fw::ArchiveReader body = fw::ArchiveReader::FromFile(results);
            body.Skip(44);
            std::size_t index = 0;
            // Fills the next node in sequence; `at` throws if the mesh walk yields more nodes than
            // the solver reported. The walk must stay vertices, edge inner nodes, block interiors,
            // skipping inactive items, or values land on the wrong nodes.
            auto node = [&](std::size_t records) {
                StressNode& n = out.nodes.at(index++);
                n.uf.x = body.F32();
                n.uf.y = body.F32();
                for (std::size_t r = 0; r < records; ++r) {
                    std::array<float, 3> s{};
                    for (float& v : s)
                        v = body.F32();
                    n.strains.push_back(s);
                }
            };
            std::span<CStressVertex> vertices = mesh.Vertices();
            for (std::size_t i = 0; i < vertices.size(); ++i)
                if (vertices[i].state & CStressVertex::Active)
                    node(stage.VertexRecordCount(i));
            std::span<CStressEdge> edges = mesh.Edges();
            // Inner nodes of an interface edge have two strain records, those of other edges one.
            // A wrong count would shift every later read.
            for (std::size_t e = 0; e < edges.size(); ++e)
                if (edges[e].flags & CStressEdge::Active)
                    for (std::int32_t k = 0; k < edges[e].innerCount; ++k)
                        node((stage.EdgeClass(e) & kEdgeInterface) ? 2 : 1);
            for (const CStressBlock& b : mesh.Blocks())
                if (b.flags & CStressBlock::Active)
                    for (std::int32_t k = 0; k < b.interiorCount; ++k)
                        node(1);
            EXPECT_EQ(index, out.nodes.size());
            EXPECT_TRUE(body.AtEnd());
        }
    }
    for (const auto& shown : ui.Messages())
        out.messages.push_back(shown.text);
    return out;
}

}  // namespace

StressRun SolveStressModel(const std::vector<std::uint8_t>& modelBytes, const TestData& data, const StressSetup& setup)
{
    TempDir dir;
    const std::string modelPath = dir.File("m.mod");
    WriteBytes(modelPath, modelBytes);
    CStageInput input;
    input.solve.m_nType = ProblemStress;
    input.solve.m_nClass = setup.modelClass;
    input.solve.m_nFlags = setup.flags;
    input.solve.m_nPrecision = setup.precision;
    input.solve.m_szModelPath = modelPath;
    input.solve.m_szPathName = dir.File("p.pbm");
    input.solve.m_tStart = 2;
    input.solve.m_pData = data.DataSnapshot();
    input.solve.m_pLibrary = data.LibrarySnapshot();
    // Hand-made test models hold only what the stages read.
    input.checkModelFile = false;
    return RunStages(input, setup.derivatives, setup.coarse);
}

StressRun SolveStressExample(const std::string& name, double factor, const std::function<void(CDataDoc&)>& edit)
{
    TempDir dir;
    const std::string folder = std::filesystem::path(dir.File("x")).parent_path().string();
    vmexamples::Make(name, folder, factor);
    const std::string pbm = dir.File(name + ".pbm");
    CStageInput input;
    EXPECT_TRUE(ReadStageInput(pbm, input, edit));
    input.solve.m_tStart = 2;
    return RunStages(input, true);
}

StressRun SolveStressProblem(const std::string& pbm, bool coarse)
{
    CStageInput input;
    EXPECT_TRUE(ReadStageInput(pbm, input));
    input.solve.m_tStart = 2;
    return RunStages(input, false, coarse);
}

// The last value is the shear modulus e / (2 (1 + nu)): e = 2e11 and nu = 0.3 give about 7.69e10.
std::vector<float> Isotropic(float e, float nu)
{
    return {e, e, e, nu, nu, nu, e / (2 * (1 + nu))};
}

}  // namespace solvertest
