// Runs the time-harmonic stages on a test model in the harmonic solver
// tests, and the models and comparisons those tests share.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestModel.h"
#include "problem/ProblemTypes.h"
#include "platform/core/Progress.h"
#include "solvers/HarmonicDerivatives.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/StageFrame.h"

namespace solvertest {

// Runs the harmonic stages on a test model.
struct HarmonicRun {
    HarmonicRun(const TestModel& model, const TestData& data, float frequency, int modelClass = 0)
    {
        const std::string modelPath = dir.File("m.mod");
        WriteBytes(modelPath, model.Write());
        input.solve.m_nType = ProblemHarmonic;
        input.solve.m_nClass = modelClass;
        input.solve.m_fFrequency = frequency;
        input.solve.m_nPrecision = PrecisionHigh;
        input.solve.m_szModelPath = modelPath;
        input.solve.m_szPathName = dir.File("p.pbm");
        input.solve.m_pData = data.DataSnapshot();
        input.solve.m_pLibrary = data.LibrarySnapshot();
        input.solve.m_tStart = 7;
        input.checkModelFile = false;
    }
    // The solver stage (kept for its records); 0 on success.  `global`:
    // one factorisation of the whole system instead of the substructured
    // solve; `eddyDiagonalInM`: the eddy term's boundary diagonal in M.
    int Solve(bool global = false, bool eddyDiagonalInM = false)
    {
        stage = std::make_unique<CHarmonicSolver>(input, progress);
        stage->UseGlobalFactor(global);
        stage->PutEddyDiagonalIntoM(eddyDiagonalInM);
        return stage->Run();
    }
    int Derivatives()
    {
        CHarmonicDerivatives d(input, progress);
        return d.Run();
    }
    std::string ResultsPath() const { return dir.File("p.res"); }

    TempDir dir;
    CStageInput input;
    std::int64_t now = 0;
    fw::ScriptedProgress progress{[this] { return now += 300; }};  // every status text shows
    std::unique_ptr<CHarmonicSolver> stage;
};

// The nodes on the line y = 0 in order of x: (x, value).
std::vector<std::pair<double, CPhasor>> BottomLine(const CHarmonicSolver& s);

// Two blocks [0, 1] x [0, 1] and [1, 2] x [0, 1] of one conducting
// material (mu = 1), n cells per unit.
void AddSlab(TestData& data, double sigma);
TestModel NamedSquares(int n, const std::map<int, std::string>& edges, float y0 = 0.0f);

// max |a - b| / max |b| over two solutions of one model.
double RelativeDifference(const std::vector<CPhasor>& a, const std::vector<CPhasor>& b);

}  // namespace solvertest
