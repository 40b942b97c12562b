// CProblemDoc: defaults and copies, time-stamp rules, the files it opens and
// saves, the solve lock seen from closing, and the documents it holds.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Application.h"
#include "platform/core/Archive.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "platform/core/View.h"
#include "resources/ids/StringsShell.h"
#include "shell/ProblemDoc.h"
#include "shell/TemplateSlots.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using fwtest::ReadFileBytes;
using fwtest::TempDir;
using fwtest::WriteFileBytes;

// Drives CProblemDoc directly and checks what it leaves behind: field values, bytes on disk, lock
// counts and the questions a scripted user interface has recorded. The plain tests run without an
// application; the ProblemDocWithApp fixture builds one with problem, model and data templates, so
// that the paths in a problem can be matched to open documents. PlainDoc plays those documents and
// counts save questions, while CountingView counts refreshes. Answers are queued in the scripted
// interface before the call that asks for them. Tests that set a data document pointer by hand
// also take its lock, as a load does.
std::uint32_t Now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// A document of another kind (model, data, results) for the problem to hold.
class PlainDoc : public fw::Document {
public:
    bool SaveModified() override
    {
        // Counted before the answer is returned, so a refused question counts as well as an
        // accepted one.
        ++saveQuestions;
        return answer;
    }
    int saveQuestions = 0;
    bool answer = true;
};

class CountingView : public fw::View {
public:
    // Sender, hint and object are ignored: the count shows that a notice came, not what it said.
    void OnUpdate(fw::View*, long, const void*) override { ++updates; }
    int updates = 0;
};

}  // namespace

TEST(ProblemDoc, DefaultsOfANewProblem)
{
    // Time stamps are whole seconds, so the clock is read on both sides of the constructor and the
    // stamp has to lie between the two readings; an equality test would fail whenever a second
    // ticked over.
    const std::uint32_t before = Now();
    CProblemDoc doc;
    EXPECT_GE(doc.m_tTimeStamp, before);
    EXPECT_LE(doc.m_tTimeStamp, Now());
    EXPECT_EQ(doc.m_nType, ProblemElectrostatics);
    EXPECT_EQ(doc.m_nClass, ClassPlaneParallel);
    EXPECT_EQ(doc.m_nPrecision, PrecisionNormal);
    EXPECT_EQ(doc.m_nFlags, 0);
    EXPECT_EQ(doc.m_nUnit, UnitMetres);
    EXPECT_EQ(doc.m_nLinks, 0);
    EXPECT_EQ(doc.m_fFrequency, 50.0f);
    EXPECT_TRUE(doc.m_szModelPath.empty() && doc.m_szDataPath.empty() && doc.m_szLibraryPath.empty());
    EXPECT_EQ(doc.m_bSolving, 0);
    EXPECT_EQ(doc.m_pResultsDoc, nullptr);
    EXPECT_EQ(doc.m_pModelDoc, nullptr);
    EXPECT_EQ(doc.m_pDataDoc, nullptr);
    EXPECT_EQ(doc.m_pLibraryDoc, nullptr);
    EXPECT_FALSE(doc.IsModified());
}

TEST(ProblemDoc, CopyTakesSettingsAndNamesButNoDocumentsOrSolve)
{
    // Declared before doc, so these stack documents outlive the problem that points at them.
    PlainDoc model, results;
    CProblemDoc doc;
    doc.SetPathName("/p/beam.pbm", false);
    doc.m_tTimeStamp = 12345;
    doc.m_nType = ProblemStress;
    doc.m_nClass = ClassAxisymmetric;
    doc.m_nPrecision = PrecisionHigh;
    doc.m_nFlags = FlagPlaneStrain | FlagPolar;
    doc.m_nUnit = UnitFeet;
    doc.m_fFrequency = 60.0f;
    doc.m_szModelPath = "/p/beam.mod";
    doc.m_szDataPath = "/p/beam.dsa";
    doc.m_szLibraryPath = "/lib/lib.dsa";
    // With a count of 1 only m_Links[0] is valid. The second entry is filled on purpose, to show
    // that a copy goes by the count and not by what the array happens to hold.
    doc.m_nLinks = 1;
    doc.m_Links[0] = {LinkTemperature, "/p/heat.pbm", ProblemHeatTransfer, -1.0f};
    doc.m_Links[1] = {LinkForces, "/p/stale.pbm", ProblemMagnetostatics, 0.0f};  // beyond the count
    doc.m_pModelDoc = &model;
    doc.m_pResultsDoc = &results;
    doc.m_bSolving = 1;

    CProblemDoc copy(doc);
    EXPECT_EQ(copy.GetPathName(), "/p/beam.pbm");
    EXPECT_EQ(copy.GetTitle(), doc.GetTitle());
    EXPECT_EQ(copy.CompareSettings(doc), 0);
    EXPECT_EQ(copy.m_tTimeStamp, 12345u);
    EXPECT_EQ(copy.m_Links[0], doc.m_Links[0]);
    EXPECT_EQ(copy.m_Links[1], CProblemLink{});  // only the valid links are copied
    EXPECT_EQ(copy.m_bSolving, 0);
    EXPECT_EQ(copy.m_pModelDoc, nullptr);
    EXPECT_EQ(copy.m_pResultsDoc, nullptr);
    EXPECT_EQ(copy.m_pDataDoc, nullptr);
    EXPECT_EQ(copy.m_pLibraryDoc, nullptr);
    // Its lock is its own: taking it does not block on the original's.
    std::lock_guard<std::mutex> original(doc.m_SolveLock);
    EXPECT_TRUE(copy.m_SolveLock.try_lock());
    // A mutex must not be destroyed while held, so the copy's is unlocked by hand. The guard on
    // the original is declared after doc and therefore lets go before doc is destroyed.
    copy.m_SolveLock.unlock();

    // These pointers were set without taking a lock and lead to stack objects, so they are cleared
    // before doc is destroyed and its destructor finds nothing to release.
    doc.m_pModelDoc = nullptr;
    doc.m_pResultsDoc = nullptr;
    doc.m_bSolving = 0;
}

TEST(ProblemDoc, ModifiedFlagLevelsAndTheTimeStamp)
{
    fw::InstallScriptedUi();
    CProblemDoc doc;
    // A stamp far in the past makes a renewal plain to see: it either stays 1000 or jumps to the
    // present.
    doc.m_tTimeStamp = 1000;

    doc.SetModifiedFlag(1);  // display change: the results stay current
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_tTimeStamp, 1000u);

    doc.SetModifiedFlag(0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_tTimeStamp, 1000u);

    const std::uint32_t before = Now();
    doc.SetModifiedFlag(2);  // the solution is out of date
    EXPECT_TRUE(doc.IsModified());
    EXPECT_GE(doc.m_tTimeStamp, before);

    doc.SetModifiedFlag(0);
    // The modified flag was cleared just above, so only m_bSolving can make IsModified answer true
    // here.
    doc.m_bSolving = 1;
    EXPECT_TRUE(doc.IsModified()) << "a running solve counts as a change";
    doc.m_bSolving = 0;
}

// What Problem Properties does: edit a copy, compare, copy back, and renew
// the time stamp only when the solution is affected.
TEST(ProblemDoc, PropertiesEditThroughACopy)
{
    fw::InstallScriptedUi();
    CProblemDoc doc;
    doc.m_tTimeStamp = 1000;

    CProblemDoc unitOnly(doc);
    unitOnly.m_nUnit = UnitMillimetres;
    unitOnly.m_nFlags |= FlagPolar;
    // The result of CompareSettings doubles as the level for SetModifiedFlag: 0 is no difference,
    // 1 a change of display such as the unit or FlagPolar, 2 a change that makes the solution out
    // of date.
    ASSERT_EQ(doc.CompareSettings(unitOnly), 1);
    doc.CopySettings(unitOnly);
    doc.SetModifiedFlag(1);
    EXPECT_EQ(doc.m_nUnit, UnitMillimetres);
    EXPECT_EQ(doc.m_tTimeStamp, 1000u);

    // Taken after the first edit was copied back, so precision is the only difference left and the
    // result 2 comes from it alone.
    CProblemDoc precision(doc);
    precision.m_nPrecision = PrecisionDraft;
    ASSERT_EQ(doc.CompareSettings(precision), 2);
    doc.CopySettings(precision);
    doc.SetModifiedFlag(2);
    EXPECT_EQ(doc.m_nPrecision, PrecisionDraft);
    // The clock is read after the stamp was set and may have moved on by a second: a stamp of 500
    // checked at 501 still passes, since 501 - 1 = 500.
    EXPECT_GE(doc.m_tTimeStamp, Now() - 1);
}

TEST(ProblemDoc, SaveKeepsTheTimeStampAndRecomputesTheFlags)
{
    fw::InstallScriptedUi();
    TempDir dir;
    struct Case {
        int type;
        int links;
        int flagsBefore;
        int flagsAfter;
    };
    // In the first row one link adds FlagHasLinks to FlagPlaneStrain. In the second, no links
    // means a stale FlagHasLinks is dropped while FlagPolar, which is not derived from other
    // settings, survives.
    const Case cases[] = {
        {ProblemStress, 1, FlagPlaneStrain, FlagPlaneStrain | FlagHasLinks},
        {ProblemStress, 0, FlagHasLinks | FlagPolar, FlagPolar},
        // Only magnetostatic and heat-transfer problems can be nonlinear.
        {ProblemElectrostatics, 0, FlagNonlinear, 0},
        {ProblemStress, 0, FlagNonlinear | FlagPlaneStrain, FlagPlaneStrain},
    };
    for (const Case& c : cases) {
        CProblemDoc doc;
        doc.m_tTimeStamp = 777;
        doc.m_nType = c.type;
        doc.m_nFlags = c.flagsBefore;
        doc.m_nLinks = c.links;
        // Filled even when the count is 0, so the flag has to follow m_nLinks and not the contents
        // of the array.
        doc.m_Links[0] = {LinkTemperature, dir / "heat.pbm", ProblemHeatTransfer, -1.0f};
        const std::string path = dir / "beam.pbm";
        ASSERT_TRUE(doc.OnSaveDocument(path));
        // Saving corrects the flags of the document in memory too, not just those written to the
        // file.
        EXPECT_EQ(doc.m_nFlags, c.flagsAfter);
        EXPECT_EQ(doc.m_tTimeStamp, 777u);

        // A new problem starts with the present time as its stamp, so the 777 found after opening
        // can only have come from the file.
        CProblemDoc back;
        ASSERT_TRUE(back.OnOpenDocument(path));
        EXPECT_EQ(back.m_tTimeStamp, 777u);
        EXPECT_EQ(back.m_nFlags, c.flagsAfter);
        EXPECT_EQ(back.CompareSettings(doc), 0);
    }
}

// Paths are stored relative to the problem's folder, so a problem saved in
// another folder names the same files, and a folder moved as a whole keeps
// its problem working.
TEST(ProblemDoc, PathsAreRelativeToTheFileBeingWritten)
{
    fw::InstallScriptedUi();
    TempDir dir;
    fs::create_directories(dir / "a/sub");
    CProblemDoc doc;
    doc.m_szModelPath = dir / "a/beam.mod";
    doc.m_szDataPath = dir / "a/sub/beam.des";
    ASSERT_TRUE(doc.OnSaveDocument(dir / "a/beam.pbm"));
    const std::vector<std::uint8_t> bytes = ReadFileBytes(dir / "a/beam.pbm");
    // Without links the file has 40 + 3 * 64 + 2 = 234 bytes. The two names read below start 64
    // bytes apart, at 40 and at 40 + 64 = 104; the assertion also keeps those reads inside the
    // buffer.
    ASSERT_EQ(bytes.size(), 40u + 3 * 64 + 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[40])), "beam.mod");
    // The file holds a backslash between folders, while the path in memory uses a forward slash,
    // as the check after reopening shows. Opening has to convert it back.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[104])), "sub\\beam.des");

    // Once the folder is renamed nothing is left under the old path, so stored absolute paths
    // would give the wrong names below.
    fs::rename(dir / "a", dir / "moved");
    CProblemDoc back;
    ASSERT_TRUE(back.OnOpenDocument(dir / "moved/beam.pbm"));
    EXPECT_EQ(back.m_szModelPath, dir / "moved/beam.mod");
    EXPECT_EQ(back.m_szDataPath, dir / "moved/sub/beam.des");
    EXPECT_EQ(back.m_szLibraryPath, "");
}

TEST(ProblemDoc, MissingFileAsksWhetherToCreateIt)
{
    TempDir dir;
    const std::string path = dir / "new.pbm";
    {
        auto& ui = fw::InstallScriptedUi();
        ui.PushAnswer(fw::AnswerCancel);
        CProblemDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0].text, path + " does not exist. Do you want to create it now?");
        // Only the low four bits, which select the buttons, are compared; other bits such as an
        // icon may differ.
        EXPECT_EQ(ui.Messages()[0].flags & 0xF, static_cast<unsigned>(fw::MbOkCancel));
    }
    {
        auto& ui = fw::InstallScriptedUi();
        ui.PushAnswer(fw::AnswerOk);
        CProblemDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(path));
        // The problem takes the path although no file exists yet, so a later save knows where to
        // write.
        EXPECT_EQ(doc.GetPathName(), path);
        EXPECT_FALSE(fs::exists(path)) << "the file is made only when the problem is saved";
    }
}

TEST(ProblemDoc, DamagedFileFailsTheOpenWithAMessage)
{
    TempDir dir;
    CProblemDoc good;
    good.m_nType = ProblemHarmonic;
    const std::string path = dir / "beam.pbm";
    fw::InstallScriptedUi();
    ASSERT_TRUE(good.OnSaveDocument(path));
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);

    // Each variant spoils one thing in a copy of the good bytes. The lambdas copy before they
    // change a byte, so the damage does not add up from one variant to the next.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> damaged = {
        {"short", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100)},
        {"type 9", [&] { auto b = bytes; b[10] = 9; return b; }()},
        {"model magic", [&] { auto b = bytes; b[1] = 'M'; return b; }()},
    };
    for (const auto& [what, b] : damaged) {
        SCOPED_TRACE(what);
        WriteFileBytes(path, b);
        // Installed anew on each pass, so the count of one message below belongs to this variant
        // alone.
        auto& ui = fw::InstallScriptedUi();
        CProblemDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_FALSE(ui.Messages()[0].text.empty());
    }
}

TEST(ProblemDoc, ClosingWhileSolvingAsksToAbortAndWaitsForTheSolve)
{
    // One problem serves both blocks: m_bSolving is still 1 after the refused abort, and the
    // second block relies on that to start its solving thread.
    CProblemDoc doc;
    {
        auto& ui = fw::InstallScriptedUi();
        ui.PushAnswer(fw::AnswerNo);
        doc.m_bSolving = 1;
        EXPECT_FALSE(doc.SaveModified());
        EXPECT_EQ(doc.m_bSolving, 1) << "No keeps the solve running";
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0].text, "Do you really want to abort the solving procedure?");
        EXPECT_EQ(ui.Messages()[0].flags & 0xF, static_cast<unsigned>(fw::MbYesNo));
    }
    {
        auto& ui = fw::InstallScriptedUi();
        ui.PushAnswer(fw::AnswerYes);
        // A solving thread that holds the lock and stops when the flag is cleared.
        std::atomic<bool> holding{false};
        std::atomic<bool> released{false};
        std::thread solver([&] {
            std::lock_guard<std::mutex> lock(doc.m_SolveLock);
            // Set only once the lock is held. The main thread waits for it, since otherwise
            // SaveModified could take the lock before the solver did and there would be nothing to
            // wait for.
            holding = true;
            // The limit of 2000 rounds of 5 ms, about 10 seconds, lets the thread end even if the
            // flag is never cleared.
            for (int i = 0; i < 2000 && doc.m_bSolving != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The lock is kept a little longer after the flag drops, so a SaveModified that
            // cleared the flag and returned at once would find released still false.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Set while the lock is still held; whoever gets the lock next is sure to see it true.
            released = true;
        });
        while (!holding)
            std::this_thread::yield();
        EXPECT_TRUE(doc.SaveModified());
        EXPECT_TRUE(released) << "SaveModified came back before the solve let go of its lock";
        EXPECT_EQ(doc.m_bSolving, 0);
        EXPECT_EQ(ui.Messages().size(), 1u) << "an unmodified problem asks nothing more";
        // The thread uses locals of this block by reference, and destroying a thread that was not
        // joined ends the program, so the join comes before the block closes.
        solver.join();
    }
}

// The documents a problem holds, found through the application's templates.
class ProblemDocWithApp : public testing::Test {
protected:
    ProblemDocWithApp()
    {
        fw::InstallScriptedUi();
        m_app = std::make_unique<fw::Application>();
        // The application owns the template; the returned pointer is only borrowed. Registering
        // and placing in a slot are separate steps, and the lookups by kind of document go through
        // the slot.
        auto add = [&](int slot, int id, const char* kind, fw::DocTemplate::DocumentFactory factory) {
            fw::DocTemplate* t = m_app->AddDocTemplate(
                std::make_unique<fw::DocTemplate>(id, kind, "", "", std::move(factory), "\nDoc\nDoc\n\n\n\n"));
            m_app->SetTemplateAt(slot, t);
            return t;
        };
        m_problems = add(kProblemTemplateSlot, 129, "problem", [] { return std::make_unique<CProblemDoc>(); });
        m_models = add(kModelTemplateSlot, 130, "model", [] { return std::make_unique<PlainDoc>(); });
        // Data slots are counted from kDataTemplateSlot by problem type. Only magnetostatics gets
        // one here, so tests that look up data documents must set that type first.
        m_magnetData = add(kDataTemplateSlot + ProblemMagnetostatics, 132, "data",
                           [] { return std::make_unique<PlainDoc>(); });
    }

    // An open document of `tmpl` under `path`, as the template would hold it.
    PlainDoc* OpenPlain(fw::DocTemplate* tmpl, const std::string& path)
    {
        // The cast holds only for templates whose factory makes a PlainDoc, so m_problems must not
        // be passed here.
        auto* doc = static_cast<PlainDoc*>(tmpl->CreateNewDocument());
        doc->SetPathName(path, false);
        return doc;
    }

    // Declared before the application, so the folder is destroyed after it. The raw template
    // pointers below are valid only as long as m_app is.
    TempDir m_dir;
    std::unique_ptr<fw::Application> m_app;
    fw::DocTemplate* m_problems = nullptr;
    fw::DocTemplate* m_models = nullptr;
    fw::DocTemplate* m_magnetData = nullptr;
};

TEST_F(ProblemDocWithApp, LoadFindsAndLocksTheOpenDocuments)
{
    // None of these three files is on disk, so the load can only succeed by matching paths to the
    // open documents.
    PlainDoc* model = OpenPlain(m_models, m_dir / "motor.mod");
    PlainDoc* data = OpenPlain(m_magnetData, m_dir / "motor.dms");
    PlainDoc* library = OpenPlain(m_magnetData, m_dir / "iron.dms");
    data->Lock();  // another problem uses it too
    CountingView dataView;
    data->AddView(&dataView);

    // Holds paths and no document pointers, and saving takes no locks: the count of 2 seen below
    // is the lock taken above plus the one of doc.
    CProblemDoc saved;
    saved.m_nType = ProblemMagnetostatics;
    saved.m_szModelPath = m_dir / "motor.mod";
    saved.m_szDataPath = m_dir / "motor.dms";
    saved.m_szLibraryPath = m_dir / "iron.dms";
    ASSERT_TRUE(saved.OnSaveDocument(m_dir / "motor.pbm"));

    {
        CProblemDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_dir / "motor.pbm"));
        EXPECT_EQ(doc.m_pModelDoc, model);
        EXPECT_EQ(doc.m_pDataDoc, data);
        EXPECT_EQ(doc.m_pLibraryDoc, library);
        EXPECT_EQ(data->LockCount(), 2);
        // This one is held by doc alone, so its count falls to 0 when doc goes; the test does not
        // touch the library after that.
        EXPECT_EQ(library->LockCount(), 1);
        EXPECT_GE(dataView.updates, 1) << "the data document's tree learns of the problem";
        // Reset so that the check after the block counts only the refresh caused by the
        // destructor.
        dataView.updates = 0;
    }
    // Destroyed: the locks are given back and the data tree refreshed.
    EXPECT_EQ(data->LockCount(), 1);
    EXPECT_GE(dataView.updates, 1);
    // The data document outlives this stack view, so the view has to be detached before the test
    // returns.
    data->RemoveView(&dataView);
}

TEST_F(ProblemDocWithApp, CopySettingsSwapsTheDataDocuments)
{
    PlainDoc* oldData = OpenPlain(m_magnetData, m_dir / "old.dms");
    PlainDoc* newData = OpenPlain(m_magnetData, m_dir / "new.dms");
    PlainDoc* model = OpenPlain(m_models, m_dir / "b.mod");
    oldData->Lock();  // held by another problem as well, so it stays open
    CProblemDoc doc;
    doc.m_nType = ProblemMagnetostatics;
    doc.m_szDataPath = m_dir / "old.dms";
    doc.m_pDataDoc = oldData;
    oldData->Lock();

    // The copy carries the paths but no document pointers, so CopySettings has to find the new
    // documents by path.
    CProblemDoc copy(doc);
    copy.m_szDataPath = m_dir / "new.dms";
    copy.m_szModelPath = m_dir / "b.mod";
    doc.CopySettings(copy);

    EXPECT_EQ(oldData->saveQuestions, 1);
    // The old document went from two locks to one, and the new one from none to one.
    EXPECT_EQ(oldData->LockCount(), 1);
    EXPECT_EQ(doc.m_pDataDoc, newData);
    EXPECT_EQ(newData->LockCount(), 1);
    EXPECT_EQ(doc.m_pModelDoc, model);
    EXPECT_EQ(doc.m_szDataPath, m_dir / "new.dms");

    // An unchanged path keeps its document and asks nothing.
    CProblemDoc same(doc);
    // The data pointer in same is null, yet doc keeps its document: equal paths decide, not the
    // pointers.
    doc.CopySettings(same);
    EXPECT_EQ(newData->saveQuestions, 0);
    EXPECT_EQ(newData->LockCount(), 1);
}

TEST_F(ProblemDocWithApp, SaveModifiedAsksTheDataDocumentsInOrder)
{
    PlainDoc* data = OpenPlain(m_magnetData, m_dir / "d.dms");
    PlainDoc* library = OpenPlain(m_magnetData, m_dir / "l.dms");
    CProblemDoc doc;
    doc.m_nType = ProblemMagnetostatics;
    doc.m_pDataDoc = data;
    data->Lock();
    doc.m_pLibraryDoc = library;
    library->Lock();

    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(data->saveQuestions, 1);
    EXPECT_EQ(library->saveQuestions, 1);

    // The first round left both counts at 1. Now the data document is asked again and refuses, so
    // its count becomes 2 while the library stays at 1.
    data->answer = false;  // Cancel at the data document's question
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_EQ(data->saveQuestions, 2);
    EXPECT_EQ(library->saveQuestions, 1) << "a refusal stops the questions";
}

// The results document closes with its problem, from the close and not
// from the problem's destructor: its windows go while the problem is whole.
TEST_F(ProblemDocWithApp, ClosingClosesTheResultsDocumentWhileTheProblemIsWhole)
{
    // These live outside the results document because it is gone by the time they are checked.
    bool closed = false, problemWhole = false;
    class ResultsDoc : public PlainDoc {
    public:
        ResultsDoc(bool& closed, bool& problemWhole, std::shared_ptr<const bool> problem)
            : m_closed(closed), m_problemWhole(problemWhole), m_problem(std::move(problem))
        {
        }
        ~ResultsDoc() override
        {
            m_closed = true;
            // Holding a share of the token keeps the bool alive, so this read is valid even if the
            // problem were already destroyed, and would then report that state.
            m_problemWhole = *m_problem;
        }
        bool& m_closed;
        bool& m_problemWhole;
        std::shared_ptr<const bool> m_problem;
    };
    auto* doc = new CProblemDoc;  // auto-delete: its close deletes it
    doc->m_pResultsDoc = new ResultsDoc(closed, problemWhole, doc->LifeToken());
    // After this call doc is a dangling pointer, so only the two locals may be looked at.
    doc->OnCloseDocument();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(problemWhole);
}

TEST_F(ProblemDocWithApp, OpenProblemsAreListedFromTheTemplate)
{
    auto* a = static_cast<CProblemDoc*>(m_problems->CreateNewDocument());
    auto* b = static_cast<CProblemDoc*>(m_problems->CreateNewDocument());
    // The vectors are compared in order, so the list has to follow the order of creation.
    EXPECT_EQ(GetOpenProblems(), (std::vector<CProblemDoc*>{a, b}));
    delete b;  // leaves its template
    EXPECT_EQ(GetOpenProblems(), std::vector<CProblemDoc*>{a});
}

TEST(ProblemDocNoApp, LookupsWithoutAnApplicationFindNothing)
{
    EXPECT_TRUE(GetOpenProblems().empty());
    EXPECT_EQ(FindModelDocument("/x/a.mod"), nullptr);
    EXPECT_EQ(OpenDataDoc(ProblemMagnetostatics, "/x/a.dms"), nullptr);
    EXPECT_EQ(OpenDataDoc(ProblemHeatDynamics, "/x/a.dms"), nullptr);
}

TEST_F(ProblemDocWithApp, HeatDynamicsHasNoDataDocuments)
{
    // Even a template wrongly put in slot 3 is not used for heat dynamics.
    fw::DocTemplate* wrong = m_app->AddDocTemplate(std::make_unique<fw::DocTemplate>(
        131, "data", "", "", [] { return std::make_unique<PlainDoc>(); }, "\nDoc\nDoc\n\n\n\n"));
    m_app->SetTemplateAt(kDataTemplateSlot + ProblemHeatDynamics, wrong);
    // The document is open under exactly the path asked for below, so a lookup that went by slot
    // and path alone would find it.
    OpenPlain(wrong, m_dir / "x.dat");
    EXPECT_EQ(DataTemplateOf(ProblemHeatDynamics), nullptr);
    EXPECT_EQ(OpenDataDoc(ProblemHeatDynamics, m_dir / "x.dat"), nullptr);
    EXPECT_EQ(ResultsFamilyOf(ProblemHeatDynamics), FamilyNone);
}

TEST(ProblemDocWizard, NewProblemThroughTheWizard)
{
    fw::InstallScriptedUi();
    // The wizard is static and shared by every problem in the process. The destructor removes it
    // even when a failed assertion leaves the test early, so later tests do not meet it.
    struct Restore {
        ~Restore() { CProblemDoc::SetNewProblemWizard(nullptr); }
    } restore;

    CProblemDoc::SetNewProblemWizard([](CProblemDoc&) { return false; });
    {
        CProblemDoc doc;
        EXPECT_FALSE(doc.OnNewDocument()) << "Cancel discards the new problem";
    }

    CProblemDoc::SetNewProblemWizard([](CProblemDoc& copy) {
        EXPECT_EQ(copy.GetPathName(), "/p/asked.pbm");  // the name given for a missing file
        copy.m_nType = ProblemHeatTransfer;
        copy.m_nLinks = 1;
        copy.m_Links[0] = {LinkHeat, "/p/coil.pbm", ProblemCurrentFlow, -1.0f};
        copy.SetPathName("/p/chosen.pbm", false);
        return true;
    });
    CProblemDoc doc;
    // The name is set before OnNewDocument, since the wizard checks for it on the copy it is
    // handed.
    doc.SetPathName("/p/asked.pbm", false);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetPathName(), "/p/chosen.pbm");
    EXPECT_EQ(doc.m_nType, ProblemHeatTransfer);
    EXPECT_EQ(doc.m_Links[0].m_szPath, "/p/coil.pbm");
    // The wizard set one link and left m_nFlags alone, so FlagHasLinks can only come from the
    // recomputation after it accepted.
    EXPECT_EQ(doc.m_nFlags, FlagHasLinks) << "the flags are recomputed";
    EXPECT_TRUE(doc.IsModified());
}
