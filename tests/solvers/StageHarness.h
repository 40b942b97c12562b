// Runs a linear scalar solver stage step by step on a TestModel, and reads the
// equations it built back into dense matrices over the model's global node
// numbers, for comparison with a plain global assembly.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestModel.h"
#include "platform/core/Archive.h"
#include "platform/core/Progress.h"
#include "solvers/ScalarSolver.h"

namespace solvertest {

using Dense = std::vector<std::vector<double>>;
Dense Zeros(int n);

class StageHarness {
public:
    // Writes the model to a temporary folder and builds the stage for a
    // problem of `problemType` and `modelClass` reading `data`.
    StageHarness(const TestModel& model, const TestData& data, int problemType, int modelClass = 0);
    // The same for a model file made elsewhere (the program's own writer).
    StageHarness(const std::vector<std::uint8_t>& modelFile, const TestData& data, int problemType,
                 int modelClass = 0);

    CScalarSolver& Stage() { return *m_stage; }
    fw::ArchiveReader& Model() { return *m_model; }
    const std::string& ResultsPath() const { return m_resultsPath; }
    CStageInput& Input() { return m_input; }
    // Builds the stage afresh from Input() (after a test changed it).
    void Reset();

    // LoadMesh to PrescribedVertexValues; CheckBoundaryConditions too unless
    // `anchored` is false (a test of a free problem).
    void Load(bool anchored = true);
    // Load, then BuildBlocks.
    void Build(bool anchored = true);
    // The full stage (Run): answers its result.
    int Run();

    // Global node number of a stage record: a vertex, an edge inner node or
    // a block interior node; -1 for anything else.  Vertices first, then the
    // inner nodes edge by edge, then the interior nodes block by block (as
    // TestModel numbers them).
    int GlobalOf(const CSolverNode* node) const;
    int NodeCount() const { return m_nNodes; }

    // The interface operator the stage holds after BuildBlocks (and any
    // conditions applied since), with every block's interior eliminated:
    // diagonals dM + dN, chain couplings cM + cN, boundary couplings and the
    // blocks' condensation -B A^-1 B^T.  Rows and columns of nodes outside
    // the interface stay 0.  Each interface node's row is taken through
    // `representative` (global -> global; identity when empty).
    Dense CondensedOperator(const std::map<int, int>& representative = {});
    // The right-hand sides of the interface nodes condensed likewise:
    // b_I - B A^-1 b_J.
    std::vector<double> CondensedLoads(const std::map<int, int>& representative = {});

    const TestModel& Geometry() const { return m_testModel; }

private:
    TestModel m_testModel;
    TempDir m_dir;
    std::string m_resultsPath;
    CStageInput m_input;
    fw::ScriptedProgress m_progress;
    std::unique_ptr<CScalarSolver> m_stage;
    std::unique_ptr<fw::ArchiveReader> m_model;
    std::map<const CSolverNode*, int> m_global;
    int m_nNodes = 0;
};

// A block's material for the reference assembly.
struct RefMaterial {
    double kx = 1, ky = 1;  // as they act on the gradient (magnetostatics: k2, k1)
    bool polar = false;     // kx along the radial direction of the triangle's centroid
    double source = 0;
};

// The global stiffness matrix and load vector of the active blocks, by the
// gradient form of the element matrices (independent of the stage's edge
// weights).  `blockMaterial` maps block index -> material (blocks not in it
// are left out).  Axisymmetric: magnetostatics divides each edge's weight by
// its mean radius, the other types weigh by the centroid radius.
struct Reference {
    Dense k;
    std::vector<double> f;
};
Reference AssembleReference(const TestModel& model, const std::map<int, RefMaterial>& blockMaterial,
                            int problemType, int modelClass);

// S = K_II - K_IJ K_JJ^-1 K_JI and g = f_I - K_IJ K_JJ^-1 f_J, in place over
// the full index range: rows and columns of J (eliminated) become 0.
void Condense(Dense& k, std::vector<double>& f, const std::vector<int>& eliminate);
// Replaces rows/columns of `members` by their representative: the
// operator of the problem where a group shares one unknown.
void MergeInto(Dense& k, std::vector<double>& f, const std::map<int, int>& representative);

}  // namespace solvertest
