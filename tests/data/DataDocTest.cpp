// The property data document: opening, saving and time stamps, label
// operations, change notices, life while problems hold it, and snapshots.
#include "data/DataDoc.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataTestSupport.h"

#include "data/DataSnapshot.h"
#include "data/ScalarProps.h"
#include "platform/core/Application.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Errors.h"
#include "platform/core/Frame.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "platform/core/View.h"
#include "resources/ids/CommandsPlatform.h"
#include "shell/ProblemDoc.h"
#include "shell/TemplateSlots.h"

namespace {

using namespace datatest;

// Drives the property data document through opening, saving, label edits, locks and snapshots, and
// checks the state left behind. Plain tests build documents directly and use a scripted user
// interface that records messages and hands out queued answers. Tests that need windows or
// problems use AppFixture, whose application makes TestFrame windows, each holding a RecordingView
// that logs the notices it gets. Two things are shared by all tests and must be left as found: the
// count of live frames and the label sheets installed on CDataDoc.
std::uint32_t Now()
{
    // Seconds cut to 32 unsigned bits, so that the result compares directly with GetTimeStamp().
    return static_cast<std::uint32_t>(std::time(nullptr));
}

using fwtest::TempDir;

// A view that records the notices it gets.
class RecordingView : public fw::View {
public:
    struct Notice {
        long hint;
        std::string name;
    };
    void OnUpdate(fw::View*, long hint, const void* object) override
    {
        // The notice's object is read as a C string, so a sender must pass a label name or null.
        // The text is copied, because the label may be gone when a test looks at it.
        notices.push_back({hint, object ? static_cast<const char*>(object) : ""});
    }
    void OnInitialUpdate() override { ++initialUpdates; }
    std::vector<Notice> notices;
    int initialUpdates = 0;
};

// A child frame with one view, shown or hidden, for the document's life rules.
class TestFrame : public fw::ChildFrame {
public:
    TestFrame(fw::Document* doc, bool* visibleFlag) : m_visible(visibleFlag)
    {
        // The view knows its frame before the document lists it, since tests go from
        // GetViews().at(0) to GetParentFrame() to close a window.
        m_view.SetParentFrame(this);
        doc->AddView(&m_view);
        ++s_count;
    }
    // With the increment in the constructor this counts live frames, so 0 after a close proves
    // that the hidden frame was destroyed too.
    ~TestFrame() override { --s_count; }
    fw::View* GetActiveView() const override { return const_cast<RecordingView*>(&m_view); }
    // A new frame counts as hidden until ActivateFrame is called, and nothing sets it back. A
    // window is therefore hidden by replacing it with a frame that is never activated.
    bool IsFrameVisible() const override { return m_shown; }
    void ActivateFrame() override { m_shown = true; }
    // The frame must come from new, as the registered factory makes it. After this call the caller
    // may not touch the frame or its view, which is a member of it.
    void DestroyFrame() override { delete this; }
    static int s_count;

private:
    bool* m_visible;
    bool m_shown = false;
    RecordingView m_view;
};
// No test resets this, so a frame left alive by one test would upset the counts of the next.
int TestFrame::s_count = 0;

// An application with the magnetostatic data template and the problem template.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ui = &fw::InstallScriptedUi();
        m_app = std::make_unique<fw::Application>();
        // A document that keeps making itself windows is stopped after
        // kFrameLimit of them, so such a fault fails a test instead of hanging it.
        fw::RegisterFrameKind("TestDataFrame", [this](fw::DocTemplate&, fw::Document* doc, fw::Frame*) -> fw::Frame* {
            // The increment comes first, so calls 1 to 50 give a frame and call 51 gives null. A
            // test may set the counter back to 0 to count only the frames made from there on.
            if (++m_framesMade > kFrameLimit)
                return nullptr;
            return new TestFrame(doc, nullptr);
        });
        // The application takes the template over and hands back a plain pointer, which is valid
        // only as long as m_app lives.
        m_dataTemplate = m_app->AddDocTemplate(std::make_unique<fw::DocTemplate>(
            132, "CDataDocMS", "TestDataFrame", "CDataTreeView", [] { return CreateDataDoc(1); },
            "\nData\nMagnetostatics Data File\nMagnetostatics Data Files (*.dms)\n.dms\nVellumet.MSData\nx"));
        // The offset 1 is the type number that the factory above passes to CreateDataDoc.
        m_app->SetTemplateAt(kDataTemplateSlot + 1, m_dataTemplate);
        // Frame and view names are empty, so tests make problems with CreateNewDocument and add
        // views by hand.
        m_problemTemplate = m_app->AddDocTemplate(std::make_unique<fw::DocTemplate>(
            129, "CProblemDoc", "", "", [] { return std::make_unique<CProblemDoc>(); },
            "\nProblem\nVellumet Problem\nVellumet Problems (*.pbm)\n.pbm\nVellumet.Problem\nx"));
        m_app->SetTemplateAt(kProblemTemplateSlot, m_problemTemplate);
    }
    void TearDown() override
    {
        // The application goes first, while the frame kind its template names is still registered.
        // The factory captured this fixture, so it must be unregistered before the fixture ends.
        m_app.reset();
        fw::UnregisterFrameKind("TestDataFrame");
    }

    static constexpr int kFrameLimit = 50;
    int m_framesMade = 0;
    fw::ScriptedUi* m_ui = nullptr;
    std::unique_ptr<fw::Application> m_app;
    fw::DocTemplate* m_dataTemplate = nullptr;
    fw::DocTemplate* m_problemTemplate = nullptr;
    TempDir m_dir;
};

// Names come in list order, so comparing the result with a vector checks the order as well as the
// content.
std::vector<std::string> Names(const CLabelList& list)
{
    std::vector<std::string> names;
    for (const CLabelItem* label : list)
        names.emplace_back(label->Name());
    return names;
}

}  // namespace

// --- opening, saving, time stamps ------------------------------------------------------

TEST(DataDoc, EveryTypeHasItsClassFormatAndTitle)
{
    // Indexed by problem type. Number 3 has no document, so its format name is empty and
    // CreateDataDoc gives null for it.
    const char* formats[] = {"Electrostatics Data Item", "Magnetics Data Item", "Heat Transfer Data Item", "",
                             "Stress Analysis Data Item", "Current Flow Data Item", "Harmonic Magnetics Data Item"};
    for (int type = 0; type < 7; ++type) {
        std::unique_ptr<CDataDoc> doc = CreateDataDoc(type);
        EXPECT_EQ(doc == nullptr, type == 3);
        EXPECT_STREQ(DataClipboardFormatName(type), formats[type]);
        if (doc) {
            EXPECT_EQ(doc->GetProblemType(), type);
            EXPECT_STREQ(doc->GetClipboardFormatName(), formats[type]);
            // Type 0 gives 3002 and type 6 gives 3008. Type 3 would fall on 3005 but gets 0, as
            // checked after the loop.
            EXPECT_EQ(DataTitleSuffixId(type), 3002 + type);
            for (int kind = 0; kind < 3; ++kind)
                EXPECT_EQ(doc->GetLabelList(kind).GetKind(), kind);
        }
    }
    EXPECT_EQ(DataTitleSuffixId(3), 0);
    EXPECT_EQ(fw::LoadString(DataTitleSuffixId(1)), " - magnetics data");
    EXPECT_EQ(fw::LoadString(DataTitleSuffixId(6)), " - time-harmonic magnetics data");
    // One past the last type: an unknown number gives null and does not throw.
    EXPECT_EQ(CreateDataDoc(7), nullptr);
}

TEST(DataDoc, OpensTheGoldenFileWithItsStamp)
{
    fw::InstallScriptedUi();
    CDataDocMS doc;
    ASSERT_TRUE(doc.OnOpenDocument(kGolden));
    EXPECT_EQ(doc.GetTimeStamp(), 1700000000u);
    // Loading fills the label lists but must not count as a change.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(Names(doc.GetLabelList(LabelBlock)), (std::vector<std::string>{"Air", "Iron"}));
}

TEST(DataDoc, FileOfAnotherTypeFailsToLoadAndLeavesTheDocumentEmpty)
{
    auto& ui = fw::InstallScriptedUi();
    CDataDocES doc;
    // The label is there before the load, so the count of 0 at the end shows that a failed load
    // drops the old content, not just that nothing was read.
    doc.NewLabel(LabelBlock);
    EXPECT_FALSE(doc.OnOpenDocument(kGolden));
    EXPECT_EQ(ui.Messages().size(), 1u);  // the framework's report of the failed load
    EXPECT_EQ(doc.GetLabelList(LabelBlock).GetCount(), 0);
}

TEST(DataDoc, StampIsTheTimeOfTheLastChangeAndSavingWritesTheRightOne)
{
    fw::InstallScriptedUi();
    TempDir dir;
    const std::string path = dir.File("stamps.dms");
    CDataDocMS doc;
    // A stamp far in the past, so that any renewal to the current time would show at once.
    doc.SetTimeStamp(1000);
    doc.SetModifiedFlag(0);
    EXPECT_EQ(doc.GetTimeStamp(), 1000u);  // clearing does not renew

    // Unmodified: the document's own stamp is written.
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // A fresh document is used for reading, so the stamp can only come from the file.
    CDataDocMS read1;
    ASSERT_TRUE(read1.OnOpenDocument(path));
    EXPECT_EQ(read1.GetTimeStamp(), 1000u);

    // Modified: the time of saving is written, and the document takes that
    // stamp, as reading its file again would give it: results solved from
    // the file before the save must not look newer than the document.
    const std::uint32_t before = Now();
    doc.NewLabel(LabelVertex);
    const std::uint32_t changed = doc.GetTimeStamp();
    EXPECT_GE(changed, before);
    // This moves the stamp back but leaves the document modified. If saving wrote the time of the
    // change, read2 would get 2000 and fail the check against before.
    doc.SetTimeStamp(2000);  // as if the change had been long ago
    ASSERT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.IsModified());
    CDataDocMS read2;
    ASSERT_TRUE(read2.OnOpenDocument(path));
    EXPECT_GE(read2.GetTimeStamp(), before);
    EXPECT_LE(read2.GetTimeStamp(), Now());
    EXPECT_EQ(doc.GetTimeStamp(), read2.GetTimeStamp());
    EXPECT_EQ(read2.GetLabelList(LabelVertex).GetCount(), 1);
}

TEST(DataDoc, FailedSaveKeepsTheOldFile)
{
    auto& ui = fw::InstallScriptedUi();
    TempDir dir;
    const std::string path = dir.File("keep.dms");
    CDataDocMS doc;
    doc.NewLabel(LabelBlock);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const Bytes saved = ReadFileBytes(path);
    // The save is expected to fail with this many edge labels. They go straight into the list and
    // not through NewLabel, so the test sets the modified flag itself.
    for (int i = 0; i < 32768; ++i)
        doc.GetLabelList(LabelEdge).AddLabel("e");
    doc.SetModifiedFlag();
    // Set after the flag, because recording a change renews the stamp and would overwrite 2000.
    doc.SetTimeStamp(2000);
    EXPECT_FALSE(doc.OnSaveDocument(path));
    // Comparing all bytes also catches an old file that was cut short or partly overwritten.
    EXPECT_EQ(ReadFileBytes(path), saved);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetTimeStamp(), 2000u) << "a failed save keeps the time of the change";
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_NE(ui.Messages().back().text.find("keep.dms"), std::string::npos);
}

TEST_F(AppFixture, MissingFileAsksWhetherToCreateIt)
{
    const std::string path = m_dir.File("new.dms");
    {
        CDataDocMS doc;
        // The answer must be queued before the call that asks, since the question is answered
        // inside OnOpenDocument.
        m_ui->PushAnswer(fw::AnswerCancel);
        EXPECT_FALSE(doc.OnOpenDocument(path));
        ASSERT_EQ(m_ui->Texts().size(), 1u);
        EXPECT_EQ(m_ui->Texts()[0], path + " does not exist. Do you want to create it now?");
        // The low four bits of message box flags hold the button set; the mask drops the icon and
        // other bits.
        EXPECT_EQ(m_ui->Messages()[0].flags & 0xF, static_cast<unsigned>(fw::MbOkCancel));
    }
    {
        CDataDocMS doc;
        m_ui->PushAnswer(fw::AnswerOk);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.GetPathName(), path);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_FALSE(std::filesystem::exists(path));  // written only when saved
        // An accepted new document heads the recent files although nothing is on disk yet.
        EXPECT_EQ(m_app->RecentFiles().Get(0), path);
    }
    {
        // Quiet (a problem opening its data file): no question.
        fw::QuietScope quiet;
        CDataDocMS doc;
        // Drops the two questions recorded above, so that an empty list means no new one. The file
        // still does not exist, because the second document was never saved.
        m_ui->Clear();
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_TRUE(m_ui->Texts().empty());
    }
}

// --- label operations -----------------------------------------------------------------

TEST(DataDoc, LabelOperationsMarkTheDocumentModified)
{
    auto& ui = fw::InstallScriptedUi();
    CDataDocES doc;
    // A taken name gets the next number, starting at (2). Names are unique within a kind only, so
    // the first edge label is again plain "New Label".
    EXPECT_EQ(doc.NewLabel(LabelBlock)->Name(), "New Label");
    EXPECT_EQ(doc.NewLabel(LabelBlock)->Name(), "New Label (2)");
    EXPECT_EQ(doc.NewLabel(LabelBlock)->Name(), "New Label (3)");
    EXPECT_EQ(doc.NewLabel(LabelEdge)->Name(), "New Label");
    EXPECT_TRUE(doc.IsModified());

    // The flag is cleared before each operation so that each must set it on its own.
    doc.SetModifiedFlag(0);
    doc.RenameLabel("New Label", "Air", LabelBlock);
    EXPECT_TRUE(doc.IsModified());
    doc.SetModifiedFlag(0);
    // The target name is taken: the rename throws, reports one message and leaves the document
    // unmodified.
    EXPECT_THROW(doc.RenameLabel("Air", "New Label (2)", LabelBlock), fw::UserError);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ui.Messages().size(), 1u);

    doc.RemoveLabel("New Label (3)", LabelBlock);
    EXPECT_TRUE(doc.IsModified());
    // A rename keeps the label's place, so "Air" is still first.
    EXPECT_EQ(Names(doc.GetLabelList(LabelBlock)), (std::vector<std::string>{"Air", "New Label (2)"}));
}

TEST(DataDoc, CopyAndPasteBetweenDocuments)
{
    fw::InstallScriptedUi();
    CDataDocES a, b;
    CLabelItem* label = a.NewLabel(LabelBlock);
    CBlockPropsES props;
    // Different values for the two directions, so that a mix-up of ex and ey shows when ey is read
    // back.
    props.ex = 1e-11f, props.ey = 2e-11f;
    PackBlockPropsES(*label, props);
    a.RenameLabel("New Label", "Glass", LabelBlock);

    // The record carries the label's kind in its first byte, which is why PasteLabel needs no kind
    // argument.
    const Bytes record = a.CopyLabel("Glass", LabelBlock);
    ASSERT_FALSE(record.empty());
    // A label of another kind or an unknown name gives an empty record, not an exception.
    EXPECT_TRUE(a.CopyLabel("Glass", LabelEdge).empty());
    EXPECT_TRUE(a.CopyLabel("Steel", LabelBlock).empty());

    EXPECT_EQ(b.PasteLabel(record)->Name(), "Glass");
    EXPECT_EQ(b.PasteLabel(record)->Name(), "Glass (2)");
    EXPECT_TRUE(b.IsModified());
    CBlockPropsES back;
    UnpackBlockPropsES(*b.GetLabelList(LabelBlock).FindLabel("Glass (2)"), back);
    EXPECT_EQ(back.ey, 2e-11f);

    // Both bad pastes below must leave no trace: the flag stays clear and the count stays at 2.
    b.SetModifiedFlag(0);
    Bytes bad = record;
    bad[0] = 7;  // not a label kind
    EXPECT_THROW(b.PasteLabel(bad), fw::ArchiveError);
    EXPECT_THROW(b.PasteLabel(Bytes(record.begin(), record.begin() + 10)), fw::Exception);
    EXPECT_FALSE(b.IsModified());
    EXPECT_EQ(b.GetLabelList(LabelBlock).GetCount(), 2);
}

TEST(DataDoc, EditLabelKeepsANewLabelOnlyWhenConfirmed)
{
    fw::InstallScriptedUi();
    int answer = 0;
    int seenClass = -1;
    // The sheet is stored for all documents of this type and captures locals by reference, so it
    // must be removed before the test returns.
    CDataDoc::SetLabelSheet(1, LabelBlock, [&](CDataDoc&, CLabelItem& label, int modelClass, int) {
        seenClass = modelClass;
        EXPECT_EQ(label.Name(), "Rotor");
        return answer;
    });
    CDataDocMS doc;
    EXPECT_EQ(doc.EditLabel("Rotor", LabelBlock), 0);  // cancelled
    EXPECT_EQ(doc.GetLabelList(LabelBlock).GetCount(), 0);
    EXPECT_FALSE(doc.IsModified());
    // With no problem using the document, the sheet gets the plane-parallel class.
    EXPECT_EQ(seenClass, ClassPlaneParallel);

    answer = 1;
    EXPECT_EQ(doc.EditLabel("Rotor", LabelBlock), 1);  // confirmed without properties
    ASSERT_NE(doc.GetLabelList(LabelBlock).FindLabel("Rotor"), nullptr);
    EXPECT_FALSE(doc.GetLabelList(LabelBlock).FindLabel("Rotor")->HasProperties());
    EXPECT_TRUE(doc.IsModified());

    // A plain document (as a solving thread builds it) has no sheets.
    CDataDoc plain(1);
    // The sheet is still installed and would answer 1, so 0 shows that it was not run for this
    // document.
    EXPECT_EQ(plain.EditLabel("Rotor", LabelBlock), 0);
    EXPECT_EQ(plain.GetLabelList(LabelBlock).GetCount(), 0);
    CDataDoc::SetLabelSheet(1, LabelBlock, nullptr);
}

// --- notices and life ------------------------------------------------------------------

TEST_F(AppFixture, ChangesReachTheDocumentsViewsAndTheProblemsThatUseIt)
{
    auto* doc = static_cast<CDataDoc*>(m_dataTemplate->OpenDocumentFile(m_dir.File("n.dms"), true));
    ASSERT_NE(doc, nullptr);
    auto* problem = static_cast<CProblemDoc*>(m_problemTemplate->CreateNewDocument());
    auto* other = static_cast<CProblemDoc*>(m_problemTemplate->CreateNewDocument());
    // These views live on the stack while the problems hold pointers to them, so they must be
    // removed at the end.
    RecordingView problemView, otherView;
    problem->AddView(&problemView);
    other->AddView(&otherView);
    // This link alone makes the problem a user of the document. The other problem has none and
    // must hear nothing.
    problem->m_pLibraryDoc = doc;
    problem->m_nClass = ClassAxisymmetric;

    const CLabelItem* label = doc->NewLabel(LabelEdge);
    // NewLabel sends no notice itself: exactly one arrives after both calls, and it comes from
    // here.
    doc->UpdateAllViewsAndProblems(nullptr, LabelEdge, label->GetName());
    auto* treeView = static_cast<RecordingView*>(doc->GetViews().at(0));
    ASSERT_EQ(treeView->notices.size(), 1u);
    EXPECT_EQ(treeView->notices[0].hint, LabelEdge);
    EXPECT_EQ(treeView->notices[0].name, "New Label");
    ASSERT_EQ(problemView.notices.size(), 1u);
    EXPECT_EQ(problemView.notices[0].name, "New Label");
    EXPECT_TRUE(otherView.notices.empty());

    // The sheet gets the class of the first problem that uses the document.
    int seenClass = -1;
    CDataDoc::SetLabelSheet(1, LabelEdge, [&](CDataDoc&, CLabelItem&, int modelClass, int) {
        seenClass = modelClass;
        return 0;
    });
    doc->EditLabel("New Label", LabelEdge);
    EXPECT_EQ(seenClass, ClassAxisymmetric);
    CDataDoc::SetLabelSheet(1, LabelEdge, nullptr);

    // Undone by hand, because the local views end before TearDown closes the application.
    problem->m_pLibraryDoc = nullptr;
    problem->RemoveView(&problemView);
    other->RemoveView(&otherView);
}

TEST_F(AppFixture, LockedDocumentOutlivesItsLastWindowAndClosesWithTheLastUnlock)
{
    auto* doc = static_cast<CDataDoc*>(m_dataTemplate->OpenDocumentFile(m_dir.File("life.dms"), true));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsShown());
    // Stands for a problem holding the document; the new label then gives it unsaved changes to
    // lose.
    doc->Lock();
    doc->NewLabel(LabelBlock);

    // The user closes the only window: a hidden frame keeps the document.
    fw::Frame* frame = doc->GetViews().at(0)->GetParentFrame();
    // The frame deletes itself here, so the pointer is dead afterwards. The count stays at 1
    // because a hidden frame replaces the closed one.
    frame->DestroyFrame();
    ASSERT_EQ(m_dataTemplate->GetDocuments().size(), 1u);
    EXPECT_EQ(TestFrame::s_count, 1);
    EXPECT_FALSE(doc->IsShown());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(m_app->IsQuiet());  // the quiet flag is restored

    // The last problem lets go: the document and its hidden frame go.
    doc->Unlock();
    EXPECT_TRUE(m_dataTemplate->GetDocuments().empty());
    EXPECT_EQ(TestFrame::s_count, 0);
}

// File/Close on the window of a document that a problem holds does what
// closing the window does: one question, the window goes, and the document
// stays in one hidden frame with its unsaved changes after No.
TEST_F(AppFixture, FileCloseOfALockedDocumentKeepsItInOneHiddenFrame)
{
    auto* doc = static_cast<CDataDoc*>(m_dataTemplate->OpenDocumentFile(m_dir.File("held.dms"), true));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsShown());
    doc->Lock();
    doc->NewLabel(LabelBlock);

    // Opening already made one frame; from 0 the counter shows only the frames made by the close.
    m_framesMade = 0;
    // Answers the question about saving: No writes nothing, but the changes stay in memory and the
    // document stays modified.
    m_ui->PushAnswer(fw::AnswerNo);
    EXPECT_TRUE(doc->ExecuteCommand(ID_FILE_CLOSE));
    ASSERT_EQ(m_framesMade, 1) << "a hidden frame, once";
    ASSERT_EQ(m_dataTemplate->GetDocuments().size(), 1u);
    EXPECT_EQ(TestFrame::s_count, 1);
    EXPECT_FALSE(doc->IsShown());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetLabelList(LabelBlock).GetCount(), 1);
    EXPECT_FALSE(m_app->IsQuiet());

    doc->Unlock();
    EXPECT_TRUE(m_dataTemplate->GetDocuments().empty());
    EXPECT_EQ(TestFrame::s_count, 0);
}

TEST_F(AppFixture, UnlockedDocumentStaysWhileAWindowShowsIt)
{
    auto* doc = static_cast<CDataDoc*>(m_dataTemplate->OpenDocumentFile(m_dir.File("shown.dms"), true));
    doc->Lock();
    // The last lock goes while a window is visible, so the document must stay. Closing that window
    // then ends it, with no hidden frame to keep it.
    doc->Unlock();
    ASSERT_EQ(m_dataTemplate->GetDocuments().size(), 1u);
    doc->GetViews().at(0)->GetParentFrame()->DestroyFrame();
    EXPECT_TRUE(m_dataTemplate->GetDocuments().empty());
}

// --- snapshots --------------------------------------------------------------------------

TEST(DataSnapshot, IsNotAffectedByLaterEdits)
{
    fw::InstallScriptedUi();
    // Held by a pointer so that the document can be destroyed while the worker is still reading.
    auto doc = std::make_unique<CDataDocMS>();
    ASSERT_TRUE(doc->OnOpenDocument(kGolden));
    doc->SetPathName(kGolden, false);
    // The snapshot takes the path and stamp of this moment, so the path must be set before.
    std::shared_ptr<const CDataSnapshot> snapshot = doc->TakeSnapshot();
    EXPECT_EQ(snapshot->GetProblemType(), 1);
    EXPECT_EQ(snapshot->GetTimeStamp(), 1700000000u);
    EXPECT_EQ(snapshot->GetPathName(), kGolden);

    // A solving thread reads the snapshot while the interface edits and
    // finally closes the document.
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread worker([&] {
        // Should the edits end before the thread first runs, stop is already true but reads is 0,
        // so at least one pass is made.
        while (!stop || reads == 0) {
            const CLabelItem* air = snapshot->FindLabel(LabelBlock, "Air");
            CBlockPropsMS props;
            if (air)
                UnpackBlockPropsMS(*air, props);
            // The edits below write only 1 to 200 into nux, so a snapshot sharing the document's
            // data would show a wrong value here.
            EXPECT_EQ(props.nux, 795774.7f);
            EXPECT_EQ(props.J, 1e6f);
            ++reads;
        }
    });
    // Each pass rewrites "Air" and lengthens the list, so both the label's content and the list
    // itself change under the reader.
    for (int i = 0; i < 200; ++i) {
        CBlockPropsMS changed;
        changed.nux = static_cast<float>(i + 1);
        PackBlockPropsMS(*doc->GetLabelList(LabelBlock).FindLabel("Air"), changed);
        doc->NewLabel(LabelBlock);
    }
    doc->RemoveLabel("Air", LabelBlock);
    doc.reset();
    stop = true;
    // The worker uses locals by reference and must end before they do.
    worker.join();
    EXPECT_NE(snapshot->FindLabel(LabelBlock, "Iron"), nullptr);
    // Still "Air" and "Iron": neither the 200 added labels nor the removal reached the snapshot.
    EXPECT_EQ(snapshot->GetLabelList(LabelBlock).GetCount(), 2);
    // Kinds run from 0 to 2; another number finds nothing and gives null.
    EXPECT_EQ(snapshot->FindLabel(3, "Air"), nullptr);
}

TEST(DataSnapshot, ReadFromDiskAndDataBeforeLibrary)
{
    std::shared_ptr<const CDataSnapshot> library = ReadDataSnapshot(kGolden, 1);
    EXPECT_EQ(library->GetLabelList(LabelEdge).GetCount(), 1);
    // The second argument is the type the file must have: a wrong type is an archive error, a
    // missing file a file error.
    EXPECT_THROW(ReadDataSnapshot(kGolden, 0), fw::ArchiveError);
    EXPECT_THROW(ReadDataSnapshot(kGolden + ".missing", 1), fw::FileError);

    CDataDocMS doc;
    doc.GetLabelList(LabelBlock).AddLabel("Air");
    std::shared_ptr<const CDataSnapshot> data = doc.TakeSnapshot();
    // "Air" is in both: the data document's wins; "Iron" only in the library.
    EXPECT_EQ(FindLabelIn(data.get(), library.get(), LabelBlock, "Air"), data->FindLabel(LabelBlock, "Air"));
    // Comparing pointers, not names, shows which of the two snapshots the label came from.
    EXPECT_EQ(FindLabelIn(data.get(), library.get(), LabelBlock, "Iron"), library->FindLabel(LabelBlock, "Iron"));
    // Names are matched with case, and either snapshot may be null.
    EXPECT_EQ(FindLabelIn(nullptr, library.get(), LabelBlock, "iron"), nullptr);
    EXPECT_EQ(FindLabelIn(nullptr, nullptr, LabelBlock, "Iron"), nullptr);
}
