// The results-document world with the shipped examples: an example made in
// the world's folder, solved by the solver and derivative stages of its
// family (a linked stress problem by the import stage before them), and its
// results opened through View Results.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "PostprocWorld.h"
#include "app/tools/ExampleModels.h"
#include "platform/core/Progress.h"
#include "solvers/HarmonicDerivatives.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ScalarDerivatives.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StageFrame.h"
#include "solvers/StressDerivatives.h"
#include "solvers/StressImport.h"
#include "solvers/StressSolver.h"

namespace postproctest {

class SolvedExampleWorld : public PostprocWorld {
protected:
    std::string Folder() const { return std::filesystem::path(Path("x")).parent_path().string(); }

    // Solves the problem file (solver and derivative stages) and opens its results.
    ShowDoc* Solve(const std::string& name)
    {
        const std::string pbm = Path(name + ".pbm");
        CStageInput input;
        EXPECT_TRUE(ReadStageInput(pbm, input));
        input.solve.m_tStart = static_cast<std::uint32_t>(std::time(nullptr)) + 100;
        fw::ScriptedProgress progress;
        if (input.solve.m_nType == ProblemHarmonic) {
            CHarmonicSolver stage(input, progress);
            EXPECT_EQ(stage.Run(), 0);
            CHarmonicDerivatives derivatives(input, progress);
            EXPECT_EQ(derivatives.Run(), 0);
        } else if (input.solve.m_nType == ProblemStress) {
            // Linked problems first lay their loads and temperatures into
            // the results file the solver reads.
            if (input.solve.m_nLinks > 0) {
                CStressImport import(input, progress);
                EXPECT_EQ(import.Run(), 0);
            }
            CStressSolver stage(input, progress);
            EXPECT_EQ(stage.Run(), 0);
            CStressDerivatives derivatives(input, progress);
            EXPECT_EQ(derivatives.Run(), 0);
        } else {
            CScalarSolver stage(input, progress);
            EXPECT_EQ(stage.Run(), 0);
            CScalarDerivatives derivatives(input, progress);
            EXPECT_EQ(derivatives.Run(), 0);
        }
        CProblemDoc* problem = OpenProblem(name + ".pbm");
        if (!problem)
            return nullptr;
        ShowDoc* doc = ViewResults(*problem);
        EXPECT_NE(doc, nullptr) << testing::PrintToString(TakeMessages());
        return doc;
    }

    // The example `name` made with the spacing factor, solved and opened.
    ShowDoc* Example(const char* name, double spacing = 1.0)
    {
        vmexamples::Make(name, Folder(), spacing);
        return Solve(name);
    }
};

}  // namespace postproctest
