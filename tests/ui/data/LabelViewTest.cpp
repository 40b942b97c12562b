// The label trees with real data documents and a test label sheet: renaming,
// the clipboard, undefined names from the models of open problems, drag and
// drop between trees decided by the real drop events, and random sequences
// of edits after which every tree shows exactly its documents' labels.
//
// With VELLUMET_GRAB_DIR set, a tree with labels of every image and the drop
// menu are saved there (label-tree.png, drop-menu.png).
#include "data/ui/DataTreeView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/ScalarProps.h"
#include "data/ui/LabelImages.h"
#include "platform/core/Application.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Errors.h"
#include "platform/core/ScriptedUi.h"
#include "platform/qt/ClipboardFormats.h"
#include "platform/qt/ViewFactory.h"
#include "resources/CommandIds.h"
#include "shell/ProblemDoc.h"
#include "shell/ProblemDocuments.h"
#include "shell/TemplateSlots.h"
#include "shell/ProblemWorld.h"
#include "support/TempDir.h"
#include "support/TestUi.h"
#include "ui/foundation/PopupTestSupport.h"

namespace {

using Names = std::vector<std::string>;

// Runs a few event passes so that events posted while others are handled are also delivered before
// a test looks at the trees. It takes what is pending and never waits for something to happen.
void Pump()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

// Delivers the press and the release straight to the widget, so the test does not depend on
// keyboard focus. Both go to the same pointer, so the target has to survive its own key press.
void SendKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// The test sheet: OK gives a label without properties some, and takes them
// from one that has them; Cancel changes nothing.
int g_sheetAnswer = 1;
int TestSheet(CDataDoc& doc, CLabelItem& label, int, int)
{
    // Checked before anything is touched, so Cancel leaves both the label's stream and the
    // modified flag as they were. The return value is the dialog's result: 0 for Cancel, 1 for OK.
    if (!g_sheetAnswer)
        return 0;
    if (label.HasProperties()) {
        label.ClearStream();
    } else if (label.GetKind() == LabelBlock) {
        PackBlockPropsES(label, CBlockPropsES{0, 2.0f, 3.0f, 0.0f});
    } else if (label.GetKind() == LabelEdge) {
        CEdgeProps edge;
        edge.mode = CEdgeProps::Value;
        edge.U0 = 1.0f;
        PackEdgeProps(label, edge);
    } else {
        PackVertexProps(label, CVertexProps{CVertexProps::Value, 1.0f, 0.0f});
    }
    // OK marks the document modified in every branch. A test that later checks IsModified
    // therefore clears the flag after adding labels with properties.
    doc.SetModifiedFlag();
    return 1;
}

// A data tree whose drags are delivered by the test.
class TestTreeView : public CDataTreeView {
public:
    // Plays the part of the drag loop: it gets the dragged data and returns the effect the target
    // took. While it is empty, a drag ends at once with no effect.
    std::function<Qt::DropAction(QMimeData&)> onDrag;

protected:
    // The data is lent to the callback by reference and destroyed when this returns, so the
    // callback must deliver the drop before it returns and must not keep the object.
    Qt::DropAction ExecDrag(std::unique_ptr<QMimeData> mime, Qt::DropActions) override
    {
        return onDrag ? onDrag(*mime) : Qt::IgnoreAction;
    }
};

// A view that counts the notices of its document.
class CountingView : public fw::View {
public:
    // Only counts; the sender and the hint are ignored, so a change announced in two parts counts
    // as two.
    void OnUpdate(fw::View*, long, const void*) override { ++notices; }
    // Left empty so that an initial update is not mistaken for a change notice.
    void OnInitialUpdate() override {}
    int notices = 0;
};

// Drag enter, move and drop on the target's window at `pos`, as the drag
// manager sends them; the effect the target accepted, or none.
Qt::DropAction DeliverDrop(CLabelView& target, const QMimeData& mime, QPoint pos, Qt::MouseButtons buttons,
                           Qt::KeyboardModifiers modifiers)
{
    // A scrolling tree receives its drag events on the viewport, and the positions from PointOf
    // are in the viewport's coordinates too.
    QWidget* port = target.viewport();
    // Both effects are offered every time, so the choice between them comes from the target's
    // reading of the buttons and keys.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, offered, &mime, buttons, modifiers);
    QApplication::sendEvent(port, &enter);
    // A target that refuses the enter gets neither a move nor a leave, because for it the drag
    // never began.
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(pos, offered, &mime, buttons, modifiers);
    QApplication::sendEvent(port, &move);
    if (!move.isAccepted()) {
        // The target accepted the enter, so it is told that the drag is over and can drop whatever
        // state it keeps for a drag above it.
        QDragLeaveEvent leave;
        QApplication::sendEvent(port, &leave);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(QPointF(pos), offered, &mime, buttons, modifiers);
    QApplication::sendEvent(port, &drop);
    // The action is read back from the event, because the target may settle on another one than
    // was proposed, for instance after asking the drop menu.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// One row of a branch as the tree shows it.
struct Row {
    // The label's name as bytes; for the placeholder, the text it displays.
    std::string name;
    int image;
    bool placeholder;
    bool operator==(const Row&) const = default;
};

// Lets a failed comparison print readable rows: a block label without properties appears as Air/4,
// the placeholder of the block branch as [None defined/2].
std::ostream& operator<<(std::ostream& os, const Row& row)
{
    return os << (row.placeholder ? "[" : "") << row.name << "/" << row.image << (row.placeholder ? "]" : "");
}

// Reads the rows in the order the tree holds them, so comparing with Expected checks the sorting
// as well as the contents. A missing branch gives no rows, which never matches, as Expected always
// has at least one.
std::vector<Row> Shown(CLabelView& view, int kind)
{
    std::vector<Row> rows;
    QTreeWidgetItem* branch = view.BranchItem(kind, 0);
    // The placeholder is recognised by the object its item points to and not by its text, so a
    // label that happened to be named "None defined" would still count as a label.
    const CTreeItem* placeholder = &view.Group(0)->m_none[static_cast<std::size_t>(kind)];
    for (int i = 0; branch && i < branch->childCount(); ++i) {
        QTreeWidgetItem* item = branch->child(i);
        const bool isPlaceholder = CTreeViewEx::ItemObject(item) == placeholder;
        // Labels go through LabelName because the displayed text can differ from the stored bytes
        // when a name is not valid UTF-8.
        rows.push_back({isPlaceholder ? item->text(0).toStdString() : CLabelView::LabelName(item),
                        CTreeViewEx::GetItemImage(item), isPlaceholder});
    }
    return rows;
}

// What a branch must show: the document's labels and the used names it does
// not define (each once), sorted as the tree sorts; the placeholder alone
// in an empty branch.
std::vector<Row> Expected(const CDataDoc& doc, int kind, const Names& used)
{
    // Defined labels come first and used names are added after them. With iron and Air defined and
    // coil and iron used, iron is already known, coil is added, and the sorted result is Air,
    // coil, iron.
    std::vector<Row> rows;
    const CLabelList& list = doc.GetLabelList(kind);
    for (const CLabelItem* label : list)
        rows.push_back({std::string(label->Name()), DefinedLabelImage(kind, label->HasProperties()), false});
    for (const std::string& name : used) {
        // Two lookups are needed: the document's list covers defined names, and the rows gathered
        // so far cover a name that appears twice among the used ones.
        bool known = list.FindLabel(name) != nullptr;
        for (const Row& row : rows)
            known = known || row.name == name;
        if (!known)
            rows.push_back({name, UndefinedLabelImage(kind), false});
    }
    // The sort is stable, so names the tree's order treats as equal stay as they were gathered:
    // defined labels in list order, then undefined names.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return CTreeViewEx::SortsBefore(QString::fromStdString(a.name), QString::fromStdString(b.name));
    });
    // Tested only after the used names were added, since one undefined name is enough to keep the
    // placeholder out of a branch.
    if (rows.empty())
        rows.push_back({"None defined", DefinedLabelImage(kind, true), true});
    return rows;
}

class LabelViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ui = &fw::InstallScriptedUi();
        m_app = std::make_unique<fw::Application>();
        // The application owns the template; the raw pointer is kept so that NewProblem can create
        // documents through it.
        m_problemTemplate = m_app->AddDocTemplate(std::make_unique<fw::DocTemplate>(
            129, "CProblemDoc", "", "", [] { return std::make_unique<CProblemDoc>(); },
            "\nProblem\nVellumet Problem\nVellumet Problems (*.pbm)\n.pbm\nVellumet.Problem\nx"));
        m_app->SetTemplateAt(kProblemTemplateSlot, m_problemTemplate);
        g_sheetAnswer = 1;
        // The sheets are static settings of CDataDoc, shared by all tests in the process, which is
        // why TearDown sets them back to null. Only electrostatics gets one, as no test here opens
        // the properties of a heat label.
        for (int kind = 0; kind < kLabelKindCount; ++kind)
            CDataDoc::SetLabelSheet(ProblemElectrostatics, kind, TestSheet);
    }
    void TearDown() override
    {
        // The links are cut first, while the problem documents still exist. The data documents
        // belong to m_docs, so a problem must not go on using one during the teardown that
        // follows.
        for (CProblemDoc* problem : m_problems)
            problem->m_pDataDoc = nullptr;
        // Views go before the documents they are attached to, and the application before the data
        // documents, so nothing is left pointing at a destroyed document.
        m_views.clear();
        m_app.reset();
        m_docs.clear();
        for (int kind = 0; kind < kLabelKindCount; ++kind)
            CDataDoc::SetLabelSheet(ProblemElectrostatics, kind, nullptr);
    }

    CDataDoc* NewDoc(const std::string& name, int type = ProblemElectrostatics)
    {
        std::unique_ptr<CDataDoc> doc = CreateDataDoc(type);
        // The unique_ptr in m_docs owns the document, so it must not delete itself as well.
        doc->SetAutoDelete(false);
        // The path only gives the document its title and identity; no data file is written here.
        // NewProblem copies the same path into the problem.
        doc->SetPathName(m_dir / name, false);
        m_docs.push_back(std::move(doc));
        return m_docs.back().get();
    }
    // Builds a live tree on the document. The pointer stays valid until m_views is cleared. Tests
    // add their labels and problems first and create the view afterwards, so the initial update
    // finds them.
    TestTreeView* NewView(CDataDoc* doc)
    {
        auto view = std::make_unique<TestTreeView>();
        // Attached before the initial update, which needs the document to fill the tree.
        doc->AddView(view.get());
        view->resize(320, 480);
        view->show();
        view->OnInitialUpdate();
        // An item below a collapsed parent has no visible rectangle, so without this PointOf could
        // not give a usable position for a drag or a drop.
        view->expandAll();
        m_views.push_back(std::move(view));
        return m_views.back().get();
    }
    // An open problem whose data document is `doc` and whose model uses `labels`.
    CProblemDoc* NewProblem(CDataDoc* doc, const std::vector<world::ModelLabel>& labels)
    {
        // Numbered by the problems made so far, giving m0.mod, m1.mod and so on, so that two
        // problems in one test do not overwrite each other's model.
        const std::string model = m_dir / ("m" + std::to_string(m_problems.size()) + ".mod");
        fwtest::WriteFileBytes(model, world::ModelFileBytes(1000, labels));
        // The cast holds because the template's factory creates nothing but CProblemDoc. The test
        // does not own the result and keeps it only to unlink it in TearDown.
        auto* problem = static_cast<CProblemDoc*>(m_problemTemplate->CreateNewDocument());
        problem->m_nType = ProblemElectrostatics;
        problem->m_szModelPath = model;
        problem->m_szDataPath = doc->GetPathName();
        problem->m_pDataDoc = doc;
        m_problems.push_back(problem);
        return problem;
    }
    // Writes straight into the label list and sends no notice, so an existing tree would not learn
    // of it. The returned pointer belongs to the document.
    static CLabelItem* AddLabel(CDataDoc* doc, int kind, const std::string& name, bool withProperties)
    {
        CLabelItem* label = doc->GetLabelList(kind).AddLabel(name);
        // Borrows the test sheet to fill in the properties. This works only while g_sheetAnswer is
        // nonzero, and it sets the modified flag as a side effect.
        if (withProperties)
            TestSheet(*doc, *label, 0, 0);
        return label;
    }
    // Every branch of the view shows what the document holds.
    static void ExpectTree(CLabelView& view, const CDataDoc& doc, const std::array<Names, 3>& used, int step = -1)
    {
        // Uses EXPECT so that a mismatch in one branch still lets the others be compared and
        // reported. A step of -1 in the message means the check was not part of a sequence.
        for (int kind = 0; kind < kLabelKindCount; ++kind)
            EXPECT_EQ(Shown(view, kind), Expected(doc, kind, used[static_cast<std::size_t>(kind)]))
                << "kind " << kind << " after step " << step;
    }
    // A missing label gives an empty vector, so a comparison fails instead of crashing. Tests that
    // compare two streams also check that one is not empty, because otherwise two empty ones would
    // pass as equal.
    static std::vector<std::uint8_t> Stream(const CLabelItem* label)
    {
        return label ? std::vector<std::uint8_t>(label->Stream().begin(), label->Stream().end())
                     : std::vector<std::uint8_t>{};
    }
    // The centre of the item in viewport coordinates. The item has to be laid out and its parents
    // expanded, which NewView takes care of.
    static QPoint PointOf(CLabelView& view, QTreeWidgetItem* item)
    {
        return view.visualItemRect(item).center();
    }

    fw::ScriptedUi* m_ui = nullptr;
    fwtest::TempDir m_dir;
    std::unique_ptr<fw::Application> m_app;
    fw::DocTemplate* m_problemTemplate = nullptr;
    std::vector<std::unique_ptr<CDataDoc>> m_docs;  // destroyed after the views
    std::vector<std::unique_ptr<TestTreeView>> m_views;
    std::vector<CProblemDoc*> m_problems;
};

}  // namespace

TEST_F(LabelViewTest, TheTreeShowsEveryLabelWithItsImageAndTheUsedNames)
{
    CDataDoc* doc = NewDoc("a.des");
    AddLabel(doc, LabelBlock, "iron", true);
    AddLabel(doc, LabelBlock, "Air", false);
    AddLabel(doc, LabelEdge, "ground", true);
    AddLabel(doc, LabelEdge, "open", false);
    AddLabel(doc, LabelVertex, "charge", true);
    AddLabel(doc, LabelVertex, "tip", false);
    // The number is a set of bits for the kinds a name is used as: 1 for blocks, 2 for edges, 4
    // for vertices. Here iron is both defined and used and must appear once, while coil, wall and
    // pin are undefined.
    NewProblem(doc, {{"coil", 1}, {"iron", 1}, {"wall", 2}, {"pin", 4}});
    // A problem that uses the file only as its library does not count.
    CProblemDoc* library = NewProblem(NewDoc("other.des"), {{"hidden", 1}});
    // This problem's data document is other.des and only its library path names a.des. The exact
    // comparison below would fail if "hidden" turned up in the tree.
    library->m_szLibraryPath = doc->GetPathName();
    TestTreeView* view = NewView(doc);

    EXPECT_EQ(view->RootItem()->text(0).toStdString(), "a.des - electrostatics data");
    ExpectTree(*view, *doc, {Names{"coil", "iron"}, Names{"wall"}, Names{"pin"}});
    // Checked with literal numbers, because Expected takes its images from the same functions as
    // the tree. For blocks, 4 is a label without properties and 3 an undefined name.
    EXPECT_EQ(Shown(*view, LabelBlock).front(), (Row{"Air", 4, false}));
    EXPECT_EQ(Shown(*view, LabelBlock).at(1), (Row{"coil", 3, false}));

    // An empty branch holds the placeholder only.
    CDataDoc* empty = NewDoc("e.des");
    TestTreeView* emptyView = NewView(empty);
    // The placeholders have images 2, 5 and 8 for the three kinds, the same as a label with
    // properties.
    for (int kind = 0; kind < kLabelKindCount; ++kind)
        EXPECT_EQ(Shown(*emptyView, kind), (std::vector<Row>{{"None defined", kind * 3 + 2, true}}));

    // The registered view kind builds this tree for a data document.
    RegisterDataViewKinds();
    fw::ViewParts parts = fw::CreateView("CDataTreeView", empty, nullptr);
    EXPECT_NE(dynamic_cast<CDataTreeView*>(parts.view), nullptr);
    // This view is not in m_views, so the test frees it itself, while its document still exists.
    delete parts.widget;

    if (const char* dir = std::getenv("VELLUMET_GRAB_DIR")) {
        // Selects a label so that the saved picture also shows how a selected row looks.
        view->setCurrentItem(view->FindLabelItem("iron", LabelBlock, 0));
        view->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/label-tree.png"));
    }
}

TEST_F(LabelViewTest, InsertingALabelReplacesThePlaceholderAndStartsItsRename)
{
    CDataDoc* doc = NewDoc("a.des");
    TestTreeView* view = NewView(doc);
    TestTreeView* other = NewView(doc);
    // The insert adds the label to the document before a name is typed, so both trees on the
    // document show it at once under its provisional name. Image 4 means it has no properties yet.
    ASSERT_TRUE(view->ExecuteCommand(ID_INSERT_BLOCK_LABEL));
    EXPECT_EQ(Shown(*view, LabelBlock), (std::vector<Row>{{"New Label", 4, false}}));
    EXPECT_EQ(Shown(*other, LabelBlock), (std::vector<Row>{{"New Label", 4, false}}));
    ASSERT_TRUE(view->IsEditing());
    EXPECT_EQ(view->EditControl()->text(), QStringLiteral("New Label"));
    view->EditControl()->setText(QStringLiteral("Copper"));
    SendKey(view->EditControl(), Qt::Key_Return);
    Pump();
    // The full comparison also proves that the provisional name is gone from both trees and not
    // merely joined by the new one.
    ExpectTree(*view, *doc, {});
    ExpectTree(*other, *doc, {});
    EXPECT_NE(doc->GetLabelList(LabelBlock).FindLabel("Copper"), nullptr);
}

TEST_F(LabelViewTest, RenameToTheSameOrAnEmptyNameSendsNothingAndATakenNameIsAskedAgain)
{
    CDataDoc* doc = NewDoc("a.des");
    AddLabel(doc, LabelEdge, "ground", false);
    AddLabel(doc, LabelEdge, "open", false);
    TestTreeView* view = NewView(doc);
    CountingView counter;
    // A second, plain view on the document makes its notices countable without depending on what
    // the tree does with them.
    doc->AddView(&counter);
    QTreeWidgetItem* item = view->FindLabelItem("ground", LabelEdge, 0);

    // Both texts end the edit without a rename: the first because nothing changes, the second
    // because an empty name counts as giving up.
    for (const QString& text : {QStringLiteral("ground"), QString()}) {
        ASSERT_TRUE(view->EditLabel(item));
        view->EditControl()->setText(text);
        SendKey(view->EditControl(), Qt::Key_Return);
        Pump();
        EXPECT_FALSE(view->IsEditing());
    }
    EXPECT_EQ(counter.notices, 0);
    EXPECT_FALSE(doc->IsModified());

    // A taken name gives one message and opens the edit again on the same item. The rejected text
    // is kept and selected, so the user can correct it or type over it.
    ASSERT_TRUE(view->EditLabel(item));
    view->EditControl()->setText(QStringLiteral("open"));
    SendKey(view->EditControl(), Qt::Key_Return);
    Pump();
    ASSERT_EQ(m_ui->Texts().size(), 1u);
    EXPECT_NE(m_ui->Texts()[0].find("'open' already exists"), std::string::npos);
    ASSERT_TRUE(view->IsEditing()) << "the edit starts again";
    EXPECT_EQ(view->currentItem(), item);
    EXPECT_EQ(view->EditControl()->text(), QStringLiteral("open"));
    EXPECT_EQ(view->EditControl()->selectedText(), QStringLiteral("open"));
    EXPECT_EQ(counter.notices, 0);

    // Goes on in the editor that was opened again, so this also shows that a refused name leaves
    // the edit fully working.
    view->EditControl()->setText(QStringLiteral("earth"));
    SendKey(view->EditControl(), Qt::Key_Return);
    Pump();
    EXPECT_EQ(counter.notices, 2) << "one notice for the old name, one for the new";
    ExpectTree(*view, *doc, {});
    EXPECT_EQ(Shown(*view, LabelEdge).front().name, "earth");
    // The counter lives on this function's stack and the document lives until TearDown, so it has
    // to be detached before it goes out of scope.
    doc->RemoveView(&counter);
}

TEST_F(LabelViewTest, ARenameLeftAsItStartedKeepsANameThatIsNotUtf8)
{
    // Names written in a Windows code page: Latin-1 "Stahl" with an umlaut,
    // and a lone continuation byte.  The tree shows them with a replacement
    // character, which must not become the name.
    const std::string names[] = {std::string("St\xE4hl", 5), std::string("edge\x80", 5)};
    const int kinds[] = {LabelBlock, LabelEdge};
    CDataDoc* doc = NewDoc("a.des");
    for (int i = 0; i < 2; ++i)
        AddLabel(doc, kinds[i], names[i], true);
    doc->SetModifiedFlag(0);  // as read from its file
    TestTreeView* view = NewView(doc);
    CountingView counter;
    doc->AddView(&counter);

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QTreeWidgetItem* item = view->FindLabelItem(names[i], kinds[i], 0);
        ASSERT_NE(item, nullptr);
        const std::vector<std::uint8_t> before = Stream(doc->GetLabelList(kinds[i]).FindLabel(names[i]));
        // Makes the later comparison meaningful, since a lost label would give an empty stream as
        // well.
        ASSERT_FALSE(before.empty());
        ASSERT_TRUE(view->EditLabel(item));
        SendKey(view->EditControl(), Qt::Key_Return);  // nothing typed
        Pump();
        EXPECT_FALSE(view->IsEditing());
        EXPECT_EQ(Stream(doc->GetLabelList(kinds[i]).FindLabel(names[i])), before);
        // A count of one rules out a second label stored under the converted text beside the
        // original.
        EXPECT_EQ(doc->GetLabelList(kinds[i]).GetCount(), 1);
        // The item itself must still carry the original bytes, or later commands on it would look
        // for a name the document does not have.
        EXPECT_EQ(CLabelView::LabelName(view->FindLabelItem(names[i], kinds[i], 0)), names[i]);
    }
    EXPECT_EQ(counter.notices, 0);
    EXPECT_FALSE(doc->IsModified());

    // A name the user types replaces it, properties and all.
    QTreeWidgetItem* item = view->FindLabelItem(names[0], LabelBlock, 0);
    ASSERT_TRUE(view->EditLabel(item));
    view->EditControl()->setText(QStringLiteral("Steel"));
    SendKey(view->EditControl(), Qt::Key_Return);
    Pump();
    EXPECT_EQ(doc->GetLabelList(LabelBlock).FindLabel(names[0]), nullptr);
    ASSERT_NE(doc->GetLabelList(LabelBlock).FindLabel("Steel"), nullptr);
    EXPECT_TRUE(doc->GetLabelList(LabelBlock).FindLabel("Steel")->HasProperties());
    doc->RemoveView(&counter);
}

TEST_F(LabelViewTest, CopyAndPasteMakeAUniqueNameWithEqualProperties)
{
    CDataDoc* doc = NewDoc("a.des");
    const CLabelItem* iron = AddLabel(doc, LabelBlock, "Iron", true);
    TestTreeView* view = NewView(doc);
    view->setCurrentItem(view->FindLabelItem("Iron", LabelBlock, 0));
    ASSERT_TRUE(view->ExecuteCommand(ID_EDIT_COPY));
    // The clipboard holds exactly the record that CopyLabel makes, so the copy command adds
    // nothing of its own.
    EXPECT_EQ(fw::ClipboardFormatBytes("Electrostatics Data Item"), doc->CopyLabel("Iron", LabelBlock));
    ASSERT_TRUE(view->QueryCommand(ID_EDIT_PASTE).enabled);
    ASSERT_TRUE(view->ExecuteCommand(ID_EDIT_PASTE));
    // The name Iron is taken, so the pasted label gets the first free number, written as "Iron
    // (2)".
    const CLabelItem* copy = doc->GetLabelList(LabelBlock).FindLabel("Iron (2)");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Stream(copy), Stream(iron));
    EXPECT_FALSE(Stream(copy).empty());
    ExpectTree(*view, *doc, {});
    // The pasted label becomes the current item, and the cut below relies on that: it acts on
    // "Iron (2)" without selecting it first.
    EXPECT_EQ(view->currentItem(), view->FindLabelItem("Iron (2)", LabelBlock, 0));

    // Cut puts the label there and takes it away; a tree of another type
    // offers no Paste for it.
    ASSERT_TRUE(view->ExecuteCommand(ID_EDIT_CUT));
    EXPECT_EQ(doc->GetLabelList(LabelBlock).FindLabel("Iron (2)"), nullptr);
    ExpectTree(*view, *doc, {});
    CDataDoc* heat = NewDoc("h.dht", ProblemHeatTransfer);
    TestTreeView* heatView = NewView(heat);
    // A branch is selected so that Paste is disabled because of the format of the clipboard data
    // and not for want of a place to paste. The cut has just left an electrostatics record there.
    heatView->setCurrentItem(heatView->BranchItem(LabelBlock, 0));
    EXPECT_FALSE(heatView->QueryCommand(ID_EDIT_PASTE).enabled);
}

TEST_F(LabelViewTest, DamagedClipboardBytesAreRefusedAndChangeNothing)
{
    CDataDoc* doc = NewDoc("a.des");
    AddLabel(doc, LabelVertex, "charge", true);
    // AddLabel set the flag, and the checks below need to start from an unmodified document.
    doc->SetModifiedFlag(0);
    TestTreeView* view = NewView(doc);
    const std::vector<std::uint8_t> record = doc->CopyLabel("charge", LabelVertex);
    ASSERT_GT(record.size(), 22u);

    std::vector<std::vector<std::uint8_t>> damaged;
    // Every proper prefix of a good record, from no bytes at all to all but the last. The complete
    // record is left out because it is valid and would be pasted.
    for (std::size_t n = 0; n < record.size(); ++n)
        damaged.emplace_back(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(n));
    // The kind is in the first four bytes, low byte first. Valid kinds run from 0 to 2, so 3 is
    // the nearest value above and -1 the nearest below; the rest of these records is intact.
    for (std::uint8_t kindByte : {std::uint8_t{3}, std::uint8_t{0xFF}}) {
        std::vector<std::uint8_t> bad = record;
        for (std::size_t i = 0; i < 4; ++i)
            bad[i] = (kindByte == 3 && i > 0) ? 0 : kindByte;  // kind 3, kind -1
        damaged.push_back(bad);
    }
    int step = 0;
    for (const std::vector<std::uint8_t>& bytes : damaged) {
        fw::SetClipboardFormat(doc->GetClipboardFormatName(), bytes);
        // The command is run without asking whether it is enabled, so the damaged bytes have to be
        // refused by the paste itself.
        view->setCurrentItem(view->BranchItem(LabelVertex, 0));
        // Cleared in each round, so that the count of one message belongs to this paste alone.
        m_ui->Clear();
        EXPECT_FALSE(fw::RunReportingErrors([&] { view->ExecuteCommand(ID_EDIT_PASTE); })) << step;
        EXPECT_EQ(m_ui->Texts().size(), 1u) << "the command reports it, step " << step;
        EXPECT_FALSE(doc->IsModified()) << step;

        // Dropped, the same bytes end the drop with no effect and no message.
        m_ui->Clear();
        std::unique_ptr<QMimeData> mime(fw::MakeFormatMimeData(doc->GetClipboardFormatName(), bytes));
        EXPECT_EQ(DeliverDrop(*view, *mime, PointOf(*view, view->RootItem()), Qt::LeftButton, Qt::NoModifier),
                  Qt::IgnoreAction);
        EXPECT_TRUE(m_ui->Texts().empty()) << step;
        // Checks all kinds, because a damaged kind could otherwise put a label into a list nobody
        // looks at. Only the original vertex label may be there.
        for (int kind = 0; kind < kLabelKindCount; ++kind)
            EXPECT_EQ(doc->GetLabelList(kind).GetCount(), kind == LabelVertex ? 1 : 0) << step;
        ExpectTree(*view, *doc, {}, step);
        ++step;
    }
}

TEST_F(LabelViewTest, AnUndefinedNameOfTwoProblemsShowsOnceAndPropertiesDefineIt)
{
    CDataDoc* doc = NewDoc("a.des");
    // Two open problems share the document and both use coil, so the names have to be merged
    // across problems: coil once, and core from the second alone.
    NewProblem(doc, {{"coil", 1}});
    NewProblem(doc, {{"coil", 1}, {"core", 1}});
    TestTreeView* view = NewView(doc);
    ExpectTree(*view, *doc, {Names{"coil", "core"}, {}, {}});
    // The pointer is kept through the whole test. The later comparisons with it show that the item
    // is updated in place and not replaced as the label becomes defined and undefined again.
    QTreeWidgetItem* coil = view->FindLabelItem("coil", LabelBlock, 0);
    ASSERT_NE(coil, nullptr);
    EXPECT_EQ(CTreeViewEx::GetItemImage(coil), UndefinedLabelImage(LabelBlock));

    // Cancel leaves it undefined; OK defines it in the same item.
    view->setCurrentItem(coil);
    EXPECT_TRUE(view->QueryCommand(ID_ITEM_PROPERTIES).enabled);
    // The document holds no label of this name, so there is nothing to delete, while Properties
    // stays available as the way to define it.
    EXPECT_FALSE(view->QueryCommand(ID_EDIT_CLEAR).enabled);
    g_sheetAnswer = 0;
    ASSERT_TRUE(view->ExecuteCommand(ID_ITEM_PROPERTIES));
    // After Cancel the document must not keep an empty label that was made only to show the sheet.
    EXPECT_EQ(doc->GetLabelList(LabelBlock).FindLabel("coil"), nullptr);
    EXPECT_EQ(CTreeViewEx::GetItemImage(coil), UndefinedLabelImage(LabelBlock));
    g_sheetAnswer = 1;
    ASSERT_TRUE(view->ExecuteCommand(ID_ITEM_PROPERTIES));
    ASSERT_NE(doc->GetLabelList(LabelBlock).FindLabel("coil"), nullptr);
    EXPECT_EQ(view->FindLabelItem("coil", LabelBlock, 0), coil);
    EXPECT_EQ(CTreeViewEx::GetItemImage(coil), DefinedLabelImage(LabelBlock, true));
    ExpectTree(*view, *doc, {Names{"coil", "core"}, {}, {}});

    // Deleted, a used label stays as an undefined one.
    view->setCurrentItem(coil);
    // The problems still use coil, so deleting it takes the label from the document but only
    // changes the image in the tree.
    ASSERT_TRUE(view->ExecuteCommand(ID_EDIT_CLEAR));
    EXPECT_EQ(doc->GetLabelList(LabelBlock).FindLabel("coil"), nullptr);
    EXPECT_EQ(view->FindLabelItem("coil", LabelBlock, 0), coil);
    EXPECT_EQ(CTreeViewEx::GetItemImage(coil), UndefinedLabelImage(LabelBlock));
    ExpectTree(*view, *doc, {Names{"coil", "core"}, {}, {}});
}

TEST_F(LabelViewTest, TheDropDecisionFollowsTheDocumentsTheKeysAndTheDropMenu)
{
    enum Target { OtherDoc, SameDoc, OtherType };
    // One drag from a fresh source document. The effect is both what the target reports and what
    // the source acts on.
    struct Case {
        const char* what;
        Target target;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        int menuAnswer;  // right button only
        Qt::DropAction effect;
        int defaultMenuItem;  // the proposed effect in the menu; 0: no menu
    };
    // With the left button the keys decide: copy by default, move with Shift or Alt. With the
    // right button the same proposal only becomes the menu's default item and the user's answer
    // wins; with Shift held, Move Here is the default, yet choosing Copy Here copies. The source's
    // own document and another type refuse before a menu opens.
    const Case cases[] = {
        {"left, copy", OtherDoc, Qt::LeftButton, Qt::NoModifier, 0, Qt::CopyAction, 0},
        {"left, Shift moves", OtherDoc, Qt::LeftButton, Qt::ShiftModifier, 0, Qt::MoveAction, 0},
        {"left, Alt moves", OtherDoc, Qt::LeftButton, Qt::AltModifier, 0, Qt::MoveAction, 0},
        {"onto its own document", SameDoc, Qt::LeftButton, Qt::NoModifier, 0, Qt::IgnoreAction, 0},
        {"onto another type", OtherType, Qt::LeftButton, Qt::NoModifier, 0, Qt::IgnoreAction, 0},
        {"right, Copy Here", OtherDoc, Qt::RightButton, Qt::NoModifier, ID_DROP_COPY_HERE, Qt::CopyAction,
         ID_DROP_COPY_HERE},
        {"right, Move Here", OtherDoc, Qt::RightButton, Qt::NoModifier, ID_DROP_MOVE_HERE, Qt::MoveAction,
         ID_DROP_COPY_HERE},
        {"right with Shift, Copy Here", OtherDoc, Qt::RightButton, Qt::ShiftModifier, ID_DROP_COPY_HERE,
         Qt::CopyAction, ID_DROP_MOVE_HERE},
        {"right, Cancel", OtherDoc, Qt::RightButton, Qt::NoModifier, 0, Qt::IgnoreAction, ID_DROP_COPY_HERE},
        {"right, Esc", OtherDoc, Qt::RightButton, Qt::NoModifier, popuptest::kEsc, Qt::IgnoreAction,
         ID_DROP_COPY_HERE},
        {"right onto its own document", SameDoc, Qt::RightButton, Qt::NoModifier, ID_DROP_COPY_HERE,
         Qt::IgnoreAction, 0},
    };
    const char* grabDir = std::getenv("VELLUMET_GRAB_DIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh documents, since a move in one would change what the next
        // one sees. The views go first because they are attached to the documents.
        m_views.clear();
        m_docs.clear();
        CDataDoc* source = NewDoc("source.des");
        const std::vector<std::uint8_t> stream = Stream(AddLabel(source, LabelEdge, "ground", true));
        CDataDoc* other = NewDoc("other.des");
        CDataDoc* heat = NewDoc("heat.dht", ProblemHeatTransfer);
        TestTreeView* from = NewView(source);
        // For SameDoc this is a second tree on the source document, so the refusal has to depend
        // on the document and not on the view.
        TestTreeView* to = NewView(c.target == OtherDoc ? other : c.target == SameDoc ? source : heat);
        CDataDoc* targetDoc = to->GetDataDocument();
        // Recorded because the source document already has one edge label when it is also the
        // target, whereas the other targets start with none.
        const int targetBefore = targetDoc->GetLabelList(LabelEdge).GetCount();

        std::unique_ptr<popuptest::PopupAnswer> menu;
        Qt::DropAction seen = Qt::IgnoreAction;
        int flagDuringDrag = 0;
        // Runs inside DragLabel, the only time at which the drag flag can be seen set.
        from->onDrag = [&](QMimeData& mime) {
            flagDuringDrag = source->m_bDragSource;
            // The answer has to be in place before the drop is delivered, because the menu opens
            // and closes within the drop event.
            if (c.buttons & Qt::RightButton)
                menu = std::make_unique<popuptest::PopupAnswer>(
                    c.menuAnswer, grabDir && c.menuAnswer == ID_DROP_MOVE_HERE
                                      ? QString::fromLocal8Bit(grabDir) + QStringLiteral("/drop-menu.png")
                                      : QString());
            // The pointer is over the vertex branch although the label is an edge, to show that
            // the place of the drop does not choose the kind.
            seen = DeliverDrop(*to, mime, PointOf(*to, to->BranchItem(LabelVertex, 0)), c.buttons, c.modifiers);
            return seen;
        };
        from->DragLabel(from->FindLabelItem("ground", LabelEdge, 0), LabelEdge, 0);
        Pump();

        EXPECT_EQ(flagDuringDrag, 1);
        EXPECT_EQ(source->m_bDragSource, 0) << "cleared when the drag ends";
        EXPECT_EQ(seen, c.effect);
        // For a right-button drop onto the source's own document an answer is waiting but must
        // never be used, so the pointer alone says nothing and Shown has to be asked too.
        EXPECT_EQ(menu != nullptr && menu->Shown(), c.defaultMenuItem != 0);
        if (menu && menu->Shown()) {
            ASSERT_EQ(menu->Items().size(), 3u);
            EXPECT_EQ(menu->Items()[0].text, QStringLiteral("&Copy Here"));
            EXPECT_EQ(menu->Items()[1].text, QStringLiteral("&Move Here"));
            // Compares every item, so exactly the proposed effect is marked as default and no
            // other.
            for (const popuptest::MenuItem& item : menu->Items())
                EXPECT_EQ(item.isDefault, item.id == c.defaultMenuItem) << item.text.toStdString();
        }
        const bool pasted = c.effect != Qt::IgnoreAction;
        EXPECT_EQ(targetDoc->GetLabelList(LabelEdge).GetCount(), targetBefore + (pasted ? 1 : 0));
        if (pasted) {
            EXPECT_EQ(Stream(targetDoc->GetLabelList(LabelEdge).FindLabel("ground")), stream)
                << "the vertex branch was the drop point, the record's kind decides";
        }
        // The source loses its label only for a completed move. A copy, a refusal and a cancelled
        // menu all leave it in place.
        EXPECT_EQ(source->GetLabelList(LabelEdge).FindLabel("ground") != nullptr, c.effect != Qt::MoveAction);
        ExpectTree(*from, *source, {});
        ExpectTree(*to, *targetDoc, {});
    }
}

TEST_F(LabelViewTest, AFailedDropNeverRemovesTheSourceAndTheFlagClearsHoweverTheDragEnds)
{
    CDataDoc* source = NewDoc("source.des");
    AddLabel(source, LabelBlock, "iron", true);
    CDataDoc* other = NewDoc("other.des");
    TestTreeView* from = NewView(source);
    TestTreeView* to = NewView(other);
    QTreeWidgetItem* iron = from->FindLabelItem("iron", LabelBlock, 0);

    // A move whose bytes arrive damaged: the target takes nothing, the source keeps its label.
    from->onDrag = [&](QMimeData& mime) {
        std::vector<std::uint8_t> bytes = fw::MimeFormatBytes(&mime, source->GetClipboardFormatName());
        // Guards pop_back, which is undefined on an empty vector. One missing byte is enough to
        // make the record invalid.
        if (!bytes.empty())
            bytes.pop_back();
        std::unique_ptr<QMimeData> cut(fw::MakeFormatMimeData(source->GetClipboardFormatName(), bytes));
        // Shift asks for a move, the one effect that would make the source delete its label. The
        // refused drop reports no effect, so the label must stay.
        return DeliverDrop(*to, *cut, PointOf(*to, to->RootItem()), Qt::LeftButton, Qt::ShiftModifier);
    };
    from->DragLabel(iron, LabelBlock, 0);
    EXPECT_NE(source->GetLabelList(LabelBlock).FindLabel("iron"), nullptr);
    EXPECT_EQ(other->GetLabelList(LabelBlock).GetCount(), 0);
    EXPECT_TRUE(m_ui->Texts().empty());

    // The exception leaves through DragLabel, so the flag has to be cleared while the stack
    // unwinds and not only after a normal return. The return type is written out because a body
    // that only throws would otherwise give void.
    from->onDrag = [&](QMimeData&) -> Qt::DropAction { throw fw::UserError(); };
    EXPECT_THROW(from->DragLabel(iron, LabelBlock, 0), fw::UserError);
    EXPECT_EQ(source->m_bDragSource, 0);
    EXPECT_NE(source->GetLabelList(LabelBlock).FindLabel("iron"), nullptr);
}

TEST_F(LabelViewTest, ARightButtonDragWithTheMouseAsksTheDropMenuAndOpensNoContextMenu)
{
    CDataDoc* source = NewDoc("source.des");
    AddLabel(source, LabelBlock, "iron", true);
    CDataDoc* other = NewDoc("other.des");
    TestTreeView* from = NewView(source);
    TestTreeView* to = NewView(other);
    std::unique_ptr<popuptest::PopupAnswer> dropMenu;
    from->onDrag = [&](QMimeData& mime) {
        dropMenu = std::make_unique<popuptest::PopupAnswer>(ID_DROP_MOVE_HERE);
        return DeliverDrop(*to, mime, PointOf(*to, to->RootItem()), Qt::RightButton, Qt::NoModifier);
    };

    QWidget* port = from->viewport();
    const QPoint start = PointOf(*from, from->FindLabelItem("iron", LabelBlock, 0));
    // Sends the event to the viewport with local and global positions. `held` is the set of
    // buttons down after the event, hence none for the release.
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(port->mapToGlobal(at)), Qt::RightButton, held, Qt::NoModifier);
        QApplication::sendEvent(port, &event);
    };
    mouse(QEvent::MouseButtonPress, start, Qt::RightButton);
    mouse(QEvent::MouseMove, start + QPoint(2, 1), Qt::RightButton);
    // Well past the distance at which a drag starts: with a start distance of 10 this is 40 pixels
    // to the right. The whole drag, including the drop and its menu, runs before this call
    // returns.
    mouse(QEvent::MouseMove, start + QPoint(4 * QApplication::startDragDistance(), 8), Qt::RightButton);
    ASSERT_NE(dropMenu, nullptr) << "the drag started";
    EXPECT_TRUE(dropMenu->Shown());
    // Created after the drag and before the release, so it can only meet a menu that the release
    // opens, and would close it with Esc instead of leaving the test stuck.
    popuptest::PopupAnswer contextMenu(popuptest::kEsc);
    mouse(QEvent::MouseButtonRelease, start + QPoint(4 * QApplication::startDragDistance(), 8), Qt::NoButton);
    Pump();
    EXPECT_FALSE(contextMenu.Shown()) << "a drag's release opens no context menu";
    EXPECT_EQ(source->GetLabelList(LabelBlock).FindLabel("iron"), nullptr) << "moved";
    EXPECT_NE(other->GetLabelList(LabelBlock).FindLabel("iron"), nullptr);
    EXPECT_EQ(source->m_bDragSource, 0);
}

// Random edits on two documents, one used by a problem, seen by three trees:
// after every step each tree shows exactly its document's labels and the
// undefined names, with their images, sorted, the placeholder only in empty
// branches.
TEST_F(LabelViewTest, AfterRandomEditsEveryTreeShowsExactlyItsLabels)
{
    CDataDoc* a = NewDoc("a.des");
    CDataDoc* b = NewDoc("b.des");
    // The value 1 | 2 makes coil a used name in the block and the edge branch at once, so defining
    // it as one kind must leave it undefined in the other.
    NewProblem(a, {{"Iron", 1}, {"coil", 1 | 2}, {"pin", 4}, {"air", 1}});
    const std::array<Names, 3> usedA = {Names{"Iron", "coil", "air"}, Names{"coil"}, Names{"pin"}};
    const std::array<Names, 3> usedB = {};
    TestTreeView* viewA = NewView(a);
    TestTreeView* viewA2 = NewView(a);
    TestTreeView* viewB = NewView(b);
    struct Tree {
        TestTreeView* view;
        CDataDoc* doc;
        const std::array<Names, 3>* used;
        TestTreeView* peer;  // where its drags go
    };
    // Drags from either tree of the first document go to the second, and the other way round to
    // viewA. The tree viewA2 is never a drop target, so it learns of dropped labels through its
    // document alone.
    const std::vector<Tree> trees = {{viewA, a, &usedA, viewB}, {viewA2, a, &usedA, viewB}, {viewB, b, &usedB, viewA}};
    // Chosen to collide: pairs that differ only in case, names the problem uses, the provisional
    // name of a new label, and one beyond ASCII.
    const std::vector<QString> names = {"Iron", "iron", "coil", "Coil", "air", "New Label", "B\u00e4r", "pin", "zinc"};

    // The seed is fixed, so a failing step number can be reproduced.
    std::mt19937 random(21);
    // Gives 0 to n - 1, and n must be greater than zero. A plain remainder is used because the
    // standard fixes the generator's numbers but not those of its distributions.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Qt::KeyboardModifiers dropKeys = Qt::NoModifier;
    // The peer is copied into the callback since the loop variable ends with its round, while
    // dropKeys is captured by reference so that each step can set the keys for its own drag.
    for (const Tree& tree : trees)
        tree.view->onDrag = [&, peer = tree.peer](QMimeData& mime) {
            return DeliverDrop(*peer, mime, PointOf(*peer, peer->RootItem()), Qt::LeftButton, dropKeys);
        };
    // A label item of the tree (defined or not), or null when it has none.
    auto labelItem = [&](TestTreeView* view, bool definedOnly) -> QTreeWidgetItem* {
        std::vector<QTreeWidgetItem*> items;
        for (int kind = 0; kind < kLabelKindCount; ++kind) {
            QTreeWidgetItem* branch = view->BranchItem(kind, 0);
            for (int i = 0; i < branch->childCount(); ++i) {
                const CTreeItem* object = CTreeViewEx::ItemObject(branch->child(i));
                // The object an item points to tells defined from undefined labels. The
                // placeholder matches neither and is therefore never picked.
                if (object == &view->Group(0)->m_defined[static_cast<std::size_t>(kind)] ||
                    (!definedOnly && object == &view->Group(0)->m_undefined[static_cast<std::size_t>(kind)]))
                    items.push_back(branch->child(i));
            }
        }
        // The empty case returns before pick is called, which would otherwise divide by zero.
        return items.empty() ? nullptr : items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))];
    };
    auto endEdit = [&](TestTreeView* view, bool commit) {
        if (!view->IsEditing())
            return;
        if (commit)
            view->EditControl()->setText(names[static_cast<std::size_t>(pick(static_cast<int>(names.size())))]);
        SendKey(view->EditControl(), commit ? Qt::Key_Return : Qt::Key_Escape);
        Pump();
        // A taken name: the edit is open again; give up.
        if (view->IsEditing()) {
            // One Escape is enough, because it ends the edit without trying another name.
            SendKey(view->EditControl(), Qt::Key_Escape);
            Pump();
        }
    };

    // The labels of both documents, to count the steps that changed them.
    auto contents = [&] {
        // Describes each label by kind, name, properties and document: a block Iron with
        // properties in the first document becomes 0Iron+a. Undefined names are left out, being no
        // part of a document.
        std::vector<std::string> all;
        for (const CDataDoc* doc : {a, b})
            for (int kind = 0; kind < kLabelKindCount; ++kind)
                for (const CLabelItem* label : doc->GetLabelList(kind))
                    all.push_back(std::to_string(kind)
                                      .append(label->Name())
                                      .append(label->HasProperties() ? "+" : "-")
                                      .append(doc == a ? "a" : "b"));
        // Sorted so that a mere change of order in a list does not count as an edit.
        std::sort(all.begin(), all.end());
        return all;
    };
    int changes = 0;
    for (int step = 0; step < 160; ++step) {
        const std::vector<std::string> before = contents();
        const Tree& tree = trees[static_cast<std::size_t>(pick(3))];
        TestTreeView* view = tree.view;
        switch (pick(7)) {
        case 0:  // new, renamed or not
            // Relies on the three insert commands having consecutive numbers in the order of the
            // kinds.
            view->ExecuteCommand(ID_INSERT_BLOCK_LABEL + pick(3));
            endEdit(view, pick(2) == 0);
            break;
        case 1:  // rename
            if (QTreeWidgetItem* item = labelItem(view, true)) {
                view->EditLabel(item);
                // The random name may be the same, free or taken. In the last case endEdit gives
                // up and the label keeps its old name.
                endEdit(view, true);
            }
            break;
        case 2:  // delete or cut
            if (QTreeWidgetItem* item = labelItem(view, true)) {
                view->setCurrentItem(item);
                view->ExecuteCommand(pick(2) ? ID_EDIT_CLEAR : ID_EDIT_CUT);
            }
            break;
        case 3:  // copy
            if (QTreeWidgetItem* item = labelItem(view, true)) {
                view->setCurrentItem(item);
                // Changes no document, but leaves a record that later steps may paste into either
                // of the two, as both have the same type.
                view->ExecuteCommand(ID_EDIT_COPY);
            }
            break;
        case 4:  // paste
            view->setCurrentItem(view->BranchItem(pick(3), 0));
            // Asked first because the clipboard may not hold a label yet.
            if (view->QueryCommand(ID_EDIT_PASTE).enabled)
                view->ExecuteCommand(ID_EDIT_PASTE);
            break;
        case 5:  // drop onto the other document, copy or move
            if (QTreeWidgetItem* item = labelItem(view, true)) {
                dropKeys = pick(2) ? Qt::ShiftModifier : Qt::NoModifier;
                // Turns the image back into the kind: 7, an edge without properties, gives (7 - 2)
                // / 3 = 1, and 8, a vertex with properties, gives 2. This holds only for defined
                // labels, which is why the item was picked with definedOnly.
                const int kind = (CTreeViewEx::GetItemImage(item) - 2) / 3;  // images kind * 3 + 2 or + 4
                view->setCurrentItem(item);
                view->DragLabel(item, kind, 0);
            }
            break;
        default:  // properties, defined or not
            // Includes undefined names, which become defined here. A defined label gains or loses
            // its properties, since the test sheet toggles them and answers OK throughout this
            // test.
            if (QTreeWidgetItem* item = labelItem(view, false)) {
                view->setCurrentItem(item);
                view->ExecuteCommand(ID_ITEM_PROPERTIES);
            }
            break;
        }
        Pump();
        changes += contents() != before ? 1 : 0;
        // All trees are compared and not just the edited one, because an edit must reach the other
        // tree on the document and must not disturb the rest.
        for (const Tree& t : trees)
            ExpectTree(*t.view, *t.doc, *t.used, step);
        EXPECT_EQ(a->m_bDragSource + b->m_bDragSource, 0) << step;
        // Stops at the first bad step, since a tree that is already wrong would fail again in
        // every later one.
        if (HasFailure())
            break;
    }
    // Guards against a run that proves nothing because its steps had no effect. Copies, cancelled
    // edits and refused names change nothing, so the bound lies well below the 160 steps.
    EXPECT_GT(changes, 60) << "most steps change the documents";
}
