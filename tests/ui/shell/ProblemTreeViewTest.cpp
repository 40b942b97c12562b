// The problem tree over files made in the test: the title, file and link
// lines, the label branches of the data and library data documents with the
// names the model uses, one label's changes as a table, the full rebuild of
// a problem that lost its data document, Edit File, and the selection that
// goes from a label to the model's objects (by the user only) and back (as
// the program).
//
// With VELLUMET_GRAB_DIR set, the tree is saved there (problem-tree.png).
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/ui/LabelImages.h"
#include "model/ModelDoc.h"
#include "problem/OpenProblems.h"
#include "resources/CommandIds.h"
#include "shell/ProblemWorld.h"
#include "shell/ui/ProblemTreeView.h"

namespace {

const std::string kExamples = VELLUMET_TEST_FILES "/../../examples";

// A document of the test's model template that records its opening.
class OpenedDoc : public fw::Document {
public:
    bool OnOpenDocument(const std::string& path) override
    {
        ++s_opened;
        SetPathName(path, false);
        return true;
    }
    static int s_opened;
};
int OpenedDoc::s_opened = 0;

struct Row {
    std::string text;
    int image;
    bool operator==(const Row&) const = default;
};

std::vector<Row> Children(QTreeWidgetItem* item)
{
    std::vector<Row> rows;
    if (item)
        for (int i = 0; i < item->childCount(); ++i)
            rows.push_back({item->child(i)->text(0).toStdString(), CTreeViewEx::GetItemImage(item->child(i))});
    return rows;
}

std::ostream& operator<<(std::ostream& os, const Row& r) { return os << "{" << r.text << ", " << r.image << "}"; }

class ProblemTreeViewTest : public world::ProblemWorld {
protected:
    void SetUp() override
    {
        // The model uses coil, iron, lib (blocks), wall (edge), pin (vertex).
        WriteModel("m.mod", kBase, {{"coil", 1}, {"iron", 1}, {"lib", 1}, {"wall", 2}, {"pin", 4}});
        WriteData("d.dms", ProblemMagnetostatics, kBase,
                  {{LabelBlock, "iron", true}, {LabelBlock, "air"}, {LabelEdge, "wall"}});
        WriteData("lib.dms", ProblemMagnetostatics, kBase, {{LabelBlock, "lib"}, {LabelVertex, "pin"}});
        WriteProblem("p.pbm", Problem(ProblemMagnetostatics, kBase, "m.mod", "d.dms", "lib.dms"));
        modelTemplate = m_app->AddDocTemplate(std::make_unique<fw::DocTemplate>(
            130, "OpenedDoc", "", "", [] { return std::make_unique<OpenedDoc>(); }, "\nModel\nModel\n\n.mod\n\n"));
        m_app->SetTemplateAt(kModelTemplateSlot, modelTemplate);
        OpenedDoc::s_opened = 0;
    }
    void TearDown() override
    {
        // The problem goes with its last view: it lets go of the test's model first.
        if (problem && model && problem->m_pModelDoc == model.get())
            problem->m_pModelDoc = nullptr;
        if (problem && view)
            problem->RemoveView(view.get());
        view.reset();
    }

    CProblemTreeView* OpenTree(const std::string& name)
    {
        problem = Open(name);
        EXPECT_NE(problem, nullptr);
        if (!problem)
            return nullptr;
        problem->UpdateProblemFlags();
        view = std::make_unique<CProblemTreeView>();
        problem->AddView(view.get());
        view->resize(360, 520);
        view->OnInitialUpdate();
        view->expandAll();
        return view.get();
    }
    // The coax example's tree, with its model open as the problem's.
    CProblemTreeView* OpenCoaxWithModel()
    {
        for (const char* name : {"coax.pbm", "coax.mod", "coax.des"})
            std::filesystem::copy_file(kExamples + "/" + name, dir / name);
        CProblemTreeView* tree = OpenTree("coax.pbm");
        if (!tree)
            return nullptr;
        model = std::make_unique<CModelDoc>();
        model->SetAutoDelete(false);
        if (!model->OnOpenDocument(dir / "coax.mod"))
            return nullptr;
        problem->m_pModelDoc = model.get();
        return tree;
    }
    CDataDoc* Data() { return problem->GetDataDoc(1); }
    CDataDoc* Library() { return problem->GetDataDoc(2); }

    fw::DocTemplate* modelTemplate = nullptr;
    CProblemDoc* problem = nullptr;
    std::unique_ptr<CProblemTreeView> view;
    std::unique_ptr<CModelDoc> model;
};

}  // namespace

TEST_F(ProblemTreeViewTest, TheTreeShowsTheProblemItsFilesLabelsAndLinks)
{
    CProblemTreeView* tree = OpenTree("p.pbm");
    ASSERT_NE(tree, nullptr);
    // A magnetostatic problem with a nonlinear block label that its model uses.
    EXPECT_EQ(tree->TitleItem()->text(0).toStdString(), "p.pbm - nonlinear magnetostatics problem");
    EXPECT_EQ(Children(tree->TitleItem()),
              (std::vector<Row>{{"Geometry: m.mod", kImageGeometry},
                                {"Data: d.dms", kImageDataFile},
                                {"Library Data: lib.dms", kImageDataFile},
                                {"Links", kImageBranchOpen}}));
    EXPECT_EQ(Children(tree->LinksItem()), (std::vector<Row>{{"No links", kImageLink}}));
    // Under Data: the defined labels and the used names that no file
    // defines; "lib" and "pin", defined in the library, only there.
    EXPECT_EQ(Children(tree->BranchItem(LabelBlock, 0)),
              (std::vector<Row>{{"air", 2}, {"coil", 3}, {"iron", 2}}));
    EXPECT_EQ(Children(tree->BranchItem(LabelEdge, 0)), (std::vector<Row>{{"wall", 5}}));
    EXPECT_EQ(Children(tree->BranchItem(LabelVertex, 0)), (std::vector<Row>{{"None defined", 8}}));
    EXPECT_EQ(Children(tree->BranchItem(LabelBlock, 1)), (std::vector<Row>{{"lib", 2}}));
    EXPECT_EQ(Children(tree->BranchItem(LabelVertex, 1)), (std::vector<Row>{{"pin", 8}}));
    EXPECT_EQ(tree->GetItemDataDoc(tree->BranchItem(LabelVertex, 1)->child(0)), Library());
    EXPECT_EQ(tree->GetItemDataDoc(tree->BranchItem(LabelBlock, 0)->child(0)), Data());

    // A new link whose linked type is not known yet reads "Magnetic forces".
    problem->m_nLinks = 1;
    problem->m_Links[0] = CProblemLink{LinkForces, dir / "sub/other.pbm", -1, -1.0f};
    problem->UpdateAllViews(nullptr);
    ASSERT_EQ(Children(tree->LinksItem()).size(), 1u);
    EXPECT_EQ(Children(tree->LinksItem())[0], (Row{"Magnetic forces", kImageBranchOpen}));
    EXPECT_EQ(Children(tree->LinksItem()->child(0)), (std::vector<Row>{{"sub/other.pbm", kImageLink}}));
    problem->m_nLinks = 0;
    problem->UpdateAllViews(nullptr);

    if (const char* grab = std::getenv("VELLUMET_GRAB_DIR")) {
        tree->show();
        tree->setCurrentItem(tree->BranchItem(LabelBlock, 0)->child(1));
        QApplication::processEvents();
        tree->grab().save(QString::fromLocal8Bit(grab) + QStringLiteral("/problem-tree.png"));
    }
}

TEST_F(ProblemTreeViewTest, OneLabelsChangesMoveOnlyItsItems)
{
    CProblemTreeView* tree = OpenTree("p.pbm");
    ASSERT_NE(tree, nullptr);
    struct Step {
        const char* what;
        int document;  // 1 data, 2 library
        bool add;      // add the label, else remove it
        int kind;
        const char* name;
        std::vector<Row> data;     // the kind's branch under Data afterwards
        std::vector<Row> library;  // and under Library Data
    };
    const std::vector<Step> steps = {
        {"a used name gets defined", 1, true, LabelBlock, "coil", {{"air", 2}, {"coil", 4}, {"iron", 2}}, {{"lib", 2}}},
        {"an unused label goes", 1, false, LabelBlock, "air", {{"coil", 4}, {"iron", 2}}, {{"lib", 2}}},
        {"a used label goes and stays undefined", 1, false, LabelBlock, "iron", {{"coil", 4}, {"iron", 3}},
         {{"lib", 2}}},
        {"the data defines a library label too", 1, true, LabelBlock, "lib",
         {{"coil", 4}, {"iron", 3}, {"lib", 4}}, {{"lib", 2}}},
        {"the library drops it", 2, false, LabelBlock, "lib", {{"coil", 4}, {"iron", 3}, {"lib", 4}},
         {{"None defined", 2}}},
        {"the library's only vertex goes", 2, false, LabelVertex, "pin", {{"pin", 9}}, {{"None defined", 8}}},
        {"an unused edge in the library", 2, true, LabelEdge, "rim", {{"wall", 5}}, {{"rim", 7}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        CDataDoc* doc = s.document == 1 ? Data() : Library();
        if (s.add)
            doc->GetLabelList(s.kind).AddLabel(s.name);
        else
            doc->RemoveLabel(s.name, s.kind);
        doc->UpdateAllViewsAndProblems(nullptr, s.kind, s.name);
        EXPECT_EQ(Children(tree->BranchItem(s.kind, 0)), s.data);
        EXPECT_EQ(Children(tree->BranchItem(s.kind, 1)), s.library);
        // A rebuild shows the same.
        problem->UpdateAllViews(nullptr);
        EXPECT_EQ(Children(tree->BranchItem(s.kind, 0)), s.data);
        EXPECT_EQ(Children(tree->BranchItem(s.kind, 1)), s.library);
    }
    Data()->SetModifiedFlag(0);
    Library()->SetModifiedFlag(0);
}

TEST_F(ProblemTreeViewTest, AProblemThatLosesItsDataKeepsNoStaleLibraryBranch)
{
    CProblemTreeView* tree = OpenTree("p.pbm");
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->FileItem(2)->childCount(), 0);
    CProblemDoc copy(*problem);
    copy.m_szDataPath.clear();
    ASSERT_TRUE(problem->CopySettings(copy));
    ASSERT_EQ(problem->GetDataDoc(1), nullptr);
    ASSERT_NE(problem->GetDataDoc(2), nullptr);
    problem->UpdateAllViews(nullptr);
    // Both lines are emptied: no branch of the library is left acting on a
    // document the tree no longer shows under that line.
    EXPECT_EQ(tree->FileItem(1)->text(0).toStdString(), "Data: <none>");
    EXPECT_EQ(tree->FileItem(1)->childCount(), 0);
    EXPECT_EQ(tree->FileItem(2)->childCount(), 0);
    for (int kind = 0; kind < kLabelKindCount; ++kind) {
        EXPECT_EQ(tree->BranchItem(kind, 0), nullptr);
        EXPECT_EQ(tree->BranchItem(kind, 1), nullptr);
    }
    // A label notice finds nothing to move and changes nothing.
    Library()->UpdateAllViewsAndProblems(nullptr, LabelBlock, "lib");
    EXPECT_EQ(tree->FileItem(2)->childCount(), 0);
}

TEST_F(ProblemTreeViewTest, EditFileOpensTheModelAndNeverTheDataFiles)
{
    WriteProblem("nolib.pbm", Problem(ProblemMagnetostatics, kBase, "m.mod", "d.dms"));
    CProblemTreeView* tree = OpenTree("nolib.pbm");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->FileItem(2)->text(0).toStdString(), "Library Data: <none>");
    EXPECT_EQ(tree->FileHandler(2).m_nIndex, -1);
    EXPECT_TRUE(tree->QueryCommand(ID_EDIT_GEOMETRY).enabled);
    EXPECT_FALSE(tree->QueryCommand(ID_EDIT_DATA).enabled);
    EXPECT_FALSE(tree->QueryCommand(ID_EDIT_LIBRARY).enabled);

    // Double click (the default action) on Data does nothing; on Geometry it
    // opens the model, and a second time finds it open.
    tree->setCurrentItem(tree->FileItem(1));
    EXPECT_FALSE(tree->QueryCommand(ID_EDIT_FILE).enabled);
    EXPECT_EQ(CTreeViewEx::ItemObject(tree->FileItem(1))->DefaultAction(), 0);
    EXPECT_EQ(OpenedDoc::s_opened, 0);
    tree->setCurrentItem(tree->FileItem(0));
    EXPECT_TRUE(tree->QueryCommand(ID_EDIT_FILE).enabled);
    EXPECT_EQ(CTreeViewEx::ItemObject(tree->FileItem(0))->DefaultAction(), 1);
    EXPECT_EQ(OpenedDoc::s_opened, 1);
    ASSERT_EQ(modelTemplate->GetDocuments().size(), 1u);
    EXPECT_EQ(modelTemplate->GetDocuments()[0]->GetPathName(), dir / "m.mod");
    EXPECT_TRUE(tree->ExecuteCommand(ID_EDIT_GEOMETRY));
    EXPECT_EQ(OpenedDoc::s_opened, 1);
    // The title and links lines name no file.
    tree->setCurrentItem(tree->TitleItem());
    EXPECT_FALSE(tree->QueryCommand(ID_EDIT_FILE).enabled);
    // Properties is the one command of the problem's own items.
    EXPECT_TRUE(tree->QueryCommand(ID_ITEM_PROPERTIES).enabled);
    modelTemplate->CloseAllDocuments();
}

TEST_F(ProblemTreeViewTest, TheUsersSelectionReachesTheModelAndTheModelsComesBackQuietly)
{
    CProblemTreeView* tree = OpenCoaxWithModel();
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* branch = tree->BranchItem(LabelBlock, 0);
    ASSERT_NE(branch, nullptr);
    ASSERT_GT(branch->childCount(), 0);
    QTreeWidgetItem* label = branch->child(0);
    auto selected = [&] {
        CSelectionStats stats;
        model->GetSelectionStats(stats);
        return stats.blocks[1].regions;
    };
    ASSERT_EQ(selected(), 0);

    // Selecting by program (a notice, the model's own hint) selects nothing
    // in the model.
    SelectLabelInTreeViews(problem, LabelBlock, CLabelView::LabelName(label).c_str());
    EXPECT_EQ(tree->currentItem(), label);
    EXPECT_EQ(selected(), 0);

    // The user moves onto it with the keyboard: the model selects its blocks.
    tree->show();
    tree->setFocus();
    tree->setCurrentItem(branch);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(tree, &down);
    EXPECT_EQ(tree->currentItem(), label);
    EXPECT_GT(selected(), 0);
    problem->m_pModelDoc = nullptr;
}

TEST_F(ProblemTreeViewTest, AClickOnALabelWhoseNameIsNotUtf8SelectsItsBlocks)
{
    CProblemTreeView* tree = OpenCoaxWithModel();
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* branch = tree->BranchItem(LabelBlock, 0);
    ASSERT_NE(branch, nullptr);
    ASSERT_GT(branch->childCount(), 0);

    // The first block label gets a name written in a Windows code page
    // (Latin-1 "Stahl" with an umlaut), in the model and in the data.
    const std::string old = CLabelView::LabelName(branch->child(0));
    const std::string latin1("St\xE4hl", 5);
    bool renamed = false;
    CItemPoolCursor cur;
    for (void* p = cur.First(model->m_labels); p; p = cur.Next()) {
        auto* label = static_cast<CModelLabel*>(p);
        if (label->szName == old) {
            std::memcpy(label->szName, latin1.c_str(), latin1.size() + 1);
            renamed = true;
        }
    }
    ASSERT_TRUE(renamed);
    Data()->RenameLabel(old, latin1, LabelBlock);
    tree->OnUpdate(nullptr, 0, nullptr);
    tree->expandAll();
    QTreeWidgetItem* item = tree->FindLabelItem(latin1, LabelBlock, 0);
    ASSERT_NE(item, nullptr);

    tree->show();
    tree->setCurrentItem(branch);
    QApplication::processEvents();
    const QPoint at = tree->visualItemRect(item).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), tree->viewport()->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), tree->viewport()->mapToGlobal(QPointF(at)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &release);
    EXPECT_EQ(tree->currentItem(), item);
    CSelectionStats stats;
    model->GetSelectionStats(stats);
    EXPECT_GT(stats.blocks[1].regions, 0);
    problem->m_pModelDoc = nullptr;
}
