// The Solve command: the stage sequence, nonlinearity, the save questions and
// the snapshot, Cancel, closing during a solve, the solved notice, View
// Results, and the batch run's exit status - with fake stages that record
// what they were given.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "ProblemWorld.h"
#include "data/DataSnapshot.h"
#include "model/ModelDoc.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"
#include "platform/core/Progress.h"
#include "resources/CommandIds.h"
#include "shell/MainApp.h"
#include "shell/ProblemFiles.h"
#include "shell/SolveProgress.h"

using namespace world;

namespace {

const std::vector<std::string> kAllStages = {
    kStageImportScalarSources, kStageSolveScalar,       kStageSolveNonlinear,
    kStageCalcScalarDerivatives, kStageImportStressLoads, kStageSolveStress,
    kStageCalcStressDerivatives, kStageSolveHarmonic,     kStageCalcHarmonicDerivatives,
};

// Fake stages: each records its name and the problem's path; the first one
// writes a results file with the solve's start time, as the real ones do.
// `body`, when given, decides the answer of a stage instead.
class FakeStages {
public:
    using Body = std::function<int(const std::string& name, CProblemDoc&, fw::Progress&)>;

    explicit FakeStages(Body body = {}) : m_body(std::move(body))
    {
        for (const std::string& name : kAllStages)
            SetSolverStage(name, [this, name](CProblemDoc& problem, fw::Progress& progress) {
                {
                    std::lock_guard lock(m_mutex);
                    m_calls.push_back(fw::FileNameOf(problem.GetPathName()) + ":" + name);
                }
                const CSolveInput* input = problem.SolveInput();
                WriteFileBytes(ResultsPathOf(input->m_szPathName), ResultsFileBytes(input->m_tStart));
                return m_body ? m_body(name, problem, progress) : 0;
            });
    }
    ~FakeStages() { ClearSolverStages(); }

    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    Body m_body;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// The scalar results family, opened as a stand-in document that records the
// problem it was opened for; the family goes with the object.
class StandInResults {
public:
    StandInResults()
    {
        ResultsFamilies().Add({"scalar", {0, 1, 2, 5}, {}, [this](CProblemDoc& p) -> fw::Document* {
                                   opened.push_back(&p);
                                   return new Results;
                               }});
    }
    ~StandInResults() { ResultsFamilies().Clear(); }
    StandInResults(const StandInResults&) = delete;
    StandInResults& operator=(const StandInResults&) = delete;

    std::vector<CProblemDoc*> opened;

private:
    class Results : public fw::Document {};
};

// Waits (bounded) until the problem's solve has ended.
bool WaitForSolveEnd(CProblemDoc& problem)
{
    for (int i = 0; i < 2000; ++i) {
        if (problem.m_bSolving == 0 && problem.m_SolveLock.try_lock()) {
            problem.m_SolveLock.unlock();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class SolveControl : public ProblemWorld {
protected:
    // An electrostatic problem p.pbm with model and data, never solved.
    CProblemDoc* Electrostatic(const std::vector<DataLabel>& labels = {{LabelBlock, "air"}})
    {
        WriteModel("p.mod", kBase, {{"air", 1}});
        WriteData("p.des", ProblemElectrostatics, kBase, labels);
        WriteProblem("p.pbm", {ProblemElectrostatics, kBase, "p.mod", "p.des"});
        return Open("p.pbm");
    }
};

TEST_F(SolveControl, TheStagesFollowTypeNonlinearityAndLinks)
{
    struct Case {
        int type;
        bool nonlinear;
        int links;
        std::vector<std::string> stages;
    };
    const Case cases[] = {
        {ProblemElectrostatics, false, 0, {kStageSolveScalar, kStageCalcScalarDerivatives}},
        {ProblemMagnetostatics, true, 0, {kStageSolveNonlinear, kStageCalcScalarDerivatives}},
        {ProblemHeatTransfer, true, 1, {kStageImportScalarSources, kStageSolveNonlinear, kStageCalcScalarDerivatives}},
        {ProblemCurrentFlow, false, 2, {kStageImportScalarSources, kStageSolveScalar, kStageCalcScalarDerivatives}},
        {ProblemStress, false, 0, {kStageSolveStress, kStageCalcStressDerivatives}},
        {ProblemStress, true, 3, {kStageImportStressLoads, kStageSolveStress, kStageCalcStressDerivatives}},
        {ProblemHarmonic, false, 0, {kStageSolveHarmonic, kStageCalcHarmonicDerivatives}},
        {ProblemHarmonic, true, 1, {kStageSolveHarmonic, kStageCalcHarmonicDerivatives}},
        {ProblemHeatDynamics, false, 0, {}},
        {9, false, 0, {}},
    };
    for (const Case& c : cases) {
        CProblemDoc problem;
        problem.m_nType = c.type;
        problem.m_nFlags = c.nonlinear ? FlagNonlinear : 0;
        problem.m_nLinks = c.links;
        EXPECT_EQ(StageNamesFor(problem), c.stages) << "type " << c.type;
    }

    // The registry runs them in table order whatever order the solvers registered them in.
    std::vector<std::string> ran;
    for (auto it = kAllStages.rbegin(); it != kAllStages.rend(); ++it) {
        const std::string name = *it;
        SetSolverStage(name, [&ran, name](CProblemDoc&, fw::Progress&) {
            ran.push_back(name);
            return 0;
        });
    }
    EXPECT_FALSE(SetSolverStage("SolveEverything", [](CProblemDoc&, fw::Progress&) { return 0; }));
    CProblemDoc problem;
    problem.m_nType = ProblemHeatTransfer;
    problem.m_nLinks = 1;
    fw::ScriptedProgress progress;
    EXPECT_EQ(SolverStages().Run(problem.m_nType, problem, progress), 0);
    EXPECT_EQ(ran, (std::vector<std::string>{kStageImportScalarSources, kStageSolveScalar,
                                             kStageCalcScalarDerivatives}));
}

// Only a solution-dependent item of a label the model uses makes a problem
// nonlinear: a block label for magnetostatics, a block or edge label for heat
// transfer; the data document is looked at before the library.
TEST_F(SolveControl, NonlinearityComesFromTheLabelsTheModelUses)
{
    struct Case {
        const char* what;
        int type;
        std::vector<ModelLabel> model;  // usage: 1 block, 2 edge, 4 vertex
        std::vector<DataLabel> data, library;
        bool nonlinear;
    };
    const Case cases[] = {
        {"heat: radiation on an edge", ProblemHeatTransfer, {{"rad", 2}}, {{LabelEdge, "rad", true}}, {}, true},
        {"magnetics: the same edge item", ProblemMagnetostatics, {{"rad", 2}}, {{LabelEdge, "rad", true}}, {}, false},
        {"magnetics: a curve on a used block", ProblemMagnetostatics, {{"iron", 1}}, {{LabelBlock, "iron", true}}, {}, true},
        {"magnetics: a curve on an unused block", ProblemMagnetostatics, {{"iron", 4}}, {{LabelBlock, "iron", true}}, {},
         false},
        {"magnetics: the curve is in the library", ProblemMagnetostatics, {{"iron", 1}}, {}, {{LabelBlock, "iron", true}},
         true},
        {"magnetics: the data's label hides the library's", ProblemMagnetostatics, {{"iron", 1}},
         {{LabelBlock, "iron", false}}, {{LabelBlock, "iron", true}}, false},
        {"electrostatics never", ProblemElectrostatics, {{"iron", 1}}, {{LabelBlock, "iron", true}}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* ext = DataFileExtension(c.type);
        WriteModel("n.mod", kBase, c.model);
        WriteData(std::string("n") + ext, c.type, kBase, c.data);
        WriteData(std::string("lib") + ext, c.type, kBase, c.library);
        WriteProblem("n.pbm", {c.type, kBase, "n.mod", std::string("n") + ext, std::string("lib") + ext});
        CProblemDoc* problem = Open("n.pbm");
        ASSERT_NE(problem, nullptr);
        problem->UpdateProblemFlags();
        EXPECT_EQ((problem->m_nFlags & FlagNonlinear) != 0, c.nonlinear);
        problem->OnCloseDocument();
    }
}

TEST_F(SolveControl, ASolveRunsTheStagesOnASnapshotAndIsCurrentAfterwards)
{
    std::uint32_t start = 0;
    FakeStages stages([&start](const std::string& name, CProblemDoc& problem, fw::Progress&) {
        // The stages read the snapshot, not the documents.
        const CDataSnapshot* data = problem.GetDataSnapshot(1);
        if (!data || !data->FindLabel(LabelBlock, "air"))
            return -1;
        EXPECT_EQ(problem.GetDataSnapshot(2), nullptr);
        EXPECT_NE(problem.m_bSolving, 0) << name;
        start = problem.SolveInput()->m_tStart;
        return 0;
    });
    CProblemDoc* problem = Electrostatic();
    ASSERT_NE(problem, nullptr);
    const std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr));
    EXPECT_TRUE(problem->Solve(false));
    EXPECT_EQ(stages.Calls(), (std::vector<std::string>{"p.pbm:SolveScalar", "p.pbm:CalcScalarDerivatives"}));
    EXPECT_GE(start, before);
    EXPECT_EQ(problem->m_bSolving, 0);
    // The snapshot went with the solve: the problem keeps no old data, and
    // the stage conditions read the problem's own settings again.
    EXPECT_EQ(problem->SolveInput(), nullptr);
    EXPECT_EQ(problem->GetDataSnapshot(1), nullptr);
    problem->m_nType = ProblemStress;
    EXPECT_EQ(StageNamesFor(*problem), (std::vector<std::string>{kStageSolveStress, kStageCalcStressDerivatives}));
    problem->m_nType = ProblemElectrostatics;
    std::string text;
    EXPECT_EQ(problem->CheckResults(&text), 0) << text;
    EXPECT_TRUE(ui.Messages().empty());

    // Current results are solved again all the same.
    EXPECT_TRUE(problem->Solve(false));
    EXPECT_EQ(stages.Calls().size(), 4u);
}

TEST_F(SolveControl, AMissingModelStopsTheSolveBeforeAnyQuestion)
{
    FakeStages stages;
    CProblemDoc* problem = Electrostatic();
    ASSERT_NE(problem, nullptr);
    problem->GetDataDoc(1)->SetModifiedFlag(1);  // would be asked about
    fs::remove(dir / "p.mod");
    EXPECT_FALSE(problem->Solve(false));
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"The model file is missed or corrupted"});
    EXPECT_TRUE(stages.Calls().empty());
}

// Cancel at the save question stops the solve; No solves what the file
// holds and keeps the edit in the document; Yes saves it first.
TEST_F(SolveControl, TheSaveQuestionDecidesWhatTheSolveReads)
{
    std::vector<bool> sawEdit;
    FakeStages stages([&](const std::string& name, CProblemDoc& problem, fw::Progress&) {
        if (name == kStageSolveScalar)
            sawEdit.push_back(problem.GetDataSnapshot(1)->FindLabel(LabelBlock, "edited") != nullptr);
        return 0;
    });
    CProblemDoc* problem = Electrostatic();
    ASSERT_NE(problem, nullptr);
    CDataDoc* data = problem->GetDataDoc(1);
    ASSERT_NE(data, nullptr);
    data->GetLabelList(LabelBlock).AddLabel("edited");
    data->SetModifiedFlag(1);

    ui.PushAnswer(fw::AnswerCancel);
    EXPECT_FALSE(problem->Solve(false));
    EXPECT_TRUE(stages.Calls().empty());
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].flags & 0xF, static_cast<unsigned>(fw::MbYesNoCancel));

    ui.PushAnswer(fw::AnswerNo);
    EXPECT_TRUE(problem->Solve(false));
    EXPECT_TRUE(data->IsModified()) << "No keeps the edit, unsaved";
    ui.PushAnswer(fw::AnswerYes);
    EXPECT_TRUE(problem->Solve(false));
    EXPECT_FALSE(data->IsModified());
    EXPECT_EQ(sawEdit, (std::vector<bool>{false, true}));
}

// A problem whose settings changed is asked about like the files the solve
// reads.  Results of solution settings that never reach the file go when the
// problem closes without them (File > Exit, No), so the file's own settings
// are never shown as solved by them; saved settings, and a change of the
// display alone, keep their results.
TEST_F(SolveControl, ResultsOfSettingsClosedUnsavedAreRemoved)
{
    FakeStages stages;
    StandInResults results;
    struct Restore {
        ~Restore() { CProblemDoc::SetProblemPropertiesSheet({}); }
    } restore;
    const auto axisymmetric = [](CProblemDoc& copy) { copy.m_nClass = ClassAxisymmetric; };
    const auto centimetres = [](CProblemDoc& copy) { copy.m_nUnit = UnitCentimetres; };
    struct Case {
        const char* what;
        std::function<void(CProblemDoc&)> edit;  // in Problem Properties
        std::vector<int> answers;  // "Save changes to p.pbm?" at the solve, then at the exit
        bool solved;
        bool current;  // after opening the problem again
    };
    const std::vector<Case> cases = {
        {"class, not saved", axisymmetric, {fw::AnswerNo, fw::AnswerNo}, true, false},
        {"class, saved for the solve", axisymmetric, {fw::AnswerYes}, true, true},
        {"class, saved at the exit", axisymmetric, {fw::AnswerNo, fw::AnswerYes}, true, true},
        {"class, the solve cancelled", axisymmetric, {fw::AnswerCancel, fw::AnswerNo}, false, true},
        {"unit only, not saved", centimetres, {fw::AnswerNo, fw::AnswerNo}, true, true},
    };
    const std::string question = "Save changes to " + (dir / "p.pbm") + "?";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Solved and current as the file stands.
        CProblemDoc* problem = Electrostatic();
        ASSERT_NE(problem, nullptr);
        ASSERT_TRUE(problem->Solve(false));
        ASSERT_EQ(problem->CheckResults(nullptr), 0);

        CProblemDoc::SetProblemPropertiesSheet([&](CProblemDoc& copy) {
            c.edit(copy);
            return true;
        });
        problem->OnProblemProperties();
        ASSERT_TRUE(problem->IsModified());
        ui.Clear();
        ui.PushAnswers(c.answers);
        const std::size_t calls = stages.Calls().size();
        EXPECT_EQ(problem->Solve(false), c.solved);
        EXPECT_EQ(stages.Calls().size() > calls, c.solved);
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{question}) << "the solve asks about the problem";
        m_app->OnAppExit();
        EXPECT_TRUE(GetOpenProblems().empty());
        EXPECT_EQ(ui.Texts(), std::vector<std::string>(c.answers.size(), question));
        EXPECT_EQ(ui.Unscripted(), 0);

        problem = Open("p.pbm");
        ASSERT_NE(problem, nullptr);
        std::string text;
        EXPECT_EQ(problem->CheckResults(&text), c.current ? 0 : -1) << text;
        ui.Clear();
        ui.PushAnswer(fw::AnswerCancel);  // not solved again
        results.opened.clear();
        problem->OnAnalyzeResults();
        EXPECT_EQ(results.opened.size(), c.current ? 1u : 0u);
        EXPECT_EQ(ui.Texts().size(), c.current ? 0u : 1u);
        problem->CloseResultsDocument();
        problem->OnCloseDocument();
    }
}

// Save As leaves the old file with its old settings: results solved under
// the old name from unsaved settings go at the close all the same, unless a
// solve of that file has written them again since.
TEST_F(SolveControl, ResultsUnderTheNameBeforeSaveAsFollowTheSameRule)
{
    FakeStages stages;
    for (const bool solvedAgain : {false, true}) {
        SCOPED_TRACE(solvedAgain ? "solved again" : "left as they were");
        CProblemDoc* problem = Electrostatic();
        ASSERT_NE(problem, nullptr);
        problem->m_nClass = ClassAxisymmetric;
        problem->SetModifiedFlag(2);
        ui.PushAnswer(fw::AnswerNo);
        ASSERT_TRUE(problem->Solve(false));
        ASSERT_TRUE(problem->DoSave(dir / "q.pbm"));
        if (solvedAgain)
            WriteResults("p.pbm", kBase + 5);  // what a solve of p.pbm (opened again) writes
        m_app->OnAppExit();
        EXPECT_TRUE(GetOpenProblems().empty());
        EXPECT_EQ(fs::exists(dir / "p.res"), solvedAgain);
        EXPECT_EQ(ui.Unscripted(), 0);
    }
}

// A data file is read as a file of one problem type.  A problem given
// another type in Problem Properties lets go of its data and library data
// documents and reads their files again as files of the new type: a file of
// the old type is refused, as when such a problem is opened, and nothing is
// solved from it; a file of the new type solves.
TEST_F(SolveControl, AProblemGivenAnotherTypeSolvesOnlyWithDataOfThatType)
{
    FakeStages stages;
    struct Restore {
        ~Restore() { CProblemDoc::SetProblemPropertiesSheet({}); }
    } restore;
    const std::string refused = "Cannot read " + (dir / "t.des") + ": it is damaged or not a file of this kind.";
    const std::string refusedLibrary =
        "Cannot read " + (dir / "lib.des") + ": it is damaged or not a file of this kind.";
    const std::string saveData = "Save changes to " + (dir / "t.des") + "?";
    const std::string saveProblem = "Save changes to " + (dir / "t.pbm") + "?";
    struct Case {
        int type;
        const char* ownData;  // a data file of that type
    } const cases[] = {{ProblemHeatTransfer, "t.dht"}, {ProblemStress, "t.dsa"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownData);
        WriteModel("t.mod", kBase, {{"air", 1}});
        WriteData("t.des", ProblemElectrostatics, kBase, {{LabelBlock, "air"}});
        WriteData("lib.des", ProblemElectrostatics, kBase, {{LabelBlock, "iron"}});
        WriteProblem("t.pbm", {ProblemElectrostatics, kBase, "t.mod", "t.des", "lib.des"});
        CProblemDoc* problem = Open("t.pbm");
        ASSERT_NE(problem, nullptr);
        CDataDoc* old = problem->GetDataDoc(1);
        ASSERT_NE(old, nullptr);
        old->NewLabel(LabelBlock);  // an edit not yet saved
        CProblemDoc::SetProblemPropertiesSheet([&](CProblemDoc& copy) {
            copy.m_nType = c.type;
            return true;
        });

        // Cancel at the data document's question: the type stays with the
        // documents of that type, and the edit stays.
        ui.Clear();
        ui.PushAnswer(fw::AnswerCancel);
        problem->OnProblemProperties();
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{saveData});
        EXPECT_EQ(problem->m_nType, ProblemElectrostatics);
        EXPECT_EQ(problem->GetDataDoc(1), old);
        ASSERT_NE(problem->GetDataDoc(2), nullptr);
        EXPECT_EQ(problem->GetDataDoc(2)->GetProblemType(), ProblemElectrostatics);
        EXPECT_TRUE(old->IsModified());
        EXPECT_FALSE(problem->IsModified());

        // No: the type is taken, and both files are refused as files of it.
        ui.Clear();
        ui.PushAnswer(fw::AnswerNo);
        problem->OnProblemProperties();
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{saveData, refused, refusedLibrary}));
        EXPECT_EQ(problem->m_nType, c.type);
        EXPECT_EQ(problem->m_szDataPath, dir / "t.des");
        EXPECT_EQ(problem->m_pDataDoc, nullptr);
        EXPECT_EQ(problem->m_pLibraryDoc, nullptr);
        EXPECT_TRUE(DataTemplateOf(ProblemElectrostatics)->GetDocuments().empty()) << "nothing holds them now";
        for (int type : {0, 1, 2, 4, 5, 6})
            for (fw::Document* doc : DataTemplateOf(type)->GetDocuments())
                ADD_FAILURE() << doc->GetPathName() << " open as type " << type;

        // The solve stops at its check and writes nothing.
        const std::size_t calls = stages.Calls().size();
        ui.Clear();
        EXPECT_FALSE(problem->Solve(false));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{"The data file is missed or corrupted"});
        EXPECT_EQ(stages.Calls().size(), calls);
        EXPECT_FALSE(fs::exists(dir / "t.res"));

        // A data file of the new type, and no library: it solves from that file.
        WriteData(c.ownData, c.type, kBase, {{LabelBlock, "air"}});
        CProblemDoc::SetProblemPropertiesSheet([&](CProblemDoc& copy) {
            copy.m_szDataPath = dir / c.ownData;
            copy.m_szLibraryPath.clear();
            return true;
        });
        ui.Clear();
        problem->OnProblemProperties();
        EXPECT_TRUE(ui.Texts().empty());
        ASSERT_NE(problem->GetDataDoc(1), nullptr);
        EXPECT_EQ(problem->GetDataDoc(1)->GetProblemType(), c.type);
        ui.PushAnswer(fw::AnswerNo);
        EXPECT_TRUE(problem->Solve(false));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{saveProblem});
        EXPECT_GT(stages.Calls().size(), calls);
        EXPECT_TRUE(fs::exists(dir / "t.res"));

        problem->SetModifiedFlag(0);
        problem->OnCloseDocument();
        EXPECT_TRUE(GetOpenProblems().empty());
        EXPECT_EQ(ui.Unscripted(), 0);
        fs::remove(dir / "t.res");
    }
}

// The solve's own nonlinearity follows what it reads: a curve added but not
// saved does not make the solve nonlinear.
TEST_F(SolveControl, ADeclinedSaveKeepsTheSolveLinear)
{
    FakeStages stages;
    WriteModel("m.mod", kBase, {{"iron", 1}});
    WriteData("m.dms", ProblemMagnetostatics, kBase, {{LabelBlock, "iron"}});
    WriteProblem("m.pbm", {ProblemMagnetostatics, kBase, "m.mod", "m.dms"});
    CProblemDoc* problem = Open("m.pbm");
    ASSERT_NE(problem, nullptr);
    CDataDoc* data = problem->GetDataDoc(1);
    CLabelItem* iron = data->GetLabelList(LabelBlock).FindLabel("iron");
    AppendFloatItem(*iron, static_cast<std::uint16_t>(kCodeDependsOnSolution | 98), {1.0f});
    data->SetModifiedFlag(1);
    ui.PushAnswer(fw::AnswerNo);
    EXPECT_TRUE(problem->Solve(false));
    EXPECT_NE(problem->m_nFlags & FlagNonlinear, 0) << "the problem's flag follows the document";
    EXPECT_EQ(stages.Calls(), (std::vector<std::string>{"m.pbm:SolveScalar", "m.pbm:CalcScalarDerivatives"}));
}

// Cancel in the progress window: No goes on, Yes stops the stage; the solve
// then leaves no results and no notice, and runs no further stage.
TEST_F(SolveControl, CancelInTheProgressWindowAsksAndYesStopsTheSolve)
{
    int polls = 0;
    FakeStages stages([&](const std::string& name, CProblemDoc&, fw::Progress& progress) {
        if (name != kStageSolveScalar)
            return 0;
        CSolveProgressDlg dlg(progress);
        for (polls = 1; polls <= 10; ++polls) {
            if (polls == 2 || polls == 4)
                dlg.OnCancel();  // the user presses Cancel
            if (dlg.CancelConfirmed())
                return -1;
        }
        return 0;
    });
    CProblemDoc* problem = Electrostatic();
    ASSERT_NE(problem, nullptr);
    RecordingView view;
    problem->AddView(&view);
    ui.PushAnswers({fw::AnswerNo, fw::AnswerYes});
    EXPECT_FALSE(problem->Solve(false));
    EXPECT_EQ(polls, 4);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>(2, "Do you really want to abort the solving procedure?")));
    EXPECT_EQ(stages.Calls(), std::vector<std::string>{"p.pbm:SolveScalar"});
    EXPECT_FALSE(fs::exists(dir / "p.res")) << "a stopped solve leaves no results";
    EXPECT_EQ(RunPostedNotices(), 0);
    problem->RemoveView(&view);
}

// Closing a problem while it solves: Yes to the abort question stops the
// solve, the close waits for it without a deadlock, and no notice follows.
TEST_F(SolveControl, ClosingAProblemWhileItSolvesStopsTheSolve)
{
    std::atomic<bool> inStage{false};
    FakeStages stages([&](const std::string&, CProblemDoc& problem, fw::Progress& progress) {
        // A stage that asks the interface something (forwarded from the worker).
        fw::ShowMessage("working", fw::MbOk);
        inStage = true;
        for (int i = 0; i < 4000 && problem.m_bSolving != 0; ++i) {
            progress.SetProgress(i % 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return problem.m_bSolving != 0 ? 0 : -1;
    });
    CProblemDoc* problem = Electrostatic();
    ASSERT_NE(problem, nullptr);
    RecordingView view;
    problem->AddView(&view);

    ui.PushAnswers({fw::AnswerOk, fw::AnswerYes});  // "working", then the abort question
    ASSERT_TRUE(problem->Solve(true));
    EXPECT_FALSE(problem->Solve(true)) << "a second solve is refused";
    EXPECT_FALSE(problem->QueryCommand(ID_SOLVE_PROBLEM).enabled);
    EXPECT_FALSE(problem->QueryCommand(ID_ANALYZE_RESULTS).enabled);
    EXPECT_TRUE(problem->IsModified());
    while (!inStage)
        std::this_thread::yield();

    EXPECT_TRUE(problem->SaveModified());
    EXPECT_EQ(problem->m_bSolving, 0);
    EXPECT_TRUE(WaitForSolveEnd(*problem));
    EXPECT_EQ(RunPostedNotices(), 0) << "no solved notice after an abort";
    EXPECT_FALSE(fs::exists(dir / "p.res"));
    EXPECT_EQ(stages.Calls(), std::vector<std::string>{"p.pbm:SolveScalar"});
    EXPECT_EQ(ui.Unscripted(), 0);
    problem->RemoveView(&view);  // the last window goes: the problem closes
}

// The scripted backend that lets the interface work while one question is
// open, as a real message box runs the event loop: `whileAsking` runs when a
// question with that text comes, before its scripted answer is given.
class QuestionLoopUi : public fw::ScriptedUi {
public:
    int MessageBox(const std::string& text, unsigned flags) override
    {
        if (whileAsking && text == askingText) {
            std::function<void()> run = std::exchange(whileAsking, {});
            run();
        }
        return fw::ScriptedUi::MessageBox(text, flags);
    }
    std::string askingText;
    std::function<void()> whileAsking;
};

// A solve that ends while its problem is being closed (at the abort
// question, or a notice already on its way when the save question comes)
// offers no results when the problem closes, and offers them once when the
// close is refused: by the problem's own question, or at the program's exit
// by another document's.
TEST_F(SolveControl, ASolveEndingWhileItsProblemClosesOffersResultsOnlyIfItStays)
{
    const std::string abort = "Do you really want to abort the solving procedure?";
    const std::string save = "Save changes to " + std::string(dir / "p.pbm") + "?";
    const std::string solved = "p.pbm has been solved. Do you want to see the results?";
    struct Case {
        const char* name;
        bool solvingAtClose;  // else the solve ended before, its notice not yet handled
        bool atExit;          // the program's exit, where another problem is asked next
        int answer;           // to the question the close asks first
        bool closes;
    } const cases[] = {
        {"abort question, Yes", true, false, fw::AnswerYes, true},
        {"abort question, No", true, false, fw::AnswerNo, false},
        {"save question, No", false, false, fw::AnswerNo, true},
        {"save question, Cancel", false, false, fw::AnswerCancel, false},
        {"exit, Cancel for another problem", false, true, fw::AnswerNo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> inStage{false}, release{false};
        FakeStages stages([&](const std::string& name, CProblemDoc& problem, fw::Progress&) {
            if (name != kStageSolveScalar)
                return 0;
            inStage = true;
            while (!release && problem.m_bSolving != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return problem.m_bSolving != 0 ? 0 : -1;
        });
        CProblemDoc* problem = Electrostatic();
        ASSERT_NE(problem, nullptr);
        RecordingView view;
        problem->AddView(&view);
        CProblemDoc* other = nullptr;
        if (c.atExit) {
            WriteProblem("q.pbm", {ProblemElectrostatics, kBase, "p.mod", ""});
            other = Open("q.pbm");
            ASSERT_NE(other, nullptr);
            other->SetModifiedFlag(1);
        }
        ASSERT_TRUE(problem->Solve(true));
        while (!inStage)
            std::this_thread::yield();
        if (!c.solvingAtClose) {
            release = true;
            ASSERT_TRUE(WaitForSolveEnd(*problem));
            problem->SetModifiedFlag(1);
        }

        auto owned = std::make_unique<QuestionLoopUi>();
        QuestionLoopUi& loop = *owned;
        std::unique_ptr<fw::Ui> scripted = fw::SetUi(std::move(owned));
        loop.askingText = c.solvingAtClose ? abort : save;
        int handled = -1;
        loop.whileAsking = [&] {
            release = true;
            EXPECT_TRUE(WaitForSolveEnd(*problem));
            handled = RunPostedNotices();
        };
        if (c.atExit) {
            loop.PushAnswers({c.answer, fw::AnswerCancel});
            EXPECT_FALSE(m_app->SaveAllModified());
        } else {
            loop.PushAnswers({c.answer});
            EXPECT_EQ(problem->SaveModified(), c.closes);
        }
        EXPECT_GE(handled, 0) << "the question came";
        const std::size_t asked = loop.Texts().size();
        loop.PushAnswer(fw::AnswerCancel);  // to the solved question, if it comes
        EXPECT_EQ(RunPostedNotices(), c.closes ? 0 : 1);
        const std::vector<std::string> texts = loop.Texts();
        const std::vector<std::string> after(texts.begin() + static_cast<std::ptrdiff_t>(asked), texts.end());
        EXPECT_EQ(after, c.closes ? std::vector<std::string>{} : std::vector<std::string>{solved});
        for (std::size_t i = 0; i < asked; ++i)
            EXPECT_EQ(texts[i].find("has been solved"), std::string::npos) << "not while closing";
        EXPECT_EQ(RunPostedNotices(), 0) << "offered once";
        if (c.solvingAtClose && c.answer == fw::AnswerYes) {
            EXPECT_EQ(loop.Texts(), (std::vector<std::string>{abort}));
        }
        problem->SetModifiedFlag(0);
        problem->RemoveView(&view);  // the last window goes: the problem closes
        if (other) {
            other->SetModifiedFlag(0);
            other->OnCloseDocument();
        }
        EXPECT_TRUE(GetOpenProblems().empty());
        fw::SetUi(std::move(scripted));
    }
}

// Closing without questions (the program ending) still stops the solve and
// waits for it: the solving thread works on the problem until it lets go.
TEST_F(SolveControl, AProblemClosedWithoutQuestionsWaitsForItsSolve)
{
    std::atomic<bool> inStage{false};
    FakeStages stages([&](const std::string&, CProblemDoc& problem, fw::Progress&) {
        inStage = true;
        for (int i = 0; i < 4000 && problem.m_bSolving != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(problem.SolveInput()->m_szTitle.empty()) << "the problem is still there";
        return problem.m_bSolving != 0 ? 0 : -1;
    });
    CProblemDoc* problem = Electrostatic();
    ASSERT_NE(problem, nullptr);
    ASSERT_TRUE(problem->Solve(true));
    while (!inStage)
        std::this_thread::yield();
    problem->OnCloseDocument();
    EXPECT_EQ(RunPostedNotices(), 0);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(SolveControl, ASolvedProblemOffersItsResultsThroughItsView)
{
    FakeStages stages;
    StandInResults results;
    CProblemDoc* problem = Electrostatic();
    ASSERT_NE(problem, nullptr);
    RecordingView view;
    problem->AddView(&view);

    ASSERT_TRUE(problem->Solve(true));
    ASSERT_TRUE(WaitForSolveEnd(*problem));
    ui.PushAnswer(fw::AnswerOk);
    EXPECT_EQ(RunPostedNotices(), 1);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"p.pbm has been solved. Do you want to see the results?"});
    EXPECT_EQ(results.opened, std::vector<CProblemDoc*>{problem});
    ASSERT_NE(problem->m_pResultsDoc, nullptr);

    // View Results again brings the open results forward; a new solve closes them.
    problem->OnAnalyzeResults();
    EXPECT_EQ(results.opened.size(), 1u);
    EXPECT_TRUE(problem->Solve(false));
    EXPECT_EQ(problem->m_pResultsDoc, nullptr);
    ui.PushAnswer(fw::AnswerCancel);
    EXPECT_EQ(RunPostedNotices(), 1);
    EXPECT_EQ(results.opened.size(), 1u) << "Cancel shows nothing";

    // Quiet (batch work): no notice.
    {
        fw::QuietScope quiet;
        EXPECT_TRUE(problem->Solve(false));
    }
    EXPECT_EQ(RunPostedNotices(), 0);

    // A notice for a problem that is gone does nothing.
    ASSERT_TRUE(problem->Solve(false));
    problem->RemoveView(&view);  // the last window goes: the problem closes
    ui.Clear();
    EXPECT_EQ(RunPostedNotices(), 1);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(SolveControl, ViewResultsOffersToSolveOutOfDateResults)
{
    FakeStages stages;
    CProblemDoc* problem = Electrostatic();
    ASSERT_NE(problem, nullptr);
    ui.PushAnswer(fw::AnswerCancel);
    problem->OnAnalyzeResults();
    EXPECT_EQ(ui.Texts(),
              std::vector<std::string>{"The problem has not been solved yet. Do you want to solve the problem?"});
    EXPECT_TRUE(stages.Calls().empty());
    ui.PushAnswer(fw::AnswerOk);
    problem->OnAnalyzeResults();
    ASSERT_TRUE(WaitForSolveEnd(*problem));
    EXPECT_EQ(stages.Calls().size(), 2u);
}

// A data or library data edit that the user kept out of the solve (No at
// its save question) is not in the results, while a results window would
// take the block properties from the open document: OK at the solved
// question then offers to solve again and opens nothing.  An edit saved at
// the question, or before the solve, is in the results, which open.
TEST_F(SolveControl, ResultsOpenOnlyOverTheDataTheSolveRead)
{
    FakeStages stages;
    StandInResults results;
    enum class Save { AtTheQuestionNo, AtTheQuestionYes, BeforeTheSolve };
    struct Case {
        const char* what;
        int index;  // 1 data, 2 library data
        Save save;
        bool current;
    };
    const Case cases[] = {
        {"data, No", 1, Save::AtTheQuestionNo, false},
        {"data, Yes", 1, Save::AtTheQuestionYes, true},
        {"data saved before the solve", 1, Save::BeforeTheSolve, true},
        {"library, No", 2, Save::AtTheQuestionNo, false},
        {"library, Yes", 2, Save::AtTheQuestionYes, true},
        {"library saved before the solve", 2, Save::BeforeTheSolve, true},
    };
    const std::string solved = "p.pbm has been solved. Do you want to see the results?";
    const std::string dataChanged = "The problem data have changed. Do you want to solve the problem?";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteModel("p.mod", kBase, {{"air", 1}, {"iron", 1}});
        WriteData("p.des", ProblemElectrostatics, kBase, {{LabelBlock, "air"}});
        WriteData("lib.des", ProblemElectrostatics, kBase, {{LabelBlock, "iron"}});
        WriteProblem("p.pbm", {ProblemElectrostatics, kBase, "p.mod", "p.des", "lib.des"});
        fs::remove(dir / "p.res");
        CProblemDoc* problem = Open("p.pbm");
        ASSERT_NE(problem, nullptr);
        RecordingView view;
        problem->AddView(&view);
        CDataDoc* edited = problem->GetDataDoc(c.index);
        ASSERT_NE(edited, nullptr);
        edited->NewLabel(LabelBlock);
        const std::string saveQuestion = "Save changes to " + edited->GetPathName() + "?";

        ui.Clear();
        results.opened.clear();
        std::vector<std::string> texts;
        if (c.save == Save::BeforeTheSolve) {
            ASSERT_TRUE(edited->DoFileSave());
        } else {
            ui.PushAnswer(c.save == Save::AtTheQuestionYes ? fw::AnswerYes : fw::AnswerNo);
            texts.push_back(saveQuestion);
        }
        ASSERT_TRUE(problem->Solve(true));
        ASSERT_TRUE(WaitForSolveEnd(*problem));
        EXPECT_EQ(edited->IsModified(), c.save == Save::AtTheQuestionNo);
        ui.PushAnswer(fw::AnswerOk);  // see the results
        texts.push_back(solved);
        if (!c.current) {
            ui.PushAnswer(fw::AnswerCancel);  // do not solve again
            texts.push_back(dataChanged);
        }
        EXPECT_EQ(RunPostedNotices(), 1);
        EXPECT_EQ(ui.Texts(), texts);
        EXPECT_EQ(results.opened.size(), c.current ? 1u : 0u);
        EXPECT_EQ(problem->m_pResultsDoc != nullptr, c.current);
        std::string text;
        EXPECT_EQ(problem->CheckResults(&text), c.current ? 0 : -1);
        EXPECT_EQ(text, c.current ? "" : "The problem data have changed");

        problem->CloseResultsDocument();
        edited->SetModifiedFlag(0);
        problem->RemoveView(&view);  // the last view: the problem closes
        EXPECT_TRUE(GetOpenProblems().empty());
        EXPECT_EQ(ui.Unscripted(), 0);
    }
}

// A file replaced outside the program (another instance, a script) while its
// document is open and unchanged: the results check calls the results out of
// date, naming the file, and Solve asks whether to reload it - for the
// problem, its model and its data.  Yes solves what the files now hold; No
// keeps the document, counted as modified, so its save question comes, and
// an unsaved model or data document leaves the results out of date; Cancel
// solves and writes nothing.  The outside file's stamp is older than the
// results: only its content tells.
TEST_F(SolveControl, AFileChangedOutsideIsReloadedKeptOrLeftBeforeTheSolve)
{
    fw::DocTemplate* modelDocs = m_app->AddDocTemplate(std::make_unique<fw::DocTemplate>(
        130, "CModelDoc", "", "", [] { return std::make_unique<CModelDoc>(); }, "\nModel\nModel\n\n.mod\n\n"));
    m_app->SetTemplateAt(kModelTemplateSlot, modelDocs);
    auto writeModel = [&](int vertices) {
        CModelDoc written;
        written.SetAutoDelete(false);
        ASSERT_TRUE(written.OnNewDocument());
        for (int i = 0; i < vertices; ++i)
            written.AddVertex(0.25f * static_cast<float>(i + 1), 0.5f, 1e-6);
        ASSERT_TRUE(written.OnSaveDocument(dir / "p.mod"));
    };
    std::vector<std::string> solvedLabels;  // the block labels of each solve's data
    FakeStages stages([&](const std::string& name, CProblemDoc& problem, fw::Progress&) {
        if (name == kStageSolveScalar) {
            std::string labels;
            for (const char* label : {"air", "iron"})
                if (problem.GetDataSnapshot(1)->FindLabel(LabelBlock, label))
                    labels += label;
            solvedLabels.push_back(labels);
        }
        return 0;
    });

    enum Kind { ProblemFile, ModelFile, DataFile };
    const struct {
        Kind kind;
        const char* name;
    } kinds[] = {{ProblemFile, "p.pbm"}, {ModelFile, "p.mod"}, {DataFile, "p.des"}};
    for (const auto& k : kinds) {
        for (int answer : {fw::AnswerYes, fw::AnswerNo, fw::AnswerCancel}) {
            SCOPED_TRACE(std::string(k.name) + (answer == fw::AnswerYes ? " Yes" : answer == fw::AnswerNo ? " No" : " Cancel"));
            writeModel(0);
            WriteData("p.des", ProblemElectrostatics, kBase, {{LabelBlock, "air"}});
            WriteData("q.des", ProblemElectrostatics, kBase, {{LabelBlock, "iron"}});
            WriteProblem("p.pbm", {ProblemElectrostatics, kBase, "p.mod", "p.des"});
            CProblemDoc* problem = Open("p.pbm");
            ASSERT_NE(problem, nullptr);
            auto* model = dynamic_cast<CModelDoc*>(modelDocs->OpenDocumentFile(dir / "p.mod", false, false));
            ASSERT_NE(model, nullptr);
            ASSERT_EQ(problem->m_pModelDoc, model);
            ASSERT_TRUE(problem->Solve(false));
            std::string text;
            ASSERT_EQ(problem->CheckResults(&text), 0) << text;

            // Another instance writes the file; its stamp stays old.
            fw::Document* doc = k.kind == ProblemFile ? problem
                                : k.kind == ModelFile ? static_cast<fw::Document*>(model)
                                                      : problem->GetDataDoc(1);
            if (k.kind == ProblemFile)
                WriteProblem("p.pbm", {ProblemElectrostatics, kBase, "p.mod", "q.des"});
            else if (k.kind == ModelFile)
                writeModel(2);
            else
                WriteData("p.des", ProblemElectrostatics, kBase, {{LabelBlock, "iron"}});
            const std::string outside = fwtest::ReadBytes(dir / k.name);
            const std::string path = dir / k.name;
            EXPECT_EQ(problem->CheckResults(&text), -1);
            EXPECT_EQ(text, path + " has been changed outside the program");

            const std::string resultsBefore = fwtest::ReadBytes(dir / "p.res");
            const std::size_t callsBefore = stages.Calls().size();
            solvedLabels.clear();
            ui.Clear();
            ui.PushAnswer(answer);
            std::vector<std::string> texts = {path + " has been changed outside the program. Do you want to reload it?"};
            if (answer == fw::AnswerNo) {
                ui.PushAnswer(fw::AnswerNo);  // and do not save it now
                texts.push_back("Save changes to " + path + "?");
            }
            EXPECT_EQ(problem->Solve(false), answer != fw::AnswerCancel);
            EXPECT_EQ(ui.Texts(), texts);
            EXPECT_EQ(fwtest::ReadBytes(dir / k.name), outside) << "nothing replaced the outside file";
            EXPECT_EQ(doc->IsModified(), answer == fw::AnswerNo);
            EXPECT_EQ(doc->IsFileChanged(), answer == fw::AnswerCancel);

            if (answer == fw::AnswerCancel) {
                EXPECT_EQ(stages.Calls().size(), callsBefore);
                EXPECT_EQ(fwtest::ReadBytes(dir / "p.res"), resultsBefore);
                EXPECT_EQ(problem->CheckResults(&text), -1);
            } else if (answer == fw::AnswerYes) {
                // What the files on disk hold now was solved, and the
                // documents hold it too.
                EXPECT_EQ(solvedLabels, std::vector<std::string>{k.kind == ModelFile ? "air" : "iron"});
                EXPECT_EQ(model->m_nVertices, k.kind == ModelFile ? 2 : 0);
                EXPECT_EQ(problem->m_szDataPath, dir / (k.kind == ProblemFile ? "q.des" : "p.des"));
                EXPECT_EQ(problem->CheckResults(&text), 0) << text;
            } else {
                // The problem is solved as it stands in memory (its rule for
                // unsaved settings); a declined model or data document is
                // solved from its file, so the results are out of date.
                EXPECT_EQ(solvedLabels, std::vector<std::string>{k.kind == DataFile ? "iron" : "air"});
                EXPECT_EQ(model->m_nVertices, 0);
                EXPECT_EQ(problem->CheckResults(&text), k.kind == ProblemFile ? 0 : -1) << text;
                // Kept once, the file is not asked about again.
                ui.Clear();
                ui.PushAnswer(fw::AnswerNo);
                EXPECT_TRUE(problem->Solve(false));
                EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Save changes to " + path + "?"});
            }
            EXPECT_EQ(ui.Unscripted(), 0);
            ui.Clear();
            doc->SetModifiedFlag(0);
            m_app->CloseAllDocuments();
            ui.Clear();
        }
    }
}

// The program's own saves, and a file only touched, ask nothing at the
// solve; a data file damaged outside is reported when its reload is asked
// for, and the document and the results stay as they were.
TEST_F(SolveControl, OwnSavesAskNothingAndADamagedReloadChangesNothing)
{
    FakeStages stages;
    CProblemDoc* problem = Electrostatic();
    ASSERT_NE(problem, nullptr);
    CDataDoc* data = problem->GetDataDoc(1);
    ASSERT_NE(data, nullptr);
    data->GetLabelList(LabelBlock).AddLabel("edited");
    data->SetModifiedFlag(1);
    ASSERT_TRUE(data->DoFileSave());
    problem->m_nPrecision = kPrecisionLevelCount - 1;
    problem->SetModifiedFlag(2);
    ASSERT_TRUE(problem->DoFileSave());
    fs::last_write_time(dir / "p.des", fs::file_time_type::clock::now());
    EXPECT_TRUE(problem->Solve(false));
    EXPECT_TRUE(ui.Messages().empty());
    const std::size_t calls = stages.Calls().size();
    const std::string results = fwtest::ReadBytes(dir / "p.res");

    fwtest::WriteBytes(dir / "p.des", "not a data file");
    ui.PushAnswer(fw::AnswerYes);
    EXPECT_FALSE(problem->Solve(false));
    ASSERT_EQ(ui.Texts().size(), 2u);
    EXPECT_EQ(ui.Texts()[0], (dir / "p.des") + " has been changed outside the program. Do you want to reload it?");
    EXPECT_NE(ui.Texts()[1].find("Cannot read " + (dir / "p.des")), std::string::npos) << ui.Texts()[1];
    EXPECT_NE(data->GetLabelList(LabelBlock).FindLabel("edited"), nullptr);
    EXPECT_FALSE(data->IsModified());
    EXPECT_EQ(stages.Calls().size(), calls);
    EXPECT_EQ(fwtest::ReadBytes(dir / "p.res"), results);
}

TEST_F(SolveControl, ProblemsWithoutStagesOrWithoutSolvers)
{
    // Heat dynamics has no stage: solved at once, nothing to show.
    WriteModel("d.mod", kBase);
    WriteProblem("d.pbm", {ProblemHeatDynamics, kBase, "d.mod", ""});
    CProblemDoc* dynamics = Open("d.pbm");
    ASSERT_NE(dynamics, nullptr);
    EXPECT_TRUE(dynamics->Solve(false));

    // A type whose solver is not there is refused, not half solved.
    SetSolverStage(kStageCalcScalarDerivatives, [](CProblemDoc&, fw::Progress&) { return 0; });
    CProblemDoc* problem = Electrostatic();
    ASSERT_NE(problem, nullptr);
    EXPECT_FALSE(problem->Solve(false));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{
                              "p.pbm cannot be solved: the solver for electrostatics problems is not available."});

    // An untitled problem has no results file to write.
    ui.Clear();
    CProblemDoc untitled;
    EXPECT_FALSE(untitled.Solve(false));
    EXPECT_EQ(ui.Texts().size(), 1u);
}

// Registering the results file as being written can fail (out of memory):
// the solve runs nothing, leaves nothing behind and says why.
TEST_F(SolveControl, AFailureToRegisterTheResultsFileIsTheSolvesFailure)
{
    struct Case {
        const char* what;
        std::function<void()> fault;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"out of memory", [] { throw std::bad_alloc(); }, "Out of memory."},
        {"program error", [] { throw fw::TextError("The disk is gone."); }, "The disk is gone."},
        {"anything else", [] { throw 7; }, "p.pbm could not be solved."},
    };
    FakeStages stages;
    CProblemDoc* problem = Electrostatic();
    ASSERT_NE(problem, nullptr);
    for (const Case& c : cases) {
        ui.Clear();
        SetResultsScopeFault(c.fault);
        EXPECT_FALSE(problem->Solve(false)) << c.what;
        SetResultsScopeFault({});
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.text}) << c.what;
        EXPECT_TRUE(stages.Calls().empty()) << c.what;
        EXPECT_EQ(problem->m_bSolving, 0) << c.what;
        EXPECT_EQ(problem->SolveInput(), nullptr) << c.what;
        EXPECT_FALSE(IsResultsFileBeingWritten(ResultsPathOf(problem->GetPathName()))) << c.what;
    }
    // The next solve goes on as usual.
    ui.Clear();
    EXPECT_TRUE(problem->Solve(false));
    EXPECT_EQ(stages.Calls().size(), 2u);
}

// The batch road: every problem matching the patterns, in name order; the
// exit status is 0 only when every one was solved.
TEST_F(SolveControl, TheBatchRunSucceedsOnlyWhenEveryProblemIsSolved)
{
    FakeStages stages;
    WriteModel("m.mod", kBase);
    for (const char* name : {"c", "a", "b"}) {
        WriteData(std::string(name) + ".des", ProblemElectrostatics, kBase);
        WriteProblem(std::string(name) + ".pbm", {ProblemElectrostatics, kBase, "m.mod", std::string(name) + ".des"});
    }
    DropApplication();
    {
        CMainApp app;
        EXPECT_FALSE(app.InitInstance({"-SOLVE", dir / "*.pbm"}));
        EXPECT_EQ(app.BatchExitCode(), 0);
    }
    EXPECT_EQ(stages.Calls(), (std::vector<std::string>{"a.pbm:SolveScalar", "a.pbm:CalcScalarDerivatives",
                                                        "b.pbm:SolveScalar", "b.pbm:CalcScalarDerivatives",
                                                        "c.pbm:SolveScalar", "c.pbm:CalcScalarDerivatives"}));
    RunPostedNotices();
    for (const std::string& text : ui.Texts())
        EXPECT_EQ(text.find("has been solved"), std::string::npos) << "a batch run offers no results";

    // b's data file is damaged: a and c are solved, the run fails.
    WriteFileBytes(dir / "b.des", {'E', 'D', ' ', '3'});
    fs::remove(dir / "a.res");
    {
        CMainApp app;
        EXPECT_FALSE(app.InitInstance({"-solve", dir / "*.pbm"}));
        EXPECT_EQ(app.BatchExitCode(), 1);
    }
    EXPECT_TRUE(fs::exists(dir / "a.res"));
    EXPECT_EQ(stages.Calls().size(), 10u);
    const std::vector<std::string> texts = ui.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "The data file is missed or corrupted"), texts.end());
}

}  // namespace
