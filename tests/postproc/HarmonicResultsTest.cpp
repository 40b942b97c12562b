// The time-harmonic family end to end: the examples, solved by the program's
// own harmonic stages, open through View Results; the document holds the
// conductor entries and every node value that the stages wrote, and the
// reader uses up the final body exactly.
#include <gtest/gtest.h>

#include <ctime>

#include "PostprocWorld.h"
#include "app/tools/ExampleModels.h"
#include "shell/ProblemFile.h"
#include "shell/ProblemFiles.h"
#include "solvers/HarmonicDerivatives.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/StageFrame.h"

using namespace postproctest;

class HarmonicResults : public PostprocWorld {
protected:
    std::string Folder() const { return std::filesystem::path(Path("x")).parent_path().string(); }
};

TEST_F(HarmonicResults, TheExamplesOpenThroughViewResultsWithTheValuesTheStagesWrote)
{
    for (const char* name : {"acwire", "acplate"}) {
        SCOPED_TRACE(name);
        vmexamples::Make(name, Folder(), 1.0);
        const std::string pbm = Path(std::string(name) + ".pbm");
        CStageInput input;
        ASSERT_TRUE(ReadStageInput(pbm, input));
        input.solve.m_tStart = static_cast<std::uint32_t>(std::time(nullptr)) + 100;
        fw::ScriptedProgress progress;
        CHarmonicSolver stage(input, progress);
        ASSERT_EQ(stage.Run(), 0);
        CHarmonicDerivatives derivatives(input, progress);
        ASSERT_EQ(derivatives.Run(), 0);

        CProblemDoc* problem = OpenProblem(std::string(name) + ".pbm");
        ASSERT_NE(problem, nullptr);
        ShowDoc* doc = ViewResults(*problem);
        ASSERT_NE(doc, nullptr) << testing::PrintToString(TakeMessages());
        EXPECT_EQ(&doc->Family(), &HarmonicResultsFamily());
        EXPECT_TRUE(TakeMessages().empty());

        // The conductor entries: the source density of every total-current label.
        std::size_t k = 0;
        for (const CBlockProps& p : doc->BlockProps()) {
            if (!(p.flags & CBlockProps::HeTotalCurrent))
                continue;
            while (k < stage.BlockProperties().size() &&
                   !(stage.BlockProperties()[k].flags & CHarmonicBlockProperty::TotalCurrent))
                ++k;
            ASSERT_LT(k, stage.BlockProperties().size());
            const CHarmonicBlockProperty& q = stage.BlockProperties()[k++];
            EXPECT_EQ(p.sourceRe, static_cast<float>((q.source / q.area).real()));
            EXPECT_EQ(p.sourceIm, static_cast<float>((q.source / q.area).imag()));
        }
        // The vertex values, in body order.
        std::size_t i = 0;
        for (const CResultVertex& v : doc->Vertices()) {
            if (!(v.flags & CResultVertex::Active))
                continue;
            ASSERT_LT(i, stage.Values().size());
            EXPECT_EQ(v.f[0], static_cast<float>(stage.Values()[i].real()));
            EXPECT_EQ(v.f[1], static_cast<float>(stage.Values()[i].imag()));
            ++i;
        }
    }
}
