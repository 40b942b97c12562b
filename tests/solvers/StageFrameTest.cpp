// The frame of a solver stage: the results file it opens and removes when
// the stage fails or is stopped, Cancel with its question, the solving flag,
// and the stage entry reading the solve's input.
#include <gtest/gtest.h>

#include <filesystem>

#include "StageHarness.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsModel.h"
#include "resources/ids/StringsShell.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemDoc.h"
#include "solvers/ResultsFile.h"
#include "support/TestUi.h"

using namespace solvertest;

namespace {

// Two squares in electrostatics with both walls at fixed values: the stage
// passes every check.
struct SolvableProblem {
    SolvableProblem() : data(0)
    {
        model = TwoSquares(2);
        model.edges[5].label = model.AddLabel("Ground");
        model.edges[2].label = model.AddLabel("Supply");
        data.Add(LabelBlock, "Left", {{kTagMaterial, {1, 1}}});
        data.Add(LabelBlock, "Right", {{kTagMaterial, {1, 1}}});
        data.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0}}});
        data.Add(LabelEdge, "Supply", {{kTagEdgeValue, {1, 0, 0}}});
        WriteBytes(dir.File("m.mod"), model.Write());
        input.solve.m_nType = 0;
        input.solve.m_szModelPath = dir.File("m.mod");
        input.solve.m_szPathName = dir.File("p.pbm");
        input.solve.m_pData = data.DataSnapshot();
        input.checkModelFile = false;  // a hand-made test model
    }
    std::string Results() const { return dir.File("p.res"); }

    TempDir dir;
    TestModel model;
    TestData data;
    CStageInput input;
    fw::ScriptedProgress progress;
};

}  // namespace

TEST(StageFrame, ResultsFileIsNamedAfterTheProblem)
{
    SolvableProblem p;
    CScalarSolver stage(p.input, p.progress);
    EXPECT_EQ(stage.ResultsPath(), p.dir.File("p.res"));
}

TEST(StageFrame, AResultsFileThatCannotBeOpenedIsReportedAndLeftAlone)
{
    SolvableProblem p;
    std::filesystem::create_directory(p.Results());  // nothing can open it as a file
    CScalarSolver stage(p.input, p.progress);
    EXPECT_EQ(stage.Run(), -1);
    ASSERT_EQ(fw::TestUi().Texts().size(), 1u);
    EXPECT_NE(fw::TestUi().Texts()[0].find("p.res"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(p.Results()));
    // The model was never read: no status text.
    EXPECT_TRUE(p.progress.TextsOf(fw::Progress::StatusLine).empty());
}

TEST(StageFrame, CancelAnsweredYesStopsSilentlyAndRemovesTheResults)
{
    SolvableProblem p;
    p.progress.CancelAtPoll(1);  // Cancel before the first block is built
    fw::TestUi().PushAnswer(fw::AnswerYes);
    {
        CScalarSolver stage(p.input, p.progress);
        EXPECT_EQ(stage.Run(), -1);
    }
    EXPECT_EQ(fw::TestUi().Texts(), std::vector<std::string>{fw::LoadString(IDS_ABORT_SOLVING)});
    EXPECT_FALSE(FileExists(p.Results()));
    const auto texts = p.progress.TextsOf(fw::Progress::StatusLine);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), fw::LoadString(IDS_STAGE_LOADING_MODEL));
}

TEST(StageFrame, CancelAnsweredNoGoesOn)
{
    SolvableProblem p;
    CScalarSolver stage(p.input, p.progress);
    p.progress.RequestCancel();
    fw::TestUi().PushAnswers({fw::AnswerNo, fw::AnswerYes});
    EXPECT_NO_THROW(stage.CheckAbort());
    EXPECT_NO_THROW(stage.CheckAbort());  // no new press: nothing asked
    p.progress.RequestCancel();
    try {
        stage.CheckAbort();
        ADD_FAILURE() << "Yes did not stop";
    } catch (const fw::IdError& e) {
        EXPECT_EQ(e.Id(), 0);  // the silent stop
    }
    EXPECT_EQ(fw::TestUi().Texts().size(), 2u);
}

TEST(StageFrame, AClearedSolvingFlagStopsWithoutAMessage)
{
    SolvableProblem p;
    std::atomic<int> solving{0};  // the user closed the problem
    p.input.solving = &solving;
    {
        CScalarSolver stage(p.input, p.progress);
        EXPECT_EQ(stage.Run(), -1);
    }
    EXPECT_TRUE(fw::TestUi().Texts().empty());
    EXPECT_FALSE(FileExists(p.Results()));
}

TEST(StageFrame, AMissingModelFileIsReportedAndTheResultsRemoved)
{
    SolvableProblem p;
    p.input.solve.m_szModelPath = p.dir.File("gone.mod");
    {
        CScalarSolver stage(p.input, p.progress);
        EXPECT_EQ(stage.Run(), -1);
    }
    ASSERT_EQ(fw::TestUi().Texts().size(), 1u);
    EXPECT_NE(fw::TestUi().Texts()[0].find("gone.mod"), std::string::npos);
    EXPECT_FALSE(FileExists(p.Results()));
}

TEST(StageFrame, AfterAnImportStageTheResultsAreReopenedAndStillRemovedOnFailure)
{
    SolvableProblem p;
    p.input.solve.m_nLinks = 1;
    p.input.solve.m_Links[0].m_nCode = LinkTemperature;  // not generated heat: nothing is read back
    p.input.solve.m_szModelPath = p.dir.File("gone.mod");
    WriteBytes(p.Results(), {'E', 'R', ' ', '3', '1', '0'});
    {
        CScalarSolver stage(p.input, p.progress);
        EXPECT_EQ(stage.Run(), -1);
    }
    EXPECT_FALSE(FileExists(p.Results()));
    // Without the earlier stage's file there is nothing to reopen: reported,
    // and nothing is removed or made.
    fw::TestUi().Clear();
    CScalarSolver again(p.input, p.progress);
    EXPECT_EQ(again.Run(), -1);
    EXPECT_EQ(fw::TestUi().Texts().size(), 1u);
    EXPECT_FALSE(FileExists(p.Results()));
}

TEST(StageFrame, EntryReadsTheSolveInputOfTheProblem)
{
    SolvableProblem p;
    CProblemDoc problem;
    fw::ScriptedProgress progress;
    // No solve input: an internal error, reported, and the pass stops.
    EXPECT_EQ(SolveScalar(problem, progress), -1);
    EXPECT_EQ(fw::TestUi().Texts(), std::vector<std::string>{fw::LoadString(IDS_INTERNAL_ERROR)});

    // A solve input whose model has nothing to anchor it: the stage reads
    // the input's model and labels and refuses with the check's message.
    // (A model the program made: a problem's solve checks the whole file.)
    fw::TestUi().Clear();
    auto input = std::make_shared<CSolveInput>(p.input.solve);
    input->m_szModelPath = std::string(VELLUMET_TEST_FILES) + "/../../examples/coax.mod";
    input->m_pData = nullptr;
    TestData data(0);
    data.Add(LabelBlock, "Dielectric", {{kTagMaterial, {1, 1}}});
    data.Add(LabelEdge, "Inner", {});
    data.Add(LabelEdge, "Outer", {});
    input->m_pLibrary = data.DataSnapshot();  // found through the library
    problem.m_bSolving = 1;
    problem.SetSolveInput(input);
    EXPECT_EQ(SolveScalar(problem, progress), -1);
    EXPECT_EQ(fw::TestUi().Texts(), std::vector<std::string>{fw::LoadString(IDS_NOT_ENOUGH_CONDITIONS)});
    EXPECT_FALSE(FileExists(p.Results()));
}

TEST(StageFrame, BuildShowsItsProgressPerBlock)
{
    SolvableProblem p;
    // A clock that moves 300 ms per reading: every status text is shown.
    std::int64_t now = 0;
    fw::ScriptedProgress progress([&now] { return now += 300; });
    CScalarSolver stage(p.input, progress);
    fw::ArchiveReader model = fw::ArchiveReader::FromFile(p.input.solve.m_szModelPath);
    stage.LoadMesh(model);
    stage.ResolveLabels();
    stage.CheckBlockMeshes();
    stage.CheckLabelling();
    stage.PrescribedVertexValues();
    stage.BuildAndFactorize(model);
    // Three blocks (left, right, outer): a third done after each.
    const std::vector<std::string> expected = {
        "Matrix building and factorization: 33% done", "Matrix building and factorization: 66% done",
        "Matrix building and factorization: 100% done", "Building and factorizing macro level"};
    EXPECT_EQ(progress.TextsOf(fw::Progress::StatusLine), expected);
    EXPECT_EQ(progress.GetState().bars[fw::Progress::MainBar], 100);
}

TEST(StageFrame, AResultsBodyTakesEachRecordAtItsPlaceAndNoByteBeyondIt)
{
    // Two parts written out of order, as workers write the blocks' records.
    CResultsBody body(20);
    CResultsBody::Cursor second(body, 8);
    second.F64(-10.0);
    second.F32(1.5f);
    second.CheckEnd();
    CResultsBody::Cursor first(body, 0);
    first.F32(1.5f);
    fw::ArchiveWriter header;
    header.U32(0x12345678);
    first.Bytes(header);
    first.CheckEnd(8);
    const std::vector<std::uint8_t> golden = {0x00, 0x00, 0xC0, 0x3F, 0x78, 0x56, 0x34, 0x12,
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0xC0,
                                              0x00, 0x00, 0xC0, 0x3F};
    EXPECT_EQ(std::vector<std::uint8_t>(body.Data(), body.Data() + body.Size()), golden);

    // A body sized from other counts than its records is an internal error,
    // whether a record would run past its end or a part ends short.
    CResultsBody::Cursor last(body, 16);
    EXPECT_THROW(last.F64(0.0), fw::IdError);
    last.F32(2.0f);
    EXPECT_THROW(last.F32(2.0f), fw::IdError);
    CResultsBody::Cursor shortPart(body, 4);
    shortPart.F32(0.0f);
    EXPECT_THROW(shortPart.CheckEnd(), fw::IdError);
    EXPECT_THROW(shortPart.CheckEnd(12), fw::IdError);
    EXPECT_NO_THROW(shortPart.CheckEnd(8));
}
