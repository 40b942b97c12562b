// The results and link checks over real files with chosen time stamps: what
// makes results current, out of date, unusable, or a link wrong.
#include <functional>

#include "ProblemWorld.h"
#include "shell/ProblemFiles.h"
#include "shell/ResultsCheck.h"

using namespace world;

namespace {

class ResultsCheck : public ProblemWorld {
protected:
    // Opens `name`, checks it, closes it again (so the next case reads its
    // data files afresh).
    std::pair<int, std::string> Check(const std::string& name)
    {
        CProblemDoc* problem = Open(name);
        EXPECT_NE(problem, nullptr) << name;
        if (!problem)
            return {99, ""};
        std::string text = "stale text";
        const int answer = problem->CheckResults(&text);
        EXPECT_EQ(problem->CheckResults(nullptr), answer) << "the answer does not depend on the text";
        problem->OnCloseDocument();
        return {answer, text};
    }
};

// Every test of one problem, each case a fresh set of files.  The problem is
// stamped kBase, its model kBase + 10, its data kBase + 20; results at
// kBase + 20 are current (equal seconds count as current).
TEST_F(ResultsCheck, TheChecksOfOneProblem)
{
    const std::uint32_t t = kBase;
    struct Case {
        const char* what;
        std::function<void()> damage;  // changes the good set of files
        int answer;
        const char* text;
    };
    const Case cases[] = {
        {"all current, equal seconds", [] {}, 0, ""},
        {"no results file", [&] { fs::remove(dir / "p.res"); }, -1, "The problem has not been solved yet"},
        {"no results and no model", [&] { fs::remove(dir / "p.res"); fs::remove(dir / "p.mod"); }, -2,
         "The model file is missed or corrupted"},
        {"results of another kind", [&] { WriteFileBytes(dir / "p.res", ModelFileBytes(t + 30, {})); }, -1,
         "File of results is invalid or is out of date"},
        {"short results", [&] { WriteFileBytes(dir / "p.res", {'E', 'R', ' ', '3', '1', '0', 1, 2}); }, -1,
         "File of results is invalid or is out of date"},
        {"problem changed after the solve", [&] { WriteResults("p.pbm", t - 1); }, -1, "The problem has changed"},
        {"model saved after the solve", [&] { WriteModel("p.mod", t + 21); }, -1, "The model file has changed"},
        {"data changed after the solve", [&] { WriteData("p.des", 0, t + 21); }, -1, "The problem data have changed"},
        {"damaged model", [&] { WriteFileBytes(dir / "p.mod", {'E', 'M', ' ', '3', '0', '0', 0, 0}); }, -2,
         "The model file is missed or corrupted"},
        {"damaged data", [&] { WriteFileBytes(dir / "p.des", {'E', 'D', ' ', '3', '0', '0', 9}); }, -2,
         "The data file is missed or corrupted"},
        {"damaged library data, old results",
         [&] {
             WriteResults("p.pbm", t - 5);
             WriteProblem("p.pbm", {0, t, "p.mod", "p.des", "lib.des"});
             WriteFileBytes(dir / "lib.des", {'E', 'D'});
         },
         -2, "The data file is missed or corrupted"},
        {"no data file named",
         [&] {
             fs::remove(dir / "p.des");
             WriteProblem("p.pbm", {0, t, "p.mod", ""});
         },
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteProblem("p.pbm", {0, t, "p.mod", "p.des"});
        WriteModel("p.mod", t + 10);
        WriteData("p.des", 0, t + 20);
        WriteResults("p.pbm", t + 20);
        c.damage();
        ui.Clear();
        const auto [answer, text] = Check("p.pbm");
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(ResultsCheck, AnOpenModelWithUnsavedChangesIsOutOfDate)
{
    class ModelStandIn : public fw::Document {};
    WriteProblem("p.pbm", {0, kBase, "p.mod", ""});
    WriteModel("p.mod", kBase);
    WriteResults("p.pbm", kBase + 100);  // newer than the model file
    auto* model = new ModelStandIn;
    models->AddDocument(model);
    model->SetPathName(dir / "p.mod", false);
    model->SetModifiedFlag(1);
    EXPECT_EQ(Check("p.pbm"), std::make_pair(-1, std::string("The model file has changed")));
    model->SetModifiedFlag(0);
    EXPECT_EQ(Check("p.pbm").first, 0);
}

// An open data or library data document with unsaved changes is out of date
// as it stands, whatever its stamp: the edit was made before the solve
// (kBase + 5), whose save question was answered No, so the solve (kBase + 10)
// read the file.  The change stays out of date once it is saved, after the
// solve.  An earlier reason stands: the first one found is the one to tell.
TEST_F(ResultsCheck, AnOpenDataDocumentWithUnsavedChangesIsOutOfDate)
{
    const std::uint32_t t = kBase;
    struct Case {
        const char* what;
        int index;                     // the edited document: 1 data, 2 library data
        std::function<void()> damage;  // changes the good set of files
        int answer;
        const char* text;
    };
    const std::string changed = "The problem data have changed";
    const Case cases[] = {
        {"data", 1, [] {}, -1, "The problem data have changed"},
        {"library data", 2, [] {}, -1, "The problem data have changed"},
        {"data, not solved yet", 1, [&] { fs::remove(dir / "p.res"); }, -1, "The problem has not been solved yet"},
        {"data, problem changed", 1, [&] { WriteResults("p.pbm", t - 1); }, -1, "The problem has changed"},
        {"data, no model", 1, [&] { fs::remove(dir / "p.mod"); }, -2, "The model file is missed or corrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteProblem("p.pbm", {0, t, "p.mod", "p.des", "lib.des"});
        WriteModel("p.mod", t);
        WriteData("p.des", 0, t);
        WriteData("lib.des", 0, t);
        WriteResults("p.pbm", t + 10);
        c.damage();
        CProblemDoc* problem = Open("p.pbm");
        ASSERT_NE(problem, nullptr);
        CDataDoc* doc = problem->GetDataDoc(c.index);
        ASSERT_NE(doc, nullptr);
        std::string text;
        const int before = problem->CheckResults(&text);
        doc->NewLabel(LabelBlock);
        doc->SetTimeStamp(t + 5);  // edited before the solve
        EXPECT_EQ(problem->CheckResults(&text), c.answer);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(problem->CheckResults(nullptr), c.answer);

        // Saved after the solve: still not what the solve read.
        ASSERT_TRUE(doc->DoFileSave());
        EXPECT_EQ(problem->CheckResults(&text), c.answer);
        EXPECT_EQ(text, c.text);
        // A document without changes is back to the stamp test alone.
        if (c.answer == -1 && text == changed) {
            EXPECT_EQ(before, 0);
            doc->SetTimeStamp(t + 10);
            EXPECT_EQ(problem->CheckResults(&text), 0) << text;
        }
        problem->OnCloseDocument();
    }
}

// Stamps are unsigned seconds, so they stay ordered past 2038.
TEST_F(ResultsCheck, TimesPast2038StayOrdered)
{
    const std::uint32_t late = 0x90000000u;  // in 2046
    WriteProblem("p.pbm", {0, late, "p.mod", ""});
    WriteModel("p.mod", late);
    WriteResults("p.pbm", late);
    EXPECT_EQ(Check("p.pbm").first, 0);
    WriteResults("p.pbm", late - 1);
    EXPECT_EQ(Check("p.pbm"), std::make_pair(-1, std::string("The problem has changed")));
}

TEST_F(ResultsCheck, ResultsThatASolveIsWritingAreNeverRead)
{
    WriteProblem("p.pbm", {0, kBase, "p.mod", ""});
    WriteModel("p.mod", kBase);
    WriteResults("p.pbm", kBase + 100);
    {
        CResultsWriteScope writing(dir / "p.res");
        EXPECT_EQ(Check("p.pbm"), std::make_pair(-1, std::string("File of results is invalid or is out of date")));
    }
    EXPECT_EQ(Check("p.pbm").first, 0);
}

// Links: a stress problem s.pbm (stamped kBase) solved at kBase + 50, and the
// problems it may link to, all on one model.
class LinkCheck : public ResultsCheck {
protected:
    LinkCheck()
    {
        WriteModel("m.mod", kBase);
        WriteData("s.dsa", ProblemStress, kBase);
        WriteResults("s.pbm", kBase + 50);
    }
    void Stress(std::vector<CProblemLink> links, int modelClass = ClassPlaneParallel)
    {
        Problem p{ProblemStress, kBase, "m.mod", "s.dsa"};
        p.modelClass = modelClass;
        p.links = std::move(links);
        WriteProblem("s.pbm", p);
    }
    // A solved problem of `type` named `name`, with its data file.
    void Solved(const std::string& name, int type, std::uint32_t resultsTime, std::uint32_t dataStamp = kBase,
                std::vector<CProblemLink> links = {}, const std::string& model = "m.mod")
    {
        const std::string data = name + DataFileExtension(type);
        WriteData(data, type, dataStamp);
        Problem p{type, kBase, model, data};
        p.links = std::move(links);
        WriteProblem(name + ".pbm", p);
        WriteResults(name + ".pbm", resultsTime);
    }
};

TEST_F(LinkCheck, LinksAreCheckedForFilesKindsModelsPlanesAndCurrency)
{
    struct Case {
        const char* what;
        std::function<void()> setup;
        int answer;
        std::string text;
    };
    const Case cases[] = {
        {"a current heat problem", [&] { Solved("h", ProblemHeatTransfer, kBase + 40); Stress({{LinkTemperature, "h.pbm", 2, -1}}); },
         0, ""},
        {"heat results older than its data",
         [&] { Solved("h", ProblemHeatTransfer, kBase + 40, kBase + 45); Stress({{LinkTemperature, "h.pbm", 2, -1}}); },
         -3, "h.pbm: solution is out of date"},
        {"heat solved after the stress problem",
         [&] { Solved("h", ProblemHeatTransfer, kBase + 60); Stress({{LinkTemperature, "h.pbm", 2, -1}}); },
         -1, "h.pbm has changed"},
        {"a current-flow problem gives no stress data",
         [&] { Solved("c", ProblemCurrentFlow, kBase + 40); Stress({{LinkHeat, "c.pbm", 5, -1}}); },
         -3, "c.pbm: problem of current flow does not contain required data"},
        {"a missing problem", [&] { Stress({{LinkForces, "gone.pbm", 0, -1}}); }, -3, dir / "gone.pbm" + ": file not found"},
        {"another model",
         [&] {
             WriteModel("other.mod", kBase);
             Solved("e", ProblemElectrostatics, kBase + 40, kBase, {}, "other.mod");
             Stress({{LinkForces, "e.pbm", 0, -1}});
         },
         -3, "Coupled problems must have common model file"},
        {"another plane",
         [&] { Solved("e", ProblemElectrostatics, kBase + 40); Stress({{LinkForces, "e.pbm", 0, -1}}, ClassAxisymmetric); },
         -3, "Incompatible problem planes"},
        {"an unsolved link overrides missing own results",
         [&] {
             Solved("h", ProblemHeatTransfer, kBase + 40);
             fs::remove(dir / "h.res");
             fs::remove(dir / "s.res");
             Stress({{LinkTemperature, "h.pbm", 2, -1}});
         },
         -3, "h.pbm: solution is out of date"},
        {"a current chain: stress <- heat <- current flow",
         [&] {
             Solved("c", ProblemCurrentFlow, kBase + 30);
             Solved("h", ProblemHeatTransfer, kBase + 40, kBase, {{LinkHeat, "c.pbm", 5, -1}});
             Stress({{LinkTemperature, "h.pbm", 2, -1}});
         },
         0, ""},
        {"a chain whose far end is out of date",
         [&] {
             Solved("c", ProblemCurrentFlow, kBase + 30, kBase + 35);
             Solved("h", ProblemHeatTransfer, kBase + 40, kBase, {{LinkHeat, "c.pbm", 5, -1}});
             Stress({{LinkTemperature, "h.pbm", 2, -1}});
         },
         -3, "h.pbm: solution is out of date"},
        {"a chain whose far end was solved again",
         [&] {
             Solved("c", ProblemCurrentFlow, kBase + 45);
             Solved("h", ProblemHeatTransfer, kBase + 40, kBase, {{LinkHeat, "c.pbm", 5, -1}});
             Stress({{LinkTemperature, "h.pbm", 2, -1}});
         },
         -3, "h.pbm: solution is out of date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteResults("s.pbm", kBase + 50);
        c.setup();
        EXPECT_EQ(Check("s.pbm"), std::make_pair(c.answer, c.text));
        EXPECT_TRUE(problems->GetDocuments().empty()) << "linked problems are released";
    }
}

// A linked problem whose data document has unsaved changes has results that
// are out of date, so a solution that reads them fails its link: whether
// the linked problem is open, or only its data file is open in a window.
TEST_F(LinkCheck, ALinkedProblemWithUnsavedDataIsOutOfDate)
{
    Solved("h", ProblemHeatTransfer, kBase + 40);
    Stress({{LinkTemperature, "h.pbm", 2, -1}});
    // A window that shows the data file keeps it open between the checks.
    class ShownView : public fw::View {
        bool IsShown() const override { return true; }
    };
    fw::DocTemplate* heatData = DataTemplateOf(ProblemHeatTransfer);
    for (const bool problemOpen : {true, false}) {
        SCOPED_TRACE(problemOpen ? "the heat problem open" : "only its data file open");
        CProblemDoc* heat = problemOpen ? Open("h.pbm") : nullptr;
        auto* data = dynamic_cast<CDataDoc*>(problemOpen ? heat->GetDataDoc(1)
                                                          : heatData->OpenDocumentFile(dir / "h.dht", false, false));
        ASSERT_NE(data, nullptr);
        ShownView window;
        data->AddView(&window);
        EXPECT_EQ(Check("s.pbm").first, 0);
        data->NewLabel(LabelBlock);
        data->SetTimeStamp(kBase);  // edited before the heat problem's solve
        EXPECT_EQ(Check("s.pbm"), std::make_pair(-3, std::string("h.pbm: solution is out of date")));
        ASSERT_TRUE(heatData->Contains(data));
        data->SetModifiedFlag(0);
        EXPECT_EQ(Check("s.pbm").first, 0);
        data->RemoveView(&window);
        if (heat)
            heat->OnCloseDocument();
        else if (heatData->Contains(data))
            data->OnCloseDocument();
        EXPECT_TRUE(heatData->GetDocuments().empty());
    }
}

TEST_F(LinkCheck, ANewLinkTakesItsKindAndTheLinkedType)
{
    Solved("ms", ProblemMagnetostatics, kBase + 40);
    Solved("h", ProblemHeatTransfer, kBase + 40);
    Stress({});
    CProblemDoc* stress = Open("s.pbm");
    ASSERT_NE(stress, nullptr);
    struct Case {
        int listText;
        const char* target;
        bool valid;
        int code;
    };
    const Case cases[] = {
        {1501, "ms.pbm", true, LinkForces},       {1502, "h.pbm", true, LinkTemperature},
        {1500, "ms.pbm", false, 1500},            {1503, "h.pbm", false, 1503},
    };
    for (const Case& c : cases) {
        CProblemLink link{c.listText, dir / c.target, -1, -1.0f};
        std::string text;
        EXPECT_EQ(CheckLink(*stress, link, &text, 0), c.valid) << c.listText;
        EXPECT_EQ(link.m_nCode, c.code);
        EXPECT_EQ(link.m_nLinkedType, c.valid ? (c.listText == 1501 ? 1 : 2) : -1);
    }
    // Without a time the linked results are not looked at.
    fs::remove(dir / "h.res");
    CProblemLink link{LinkTemperature, dir / "h.pbm", 2, -1.0f};
    EXPECT_TRUE(CheckLink(*stress, link, nullptr, 0));
    stress->OnCloseDocument();
}

TEST_F(LinkCheck, EveryLinkOfAMagnetostaticProblemFails)
{
    Solved("e", ProblemElectrostatics, kBase + 40);
    WriteData("ms.dms", ProblemMagnetostatics, kBase);
    WriteProblem("ms.pbm", {ProblemMagnetostatics, kBase, "m.mod", "ms.dms", "", ClassPlaneParallel,
                            {{LinkForces, "e.pbm", 0, -1}}});
    WriteResults("ms.pbm", kBase + 50);
    EXPECT_EQ(Check("ms.pbm"), std::make_pair(-3, std::string("e.pbm: problem of electrostatics does not contain required data")));
}

TEST_F(LinkCheck, ALinkedProblemOpenInTheUserInterfaceStaysOpen)
{
    Solved("h", ProblemHeatTransfer, kBase + 40);
    Stress({{LinkTemperature, "h.pbm", 2, -1}});
    CProblemDoc* heat = Open("h.pbm");
    ASSERT_NE(heat, nullptr);
    EXPECT_EQ(Check("s.pbm").first, 0);
    EXPECT_TRUE(problems->Contains(heat));
    // While it solves, the link finds its results unusable.
    heat->m_bSolving = 1;
    EXPECT_EQ(Check("s.pbm"), std::make_pair(-3, std::string("h.pbm: solution is out of date")));
    heat->m_bSolving = 0;
    heat->OnCloseDocument();
}

}  // namespace
