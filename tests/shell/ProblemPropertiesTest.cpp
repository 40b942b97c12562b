// Problem Properties without windows: a scripted sheet edits the copy, and
// the problem takes it back by how much its settings changed - a display
// change (unit, polar) keeps the time stamp and tells the model and results
// windows, a change of the solution renews the stamp, Cancel and an equal
// copy change nothing.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Document.h"
#include "problem/OpenProblems.h"
#include "resources/CommandIds.h"
#include "shell/ProblemDoc.h"
#include "shell/ProblemWorld.h"

namespace {

// A document that records the display commands it is sent.
class DisplayDoc : public fw::Document {
public:
    DisplayDoc()
    {
        SetAutoDelete(false);
        OnCommandRange(ID_VIEW_CARTESIAN, ID_VIEW_POLAR, [this](int id) { received.push_back(id); });
        OnCommandRange(ID_VIEW_UNIT_FIRST, ID_VIEW_UNIT_LAST, [this](int id) { received.push_back(id); });
    }
    std::vector<int> received;
};

class CountingView : public fw::View {
public:
    void OnUpdate(fw::View*, long hint, const void* object) override
    {
        ++updates;
        lastHint = hint;
        lastObject = object;
    }
    int updates = 0;
    long lastHint = -1;
    const void* lastObject = nullptr;
};

class ProblemPropertiesTest : public world::ProblemWorld {
protected:
    void SetUp() override
    {
        WriteModel("m.mod", kBase);
        WriteData("d.des", ProblemElectrostatics, kBase);
        WriteProblem("p.pbm", Problem(ProblemElectrostatics, kBase, "m.mod", "d.des"));
        problem = Open("p.pbm");
        ASSERT_NE(problem, nullptr);
        problem->m_pModelDoc = &model;
        problem->m_pResultsDoc = &results;
        problem->AddView(&view);
    }
    void TearDown() override
    {
        CProblemDoc::SetProblemPropertiesSheet({});
        if (problem) {
            problem->m_pModelDoc = nullptr;
            problem->m_pResultsDoc = nullptr;
            problem->SetModifiedFlag(0);
            problem->RemoveView(&view);  // the problem closes with its last view
        }
    }
    void Sheet(std::function<bool(CProblemDoc&)> edit) { CProblemDoc::SetProblemPropertiesSheet(std::move(edit)); }

    CProblemDoc* problem = nullptr;
    DisplayDoc model, results;
    CountingView view;
};

}  // namespace

TEST_F(ProblemPropertiesTest, EachKindOfChangeMarksTheProblemAndTellsTheWindows)
{
    struct Case {
        const char* what;
        std::function<void(CProblemDoc&)> edit;
        bool ok;
        bool modified;
        bool newStamp;
        std::vector<int> commands;  // to the model, then the results, each in turn
    };
    const std::vector<Case> cases = {
        {"unit only", [](CProblemDoc& c) { c.m_nUnit = UnitMillimetres; }, true, true, false,
         {ID_VIEW_UNIT_FIRST + UnitMillimetres}},
        {"polar and unit", [](CProblemDoc& c) { c.m_nFlags |= FlagPolar; c.m_nUnit = UnitInches; }, true, true, false,
         {ID_VIEW_POLAR, ID_VIEW_UNIT_FIRST + UnitInches}},
        {"precision", [](CProblemDoc& c) { c.m_nPrecision = PrecisionHigh; }, true, true, true, {}},
        {"class", [](CProblemDoc& c) { c.m_nClass = ClassAxisymmetric; }, true, true, true, {}},
        {"nothing", [](CProblemDoc&) {}, true, false, false, {}},
        {"cancelled", [](CProblemDoc& c) { c.m_nPrecision = PrecisionDraft; c.m_nUnit = UnitFeet; }, false, false,
         false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CProblemSettings before = *problem;
        problem->m_tTimeStamp = 1000;  // long ago: a renewed stamp is later
        problem->SetModifiedFlag(0);
        model.received.clear();
        results.received.clear();
        view.updates = 0;
        Sheet([&](CProblemDoc& copy) {
            EXPECT_EQ(copy.GetPathName(), problem->GetPathName());
            c.edit(copy);
            return c.ok;
        });
        problem->OnProblemProperties();
        EXPECT_EQ(problem->IsModified(), c.modified);
        EXPECT_EQ(problem->m_tTimeStamp != 1000, c.newStamp);
        EXPECT_EQ(model.received, c.commands);
        EXPECT_EQ(results.received, c.commands);
        EXPECT_EQ(view.updates > 0, c.modified);
        if (!c.ok || !c.modified) {
            CProblemSettings now = *problem;
            now.m_tTimeStamp = before.m_tTimeStamp;
            EXPECT_EQ(now, before);
        }
        // Back to the start for the next case.
        static_cast<CProblemSettings&>(*problem) = before;
    }
}

TEST_F(ProblemPropertiesTest, APolarFlagThatIsClearedSendsCartesian)
{
    problem->m_nFlags |= FlagPolar;
    Sheet([](CProblemDoc& copy) {
        copy.m_nFlags &= ~FlagPolar;
        return true;
    });
    problem->OnProblemProperties();
    EXPECT_EQ(model.received, std::vector<int>{ID_VIEW_CARTESIAN});
    EXPECT_FALSE(problem->m_nFlags & FlagPolar);
}

TEST_F(ProblemPropertiesTest, ADataPathKeptAtACancelledSaveQuestionCountsAsUnchanged)
{
    // The data document has unsaved edits; the user cancels its save
    // question: the problem keeps it, and a change of that path alone is no
    // change at all.
    CDataDoc* data = problem->GetDataDoc(1);
    ASSERT_NE(data, nullptr);
    data->SetModifiedFlag(1);
    const std::string oldData = problem->m_szDataPath;
    problem->SetModifiedFlag(0);
    const std::uint32_t stamp = problem->m_tTimeStamp;
    Sheet([&](CProblemDoc& copy) {
        copy.m_szDataPath = dir / "other.des";
        return true;
    });
    ui.PushAnswer(fw::AnswerCancel);
    problem->OnProblemProperties();
    EXPECT_EQ(problem->m_szDataPath, oldData);
    EXPECT_EQ(problem->GetDataDoc(1), data);
    EXPECT_FALSE(problem->IsModified());
    EXPECT_EQ(problem->m_tTimeStamp, stamp);
    data->SetModifiedFlag(0);
}

TEST_F(ProblemPropertiesTest, SelectingALabelInTheTreesIsAViewHint)
{
    SelectLabelInTreeViews(problem, LabelEdge, "ground");
    EXPECT_EQ(view.lastHint, kHintSelectLabel + LabelEdge);
    EXPECT_STREQ(static_cast<const char*>(view.lastObject), "ground");
    // Nothing for a kind out of range or no name.
    const int updates = view.updates;
    SelectLabelInTreeViews(problem, 3, "x");
    SelectLabelInTreeViews(problem, LabelBlock, nullptr);
    SelectLabelInTreeViews(nullptr, LabelBlock, "x");
    EXPECT_EQ(view.updates, updates);
}
