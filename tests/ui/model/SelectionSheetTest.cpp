// The Selection Properties sheet driven offscreen: which pages a selection
// gets, the figures they show, the spacing setting shared by the pages and
// its refused texts, what a typed entry takes, and what OK applies to the
// model.
//
// With VELLUMET_GRAB_DIR set, pages are saved there as
// model-selection-<caption>.png.
#include <cstdlib>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "model/ModelDoc.h"
#include "model/SelectionSheet.h"
#include "model/ui/SelectionPropertySheet.h"
#include "platform/core/ScriptedUi.h"
#include "resources/ids/ModelDialogsIds.h"
#include "ui/dialogs/DialogTestSupport.h"

namespace {

using dialogtest::Pump;

// One tolerance serves both for adding vertices and edges and for finding vertices again, so a
// lookup by position searches no wider than the drawing did.
constexpr double kTol = 1e-3;

QString GrabPath(const std::string& name)
{
    // With the variable unset the result is a null string, which Grab takes as "save nothing".
    // With it set to /tmp/out the result is /tmp/out/model-selection-Edge.png or the like.
    const char* dir = std::getenv("VELLUMET_GRAB_DIR");
    return dir ? QString::fromLocal8Bit(dir) + "/" + QString::fromStdString(name) : QString();
}

// Each test draws a small model in doc, selects parts of it, calls Open, works the pages and ends
// with PressOk. Open fills stats from the selection and ApplyTakenChoice passes the same stats on
// to the model, so a test must not change the selection between the two. The test framework builds
// a new fixture for each test, so doc and stats start fresh.
class SelectionSheetTest : public testing::Test {
public:
    void SetUp() override
    {
        // The pointer is kept so that a test can read the message texts the sheet reported and
        // clear them between cases.
        ui = &fw::InstallScriptedUi();
        // The document is a member of the fixture, which destroys it, so it must not delete itself
        // as well.
        doc.SetAutoDelete(false);
        doc.OnNewDocument();
    }
    void Line(float x0, float y0, float x1, float y1)
    {
        // C++ leaves open which of the two AddVertex calls runs first. Tests therefore find
        // vertices by position with VertexAt and do not count on an index.
        doc.AddEdge(doc.AddVertex(x0, y0, kTol), doc.AddVertex(x1, y1, kTol), 0.0, kTol);
    }
    void Square(float x0, float y0, float x1, float y1)
    {
        // The four lines go round the corners, each starting where the one before ended and the
        // last returning to the start. For (0, 0, 2, 2) that is (0,0), (2,0), (2,2), (0,2).
        // BlockAtPoint needs this closed outline to find a block inside.
        Line(x0, y0, x1, y0);
        Line(x1, y0, x1, y1);
        Line(x1, y1, x0, y1);
        Line(x0, y1, x0, y0);
    }
    CModelVertex* VertexAt(float x, float y) { return doc.VertexAtPoint(x, y, kTol); }

    // Opens the sheet on the current selection.
    std::unique_ptr<CSelectionPropertySheet> Open()
    {
        // The figures are taken before the sheet is built, because its constructor receives them.
        // A selection changed after this call would not be in stats.
        doc.GetSelectionStats(stats);
        auto sheet = std::make_unique<CSelectionPropertySheet>(doc, stats);
        sheet->AddPages();
        // This is an EXPECT because the ASSERT macros return without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(sheet->CreateSheetWindow());
        dialogtest::Activate(*sheet);
        Pump();
        return sheet;
    }
    static std::vector<std::string> Captions(const CSelectionPropertySheet& sheet)
    {
        // The captions keep the page order, so comparing the list checks the order of the pages as
        // well as their presence.
        std::vector<std::string> out;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            out.push_back(sheet.GetPage(i)->GetCaption());
        return out;
    }
    static CSelectionPage& Active(CSelectionPropertySheet& sheet)
    {
        // The reference is to the page active at the moment of the call. After SetActivePage a
        // test has to call this again, or it goes on reading the former page.
        return *dynamic_cast<CSelectionPage*>(sheet.GetActivePage());
    }
    static void TypeInto(CSelectionPage& page, int id, const std::string& text)
    {
        // Retype is given no control, so the focus has to be on the right one before it runs. The
        // Pump between lets the focus change take effect first.
        page.GotoDlgCtrl(page.GetDlgItem(id));
        Pump();
        dialogtest::Retype(text);
        Pump();
    }
    // OK, then what the model applies.
    bool PressOk(CSelectionPropertySheet& sheet)
    {
        sheet.PressButton(fw::IdOk);
        Pump();
        // A sheet still visible after OK has refused an entry. The function then returns false and
        // leaves the model alone, since only ApplyTakenChoice changes it.
        if (sheet.isVisible())
            return false;
        ApplyTakenChoice(sheet);
        return true;
    }
    // What the model applies from a sheet closed with OK.
    void ApplyTakenChoice(CSelectionPropertySheet& sheet)
    {
        // The sheet hands over the user's decisions in choice, and ApplySelectionSheet carries
        // them out on the document. The last argument is the entry of the label box that stands
        // for no label.
        CSelectionSheetChoice choice;
        sheet.TakeChoice(choice);
        ApplySelectionSheet(doc, stats, choice, "(none)");
    }
    static void Grab(CSelectionPropertySheet& sheet)
    {
        // The name depends on the caption alone, so a later page with the same caption overwrites
        // the earlier picture.
        const QString path = GrabPath("model-selection-" + sheet.GetActivePage()->GetCaption() + ".png");
        if (!path.isEmpty())
            sheet.grab().save(path);
    }

    fw::ScriptedUi* ui = nullptr;
    CModelDoc doc;
    CSelectionStats stats;
};

TEST_F(SelectionSheetTest, PagesFollowTheSelection)
{
    // Two separate squares give two blocks, found at their centres (1, 1) and (5, 1). The third
    // line stands alone and offers an edge and end vertices that belong to no block.
    Square(0, 0, 2, 2);
    Square(4, 0, 6, 2);
    Line(10, 0, 11, 0);
    struct Case {
        const char* what;
        // A plain function pointer can hold only a lambda without captures, so the fixture is
        // passed in as an argument.
        void (*select)(SelectionSheetTest&);
        std::vector<std::string> pages;
    };
    // A caption is singular for one selected item and plural for two, and the Summary page comes
    // last in each case, even with nothing selected.
    const Case cases[] = {
        {"nothing", [](SelectionSheetTest&) {}, {"Summary"}},
        {"one block", [](SelectionSheetTest& t) { t.doc.SetBlockSelection(t.doc.BlockAtPoint(1, 1), 1); },
         {"Block", "Summary"}},
        {"a block and two edges",
         [](SelectionSheetTest& t) {
             t.doc.SetBlockSelection(t.doc.BlockAtPoint(1, 1), 1);
             // The points are the middles of the loose line and of the right side of the second
             // square, so neither edge belongs to the selected block.
             t.doc.SelectAtPoint(10.5f, 0, 0.1, 1);
             t.doc.SelectAtPoint(6, 1, 0.1, 1);
         },
         {"Block", "Edges", "Summary"}},
        {"two blocks and a vertex",
         [](SelectionSheetTest& t) {
             t.doc.SetBlockSelection(t.doc.BlockAtPoint(1, 1), 1);
             t.doc.SetBlockSelection(t.doc.BlockAtPoint(5, 1), 1);
             t.doc.ToggleVertexSelection(t.VertexAt(11, 0), 1);
         },
         {"Blocks", "Vertex", "Summary"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one document, so the selection of the previous case has to go first.
        doc.OnUnselectAll();
        c.select(*this);
        auto sheet = Open();
        EXPECT_EQ(sheet->windowTitle().toStdString(), "Selection Properties");
        EXPECT_EQ(Captions(*sheet), c.pages);
        // Every page shows without the model changing; OK changes nothing.
        for (int i = 0; i < sheet->GetPageCount(); ++i) {
            sheet->SetActivePage(i);
            Pump();
            Grab(*sheet);
        }
        // Drawing the model may have set the flag. Clearing it right before OK makes the check
        // below speak of OK alone.
        doc.SetModifiedFlag(0);
        EXPECT_TRUE(PressOk(*sheet));
        EXPECT_FALSE(doc.IsModified()) << "OK without a change applied something";
    }
}

TEST_F(SelectionSheetTest, FiguresOfOneEdgeOneVertexAndAModelWithoutMesh)
{
    doc.ApplyProblemSettings(CModelProblemSettings{1, 0, false});  // millimetres
    // The edge runs straight up from the origin, which gives length 2, direction 90° and the line
    // x = 0. Its upper end (0, 2) lies at distance 2 from the origin, again at 90°.
    Line(0, 0, 0, 2);
    doc.SelectAtPoint(0, 1, 0.1, 1);
    doc.ToggleVertexSelection(VertexAt(0, 2), 1);
    auto sheet = Open();
    // The page numbers used below depend on this order, so the test stops here if it differs.
    ASSERT_EQ(Captions(*sheet), (std::vector<std::string>{"Edge", "Vertex", "Summary"}));
    CSelectionPage& edge = Active(*sheet);
    EXPECT_EQ(edge.GetDlgItemText(1049), "2 mm{}");
    EXPECT_EQ(edge.GetDlgItemText(1050), "90°");
    EXPECT_EQ(edge.GetDlgItemText(1158), "x = 0 mm{}");
    EXPECT_FALSE(edge.GetDlgItem(1056)->isVisible()) << "no arc figures for a straight edge";
    sheet->SetActivePage(1);
    Pump();
    CSelectionPage& vertex = Active(*sheet);
    EXPECT_EQ(vertex.GetDlgItemText(1080), "r = 2 mm{}");
    EXPECT_EQ(vertex.GetDlgItemText(1081), "= 90°");
    sheet->SetActivePage(2);
    Pump();
    Grab(*sheet);
    EXPECT_EQ(Active(*sheet).GetDlgItemText(1040), "No Mesh");
    EXPECT_EQ(Active(*sheet).GetDlgItemText(1074), "1");
}

TEST_F(SelectionSheetTest, SpacingPresetsAreSharedByThePagesAndOkApplies)
{
    struct Case {
        const char* what;
        // One value for each of the vertices at x = 0, 1 and 2. Zero stands for a vertex whose
        // spacing the user has not set.
        float spacings[3];
        int checked;        // 1037, 1038 or 0
        const char* text;   // of the spacing box
    };
    const Case cases[] = {
        {"three equal spacings", {0.5f, 0.5f, 0.5f}, IDC_SEL_MANUAL, "0.5"},
        // All set by the user, but not one value: Manual without a value.
        {"two different spacings", {0.5f, 0.7f, 0.5f}, IDC_SEL_MANUAL, ""},
        {"some set, some automatic", {0.5f, 0, 0.5f}, 0, ""},
        {"automatic", {0, 0, 0}, IDC_SEL_AUTOMATIC, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left its vertices with a user spacing of 0.25, so each case starts
        // again from an empty document.
        doc.DeleteContents();
        doc.OnNewDocument();
        Line(0, 0, 1, 0);
        Line(1, 0, 2, 0);
        const float xs[3] = {0, 1, 2};
        for (int i = 0; i < 3; ++i) {
            CModelVertex* v = VertexAt(xs[i], 0);
            // The flag, not the number alone, marks a spacing as the user's. It is set only for
            // positive values, so in the "some set" case the middle vertex stays automatic.
            v->fSpacing = c.spacings[i];
            if (c.spacings[i] > 0)
                v->nFlags |= VF_USERSPACING;
        }
        doc.OnSelectAll();
        auto sheet = Open();
        ASSERT_EQ(Captions(*sheet), (std::vector<std::string>{"Edges", "Vertices", "Summary"}));
        CSelectionPage& edges = Active(*sheet);
        // When c.checked is 0 both comparisons expect 0, so a mixed selection must leave both
        // buttons off.
        EXPECT_EQ(edges.IsDlgButtonChecked(IDC_SEL_AUTOMATIC), c.checked == IDC_SEL_AUTOMATIC ? 1 : 0);
        EXPECT_EQ(edges.IsDlgButtonChecked(IDC_SEL_MANUAL), c.checked == IDC_SEL_MANUAL ? 1 : 0);
        EXPECT_EQ(edges.GetDlgItemText(IDC_SEL_SPACING), c.text);
        // Manual with 0.25 on the edges page carries over to the vertices page.
        dialogtest::Click(edges.GetDlgItem(IDC_SEL_MANUAL));
        Pump();
        EXPECT_TRUE(edges.GetDlgItem(IDC_SEL_SPACING)->isEnabled());
        TypeInto(edges, IDC_SEL_SPACING, "0.25");
        sheet->SetActivePage(1);
        Pump();
        CSelectionPage& vertices = Active(*sheet);
        EXPECT_EQ(vertices.IsDlgButtonChecked(IDC_SEL_MANUAL), 1);
        EXPECT_EQ(vertices.GetDlgItemText(IDC_SEL_SPACING), "0.25");
        // Only the Manual cases are saved. Both write the picture of the Vertices page, so the
        // second replaces the first.
        if (c.checked == IDC_SEL_MANUAL)
            Grab(*sheet);
        ASSERT_TRUE(PressOk(*sheet));
        for (float x : xs) {
            EXPECT_TRUE(VertexAt(x, 0)->nFlags & VF_USERSPACING);
            // An exact comparison works because 0.25 has an exact binary form.
            EXPECT_EQ(VertexAt(x, 0)->fSpacing, 0.25f);
        }
    }
    // Automatic and OK makes the spacings automatic again.
    auto sheet = Open();
    // The document still holds the last case, whose vertices all got 0.25 from the user, so this
    // sheet starts from Manual spacings.
    dialogtest::Click(Active(*sheet).GetDlgItem(IDC_SEL_AUTOMATIC));
    Pump();
    EXPECT_FALSE(Active(*sheet).GetDlgItem(IDC_SEL_SPACING)->isEnabled());
    ASSERT_TRUE(PressOk(*sheet));
    EXPECT_FALSE(VertexAt(1, 0)->nFlags & VF_USERSPACING);
}

TEST_F(SelectionSheetTest, RefusedSpacingTextsAndZeroMeaningAutomatic)
{
    Line(0, 0, 1, 0);
    doc.SelectAtPoint(0.5f, 0, 0.1, 1);
    struct Case {
        const char* text;
        const char* message;
    };
    // The first text is a number out of range, while the other two do not count as numbers at all:
    // one has a unit after the digits, and nan is a word that common number parsers accept.
    const Case cases[] = {
        {"-1", "Spacing must be positive"},
        {"0.5 mm", "Please enter a number"},
        {"nan", "Please enter a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this, the last message could be one left by the previous case.
        ui->Clear();
        auto sheet = Open();
        CSelectionPage& page = Active(*sheet);
        dialogtest::Click(page.GetDlgItem(IDC_SEL_MANUAL));
        Pump();
        TypeInto(page, IDC_SEL_SPACING, c.text);
        // The button is pressed directly because the sheet is expected to stay open, with nothing
        // to apply.
        sheet->PressButton(fw::IdOk);
        Pump();
        EXPECT_TRUE(sheet->isVisible());
        // Calling back() on an empty list is undefined, so the test must stop here when no message
        // came.
        ASSERT_FALSE(ui->Texts().empty());
        EXPECT_EQ(ui->Texts().back(), c.message);
        // Switching to Automatic forgets the bad text.
        dialogtest::Click(page.GetDlgItem(IDC_SEL_AUTOMATIC));
        Pump();
        EXPECT_TRUE(PressOk(*sheet));
    }
    // 0 and leaving the box switches to Automatic.
    auto sheet = Open();
    CSelectionPage& page = Active(*sheet);
    dialogtest::Click(page.GetDlgItem(IDC_SEL_MANUAL));
    Pump();
    TypeInto(page, IDC_SEL_SPACING, "0");
    // The zero takes effect when the focus leaves the box, so the focus moves to the label box.
    // Unlike -1, it is not refused.
    page.GotoDlgCtrl(page.GetDlgItem(IDC_SEL_LABEL));
    Pump();
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_SEL_AUTOMATIC), 1);
    EXPECT_FALSE(page.GetDlgItem(IDC_SEL_SPACING)->isEnabled());
}

TEST_F(SelectionSheetTest, MixedEdgeLabelsShowNoneUntilTheUserChooses)
{
    Line(0, 0, 1, 0);
    Line(1, 0, 2, 0);
    doc.SelectAtPoint(0.5f, 0, 0.1, 1);
    doc.SelectAtPoint(1.5f, 0, 0.1, 1);
    // Both edges get "Wall", then the second alone is changed to "wall". The last selection adds
    // the first edge to it, so the two selected labels differ only in case.
    doc.SetSelectionLabels(nullptr, "Wall", nullptr);
    doc.OnUnselectAll();
    doc.SelectAtPoint(1.5f, 0, 0.1, 1);
    doc.SetSelectionLabels(nullptr, "wall", nullptr);
    doc.SelectAtPoint(0.5f, 0, 0.1, 1);
    {
        auto sheet = Open();
        CSelectionPage& page = Active(*sheet);
        EXPECT_EQ(page.GetDlgItemText(IDC_SEL_LABEL), "");
        auto* combo = qobject_cast<QComboBox*>(page.GetDlgItem(IDC_SEL_LABEL));
        ASSERT_NE(combo, nullptr);
        // The list must keep names apart by case, or it would hold only two entries.
        EXPECT_EQ(combo->count(), 3) << "(none), Wall and wall";
        // Leaving it empty changes nothing.
        page.GotoDlgCtrl(page.GetDlgItem(IDC_SEL_LABEL));
        page.GotoDlgCtrl(page.GetDlgItem(IDC_SEL_AUTOMATIC));
        Pump();
        EXPECT_EQ(page.GetDlgItemText(IDC_SEL_LABEL), "");
        ASSERT_TRUE(PressOk(*sheet));
        CSelectionStats after;
        doc.GetSelectionStats(after);
        // In these figures -2 stands for labels that differ and -1 for no label. Reading -2 after
        // OK shows that neither edge was changed.
        EXPECT_EQ(after.edgeLabel, -2);
    }
    {
        auto sheet = Open();
        CSelectionPage& page = Active(*sheet);
        // A name longer than 16 bytes cannot be typed whole.
        TypeInto(page, IDC_SEL_LABEL, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
        // The text is nine letters of two bytes each in UTF-8, 18 bytes in all, so at most eight
        // of them fit.
        EXPECT_LE(page.GetDlgItemText(IDC_SEL_LABEL).size(), 16u);
        TypeInto(page, IDC_SEL_LABEL, "(none)");
        ASSERT_TRUE(PressOk(*sheet));
        CSelectionStats after;
        doc.GetSelectionStats(after);
        EXPECT_EQ(after.edgeLabel, -1) << "(none) removes both labels";
    }
}

TEST_F(SelectionSheetTest, WhatIsTypedIsWhatEnterTakesThoughTheListOffersLongerEntries)
{
    // An edge with the label "Wall" and a vertex of spacing 0.00018 elsewhere
    // in the model: the boxes offer both.  The selected edge has neither.
    Line(0, 0, 1, 0);
    Line(2, 0, 3, 0);
    doc.SelectAtPoint(2.5f, 0, 0.1, 1);
    doc.SetSelectionLabels(nullptr, "Wall", nullptr);
    doc.OnUnselectAll();
    CModelVertex* far = VertexAt(3, 0);
    // The typed text 0.0001 is the beginning of this value, just as "Wa" is of "Wall". A box that
    // completes entries by itself would turn the typed text into the longer one.
    far->fSpacing = 0.00018f;
    far->nFlags |= VF_USERSPACING;
    struct Case {
        int box;
        const char* offered;
        const char* typed;
    };
    const Case cases[] = {
        {IDC_SEL_SPACING, "0.00018", "0.0001"},
        {IDC_SEL_LABEL, "Wall", "Wa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        doc.OnUnselectAll();
        doc.SelectAtPoint(0.5f, 0, 0.1, 1);
        auto sheet = Open();
        CSelectionPage& page = Active(*sheet);
        // The spacing box is disabled under Automatic, so it could not take the keys.
        if (c.box == IDC_SEL_SPACING) {
            dialogtest::Click(page.GetDlgItem(IDC_SEL_MANUAL));
            Pump();
        }
        auto* combo = qobject_cast<QComboBox*>(page.GetDlgItem(c.box));
        ASSERT_NE(combo, nullptr);
        // A combo box that is not editable has no line edit, and the key presses below need one.
        ASSERT_NE(combo->lineEdit(), nullptr);
        EXPECT_GE(combo->findText(c.offered), 0) << "the list offers the earlier entry";
        page.GotoDlgCtrl(combo);
        Pump();
        // Ctrl+A selects the old text so that the typed keys replace it.
        QTest::keyClick(combo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(combo->lineEdit(), c.typed);
        EXPECT_EQ(combo->currentText().toStdString(), c.typed);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        Pump();
        EXPECT_EQ(combo->currentText().toStdString(), c.typed);
        // Enter may only confirm the entry or may also close the sheet. In the second case OK has
        // already happened, and only the choice is left to apply.
        if (sheet->isVisible())
            ASSERT_TRUE(PressOk(*sheet));
        else
            ApplyTakenChoice(*sheet);
        if (c.box == IDC_SEL_SPACING) {
            EXPECT_TRUE(VertexAt(0, 0)->nFlags & VF_USERSPACING);
            // Unlike 0.25, 0.0001 has no exact binary form, so the comparison allows for rounding.
            EXPECT_FLOAT_EQ(VertexAt(0, 0)->fSpacing, 0.0001f);
        }
    }
}

}  // namespace
