// The table of values along the contour, offscreen in the desktop program:
// View/Table opens one table per field window on that window's contour,
// the cells follow the coax's analytic potential, copy offers the text and
// "Csv" layouts, Save As writes the file (and reports a failure), hiding
// the distance keeps the row images, the dialogs apply their choice, and a
// cleared contour or a closed field window closes the table; a new phase
// shows the momentary values at it.  With VELLUMET_GRAB_DIR set, the table
// and its dialogs are saved there.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "app/tools/ExampleModels.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Frame.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "postproc/core/Contour.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/ResultsWindows.h"
#include "postproc/windows/TableDialogs.h"
#include "postproc/windows/TableView.h"
#include "resources/CommandIds.h"
#include "resources/ids/TableIds.h"
#include "shell/ProblemDoc.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"
#include "shell/ui/DesktopApp.h"
#include "ui/postproc/ResultsAppFixture.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include <QClipboard>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>

#include "platform/qt/ClipboardFormats.h"
#include "ui/dialogs/DialogTestSupport.h"

namespace {

const CHitResult kNothing{};

class TableWindowTest : public ResultsAppTest<> {
protected:
    // The coax's field window with a radial contour line from r = 0.012 to r = 0.038.
    FieldView* OpenCoax()
    {
        auto* view = OpenExample("coax");
        if (!view)
            return nullptr;
        doc = view->GetDocument();
        CContour& contour = view->EditedContour();
        contour.AddPart()->AddLineOrArc(0.012f, 0.0f, kNothing, 0.038f, 0.0f, kNothing, 0);
        contour.Recalculate();
        return view;
    }

    static void Grab(QWidget* w, const char* name)
    {
        if (const char* grab = std::getenv("VELLUMET_GRAB_DIR"))
            w->grab().save(QString::fromStdString(std::string(grab) + "/" + name + ".png"));
    }

    int TableCount() const
    {
        int n = 0;
        for (fw::View* v : doc->GetViews())
            n += dynamic_cast<TableView*>(v) ? 1 : 0;
        return n;
    }

    ShowDoc* doc = nullptr;
};

double CoaxPotential(double r)
{
    return 100 * std::log(0.04 / r) / std::log(0.04 / 0.01);
}

}  // namespace

TEST_F(TableWindowTest, OpensOnceAndFollowsTheAnalyticPotential)
{
    FieldView* field = OpenCoax();
    ASSERT_TRUE(field);
    TableView* table = field->OnTable();
    ASSERT_TRUE(table);
    dialogtest::Pump();
    EXPECT_EQ(field->OnTable(), table);   // brought forward, not a second one
    EXPECT_EQ(TableCount(), 1);
    auto* sub = dynamic_cast<QMdiSubWindow*>(table->GetParentFrame());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Table coax.pbm"));
    sub->resize(900, 420);
    dialogtest::Pump();

    CTableData& data = table->Data();
    ASSERT_EQ(data.RowCount(), 21);
    EXPECT_EQ(data.Item(0).kind, kRowPartStart);
    for (int i = 0; i < data.RowCount(); ++i) {
        const double r = table->Model().index(i, 1).data().toString().toDouble();
        const double u = data.Evaluate(i)[kTableFirstQuantity];
        // Linear elements on a mesh of about 1 mm: well within half a volt.
        EXPECT_NEAR(u, CoaxPotential(r), 0.5) << "r = " << r;
    }
    // The columns in their order, the header titles as markup.
    EXPECT_EQ(table->Model().columnCount(), 23);
    EXPECT_EQ(table->Model().headerData(0, Qt::Horizontal, Qt::UserRole).toInt(), kTableColumnL);
    EXPECT_FALSE(table->Model().index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_GT(table->Header().height(), 0);
    Grab(sub, "table-coax");
}

TEST_F(TableWindowTest, CopyOffersTextAndCsvAndSaveWritesTheFile)
{
    FieldView* field = OpenCoax();
    ASSERT_TRUE(field);
    TableView* table = field->OnTable();
    ASSERT_TRUE(table);
    CTableData& data = table->Data();
    data.m_dwColumns = 1u << kTableColumnL | 1u << kTableFirstQuantity;
    table->SelectRow(2, true);
    EXPECT_TRUE(table->QueryCommand(ID_EDIT_COPY).enabled);
    ASSERT_TRUE(table->SendCommand(ID_EDIT_COPY));
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    const std::string row = data.ClipboardText({2}, kTableFormatText);
    EXPECT_EQ(mime->text().toStdString(), row);
    EXPECT_EQ(row.find('\t'), row.rfind('\t'));   // two cells
    EXPECT_EQ(mime->data(fw::MimeTypeForFormat("Csv")).toStdString(), data.ClipboardText({2}, kTableFormatCsv));
    EXPECT_EQ(mime->data(QStringLiteral("text/csv")).toStdString(), data.ClipboardText({2}, kTableFormatCsv));

    // Select All and Copy: the title line comes first.
    table->SendCommand(ID_MODEL_SELECT_ALL);
    table->SendCommand(ID_EDIT_COPY);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString().rfind("L (m)\tU (V)\r\n", 0), 0u);

    // Cut removes what it copied.
    table->SelectRow(0, true);
    table->SendCommand(ID_EDIT_CUT);
    EXPECT_EQ(data.RowCount(), 20);

    const std::string path = dir.filePath("coax-table.txt").toStdString();
    ui->PushFileName(path);
    ASSERT_TRUE(table->OnSaveTable());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data.FileText());
    // A folder cannot be replaced: the file error, nothing written.
    ui->Clear();
    ui->PushFileName(dir.path().toStdString());
    EXPECT_FALSE(table->OnSaveTable());
    ASSERT_EQ(ui->Texts().size(), 1u);
    EXPECT_NE(ui->Texts()[0].find("Unable to open file"), std::string::npos);
}

TEST_F(TableWindowTest, HidingTheDistanceKeepsTheRowImages)
{
    FieldView* field = OpenCoax();
    ASSERT_TRUE(field);
    TableView* table = field->OnTable();
    ASSERT_TRUE(table);
    dialogtest::Pump();
    table->Data().m_nHeaderColumn = 0;
    table->SendCommand(ID_TABLE_HIDE_COLUMN);
    EXPECT_FALSE(table->Data().IsVisible(kTableColumnL));
    EXPECT_FALSE(table->Header().isSectionHidden(0));
    EXPECT_GE(table->Header().sectionSize(0), 16);
    EXPECT_EQ(table->Model().index(3, 0).data().toString(), QString());
    table->Data().m_nHeaderColumn = 1;
    table->SendCommand(ID_TABLE_HIDE_COLUMN);
    EXPECT_TRUE(table->Header().isSectionHidden(1));
    // Columns back with titles of every part.
    table->ApplyColumns(table->Data().DefaultColumns(), TableOptions::kTitleBits);
    EXPECT_FALSE(table->Header().isSectionHidden(1));
    EXPECT_EQ(table->Data().Title(kTableColumnL), "Distance L (m)");
}

TEST_F(TableWindowTest, RowsAndInsertDialogsApplyTheirChoice)
{
    FieldView* field = OpenCoax();
    ASSERT_TRUE(field);
    TableView* table = field->OnTable();
    ASSERT_TRUE(table);
    {
        CTableRowsDlg dlg(*table);
        ASSERT_TRUE(dlg.CreateDialogWindow());
        ASSERT_TRUE(dialogtest::Activate(dlg));
        dlg.GotoDlgCtrl(dlg.GetDlgItem(IDC_TABLE_ROWS));
        dialogtest::Retype("5");
        EXPECT_EQ(dlg.Rows(), 5);
        EXPECT_NEAR(dlg.Step(), 0.026 / 4, 1e-6);   // the field follows the rows number
        Grab(&dlg, "table-rows-dialog");
        // Too many rows are refused.
        dialogtest::Retype("2000000");
        ui->Clear();
        dlg.OnOK();
        EXPECT_EQ(ui->Texts().size(), 1u);
        EXPECT_TRUE(dlg.isVisible());
        dialogtest::Retype("5");
        table->ApplyRows(dlg.Options(), dlg.Rows(), dlg.Step());
    }
    EXPECT_EQ(table->Data().RowCount(), 5);
    // Insert at a listed distance selects that row; between rows adds one.
    table->InsertRowAt(0.0065);
    EXPECT_EQ(table->Data().RowCount(), 5);
    EXPECT_EQ(table->SelectedRows(), std::vector<int>{1});
    table->InsertRowAt(0.01);
    EXPECT_EQ(table->Data().RowCount(), 6);
    EXPECT_EQ(table->SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(table->Data().Item(2).kind, kRowInserted);
    {
        CInsertRowDlg dlg(*table);
        ASSERT_TRUE(dlg.CreateDialogWindow());
        ASSERT_TRUE(dialogtest::Activate(dlg));
        dlg.GotoDlgCtrl(dlg.GetDlgItem(IDC_TABLE_DISTANCE));
        dialogtest::Retype("1");
        EXPECT_TRUE(dlg.m_bInvalid);   // longer than the contour
        dialogtest::Retype("0.02");
        EXPECT_FALSE(dlg.m_bInvalid);
        EXPECT_NEAR(dlg.Distance(), 0.02, 1e-7);
    }
    {
        CTableColumnsDlg dlg(*table);
        ASSERT_TRUE(dlg.CreateDialogWindow());
        ASSERT_TRUE(dialogtest::Activate(dlg));
        EXPECT_EQ(dlg.GetCount(IDC_TABLE_COLUMN_LIST), 23);   // electrostatics with a contour: every column
        Grab(&dlg, "table-columns-dialog");
        dlg.SendNotify(IDC_TABLE_CLEAR_ALL, fw::Notify::ButtonClicked);
        dlg.OnOK();
        EXPECT_EQ(dlg.Mask(), 0u);
    }
}

TEST_F(TableWindowTest, AClearedContourClosesTheTable)
{
    FieldView* field = OpenCoax();
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->OnTable());
    EXPECT_EQ(TableCount(), 1);
    field->m_Contour.Clear();
    doc->NotifyFieldViews(field, ShowDoc::kHintContour, nullptr);
    dialogtest::Pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TableCount(), 0);
    EXPECT_FALSE(field->QueryCommand(ID_POST_TABLE).enabled);
}

TEST_F(TableWindowTest, EachFieldWindowHasItsOwnTableWhichFollowsItsContourAndClosesWithIt)
{
    FieldView* first = OpenCoax();
    ASSERT_TRUE(first);
    TableView* firstTable = first->OnTable();
    ASSERT_TRUE(firstTable);
    const int rows = firstTable->Data().RowCount();
    ASSERT_GT(rows, 0);
    // A new window copies the contour; its Table opens a table of its own.
    first->Frame()->OnWindowNew();
    dialogtest::Pump();
    FieldView* second = nullptr;
    for (fw::View* v : doc->GetViews())
        if (auto* f = dynamic_cast<FieldView*>(v); f && f != first)
            second = f;
    ASSERT_TRUE(second);
    TableView* secondTable = second->OnTable();
    ASSERT_TRUE(secondTable);
    EXPECT_NE(secondTable, firstTable);
    EXPECT_EQ(secondTable->GetFieldView(), second);
    EXPECT_EQ(TableCount(), 2);
    EXPECT_EQ(first->OnTable(), firstTable);

    // The second window's contour gets longer: its table follows, the first stays.
    const CHitResult none;
    CContourPart* part = second->EditedContour().FirstPart();
    part->AddLineOrArc(0.038f, 0.0f, none, 0.038f, 0.02f, none, 0.0);
    second->m_Contour.Recalculate();
    doc->NotifyFieldViews(second, ShowDoc::kHintContour, nullptr);
    const int secondRows = secondTable->Data().RowCount();
    EXPECT_NE(secondRows, rows);
    EXPECT_EQ(secondTable->Data().Contour().m_dLength, second->m_Contour.m_dLength);
    EXPECT_GT(second->m_Contour.m_dLength, first->m_Contour.m_dLength);
    EXPECT_EQ(firstTable->Data().RowCount(), rows);
    EXPECT_EQ(firstTable->Data().Contour().m_dLength, first->m_Contour.m_dLength);

    // Closing the first window closes its table and leaves the other.
    QPointer<TableView> gone = firstTable;
    first->GetParentFrame()->DestroyFrame();
    dialogtest::Pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialogtest::Pump();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(TableCount(), 1);
    EXPECT_EQ(secondTable->Data().RowCount(), secondRows);
}

TEST_F(TableWindowTest, NewWindowStartsWithTheTablesSettingsAndGoesItsOwnWay)
{
    FieldView* field = OpenCoax();
    ASSERT_TRUE(field);
    TableView* first = field->OnTable();
    ASSERT_TRUE(first);
    first->ApplyRows(TableOptions::kRowsByStep, 7, 0.005);
    first->ApplyColumns(1u << kTableColumnX | 1u << kTableColumnL, TableOptions::kTitleName);
    auto* frame = dynamic_cast<CTableFrame*>(first->GetParentFrame());
    ASSERT_TRUE(frame);
    frame->OnWindowNew();
    dialogtest::Pump();
    ASSERT_EQ(TableCount(), 2);
    TableView* second = nullptr;
    for (fw::View* v : doc->GetViews())
        if (auto* t = dynamic_cast<TableView*>(v); t && t != first)
            second = t;
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetFieldView(), field);
    EXPECT_EQ(second->Data().m_dwColumns, first->Data().m_dwColumns);
    EXPECT_EQ(second->Data().m_nOptions, first->Data().m_nOptions);
    EXPECT_EQ(second->Data().m_nRows, 7);
    EXPECT_DOUBLE_EQ(second->Data().m_dStep, 0.005);
    EXPECT_EQ(second->Data().RowCount(), 6);   // 0, 0.005 ... 0.025 along 0.026
    auto* secondFrame = dynamic_cast<QMdiSubWindow*>(second->GetParentFrame());
    ASSERT_TRUE(secondFrame);
    EXPECT_TRUE(secondFrame->windowTitle().endsWith(QStringLiteral(":2")));
    EXPECT_EQ(dynamic_cast<QMdiSubWindow*>(frame)->windowTitle(), QStringLiteral("Table coax.pbm:1"));
    second->ApplyRows(0, 3, 1.0);
    EXPECT_EQ(second->Data().RowCount(), 3);
    EXPECT_EQ(first->Data().RowCount(), 6);
    EXPECT_EQ(first->Data().m_nRows, 7);
}

TEST_F(TableWindowTest, MomentaryValuesAreReadAgainAtANewPhase)
{
    // acwire's table along the wire's radius with the momentary current
    // density: a cell read before a new phase shows the value at the new
    // phase afterwards, as every other cell does.
    FieldView* field = OpenExample("acwire");
    ASSERT_TRUE(field);
    doc = field->GetDocument();
    CContour& contour = field->EditedContour();
    contour.AddPart()->AddLineOrArc(0.0f, 0.0f, kNothing, 0.004f, 0.0f, kNothing, 0);
    contour.Recalculate();
    ASSERT_TRUE(ApplyPhase(*field, "0", 8));
    TableView* table = field->OnTable();
    ASSERT_TRUE(table);
    dialogtest::Pump();
    const int id = kTableFirstQuantity + 8;
    int column = -1;
    for (int c = 0; c < table->Model().columnCount(); ++c)
        if (table->Model().headerData(c, Qt::Horizontal, Qt::UserRole).toInt() == id)
            column = c;
    ASSERT_GE(column, 0);
    const CTableData& data = table->Data();
    constexpr int kRow = 5;  // half way to the wire's surface
    const CResultNode& sample = data.Item(kRow).row->sample;
    auto cell = [&] { return table->Model().index(kRow, column).data().toString().toDouble(); };
    double last = cell();
    for (const char* phase : {"90", "45"}) {
        SCOPED_TRACE(phase);
        ASSERT_TRUE(ApplyPhase(*field, phase));
        CQuantityRecord values{};
        ASSERT_TRUE(doc->GetValuesAt(values, sample.x, sample.y));
        const double expected = values[static_cast<std::size_t>(MakeValueIndex(8, 0))];
        EXPECT_NEAR(cell(), expected, 1e-5 * std::fabs(expected));
        EXPECT_NE(cell(), last);
        last = cell();
    }
}
