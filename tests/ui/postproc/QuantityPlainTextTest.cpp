// The plain texts of a results window's quantities, in the desktop program
// offscreen: the local values' Copy, the table's Copy and saved file, the
// field export's column titles, the export wizard's quantity list and the
// X-Y plot legend's tree read the Greek letters and signs the screen draws
// for a symbol or unit (rho and ohm of current flow, lambda of heat, mu, phi
// and gamma of time-harmonic magnetics, sigma of stress), never the Latin
// letters they are typed with, which would read as another quantity or unit;
// the time-harmonic conductivity reads in S/m, as its block sheet has it.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/postproc/ResultsAppFixture.h"

#include "postproc/core/Contour.h"
#include "postproc/core/FieldExport.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/core/TableData.h"
#include "postproc/windows/ExportSheet.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/LegendWndXY.h"
#include "postproc/windows/TableView.h"
#include "postproc/windows/ValuesWnd.h"
#include "postproc/windows/XYPlotView.h"
#include "resources/CommandIds.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include <QClipboard>
#include <QTreeWidgetItemIterator>

#include "ui/dialogs/DialogTestSupport.h"

namespace {

class QuantityPlainTextTest : public ResultsAppTest<> {
protected:
    void TearDown() override
    {
        ResultsAppTest<>::TearDown();
        InstallExportWizard();
    }
};

std::string ClipboardText() { return QApplication::clipboard()->text().toStdString(); }

std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The texts of every item of a tree, one a line.
std::string TreeTexts(QTreeWidget& tree)
{
    std::string texts;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        texts += (*it)->text(0).toStdString() + "\n";
    return texts;
}

}  // namespace

TEST_F(QuantityPlainTextTest, CopiedAndExportedTextsHoldTheSymbolsTheScreenShows)
{
    using Texts = std::vector<std::string>;
    struct Case {
        const char* example;
        // What each plain text holds: the local values' copy (and the
        // tree's own item texts), the table's title line (copied and
        // saved), the legend's tree, the export file's title line and the
        // export wizard's list.
        Texts values, table, legend, exported, wizard;
        Texts misread;  // the Latin readings, in none of them
    };
    const Case cases[] = {
        {"resistor", {"Resistivity ρ = ", " Ω•m", "\r\nθ = "}, {"ρ (Ω•m)"}, {}, {"Resistivity ρ (Ω•m)"},
         {"Resistivity ρ"}, {"W•m"}},
        {"wall", {"Conductivity λ = ", " W/K•m"}, {"λ (W/K•m)"}, {}, {"Conductivity λ (W/K•m)"},
         {"Conductivity λ"}, {"Conductivity l"}},
        {"acwire", {"Permeability μr = ", "\r\nϕ = ", "Conductivity γ = ", " S/m"}, {"μr", "γ (S/m)"}, {},
         {"Permeability μr", "Conductivity γ (S/m)"}, {"Permeability μr", "Conductivity γ"},
         {"Permeability mr", "Conductivity g", "g (S)"}},
        {"cylinder", {"σ"}, {"σ"}, {"σ"}, {"σ"}, {"σ"}, {"Stress s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.example);
        FieldView* view = OpenExample(c.example);
        ASSERT_NE(view, nullptr);
        ShowDoc& doc = *view->GetDocument();
        const CRect2f e = doc.GetExtent();
        const float midX = (e.x0 + e.x1) / 2, midY = (e.y0 + e.y1) / 2;

        // Local Values: every item shown, then Copy.
        view->SendCommand(ID_POST_LOCAL_VALUES);
        dialogtest::Pump();
        CValuesWnd* values = view->m_pValuesWnd;
        ASSERT_NE(values, nullptr);
        view->PickValuesPoint(midX, midY);
        values->expandAll();
        ASSERT_TRUE(values->ExecuteCommand(ID_EDIT_COPY));
        const std::string valuesCopy = ClipboardText();
        const std::string valuesItems = TreeTexts(*values);

        // The table of a line across the picture: Select All and Copy, Save.
        const CHitResult nothing{};
        CContour& contour = view->EditedContour();
        contour.AddPart()->AddLineOrArc(e.x0, midY, nothing, e.x1, midY, nothing, 0);
        contour.Recalculate();
        TableView* table = view->OnTable();
        ASSERT_NE(table, nullptr);
        table->SendCommand(ID_MODEL_SELECT_ALL);
        table->SendCommand(ID_EDIT_COPY);
        const std::string tableCopy = FirstLine(ClipboardText());
        const std::string tablePath = dir.filePath("table.txt").toStdString();
        ui->PushFileName(tablePath);
        ASSERT_TRUE(table->OnSaveTable());
        const std::string tableFile = FirstLine(ReadText(tablePath));

        // The X-Y plot's legend tree.
        view->SendCommand(ID_POST_XY_PLOT);
        dialogtest::Pump();
        XYPlotView* plot = view->FindXYPlot();
        ASSERT_NE(plot, nullptr);
        ASSERT_NE(plot->m_pLegend, nullptr);
        const std::string legendItems = TreeTexts(*plot->m_pLegend);

        // Export Field: a text file with every title part, every quantity;
        // and the wizard's list of them.
        const std::string exportPath = dir.filePath("grid.txt").toStdString();
        std::string wizardList;
        ShowDoc::SetExportWizard([&](ShowDoc& d, CExportSettings& s, int& kind) {
            kind = ExportValueKind(d);
            const std::vector<std::string> list = ExportQuantityTexts(d);
            for (const std::string& text : list)
                wizardList += text + "\n";
            // One node; the family's settings may hold another test's choice.
            s.m_fArea = {midX, midY, midX, midY};
            s.m_dStepX = s.m_dStepY = 1.0;
            s.m_nMask = (1 << list.size()) - 1;
            s.m_nOptions = kExportTitleName | kExportTitleSymbol | kExportTitleUnit;
            s.m_nListIndex = 0;
            s.m_strPath = exportPath;
            return true;
        });
        ASSERT_TRUE(view->SendCommand(ID_FILE_EXPORT_FIELD));
        const std::string exportTitles = FirstLine(ReadText(exportPath));

        const struct {
            const char* what;
            const std::string& text;
            const Texts& holds;
        } texts[] = {
            {"local values' copy", valuesCopy, c.values},
            {"local values' items", valuesItems, {}},
            {"table's copy", tableCopy, c.table},
            {"table's file", tableFile, c.table},
            {"legend's tree", legendItems, c.legend},
            {"export's titles", exportTitles, c.exported},
            {"wizard's list", wizardList, c.wizard},
        };
        for (const auto& t : texts) {
            SCOPED_TRACE(t.what);
            for (const std::string& s : t.holds)
                EXPECT_NE(t.text.find(s), std::string::npos) << s << " in\n" << t.text;
            for (const std::string& s : c.misread)
                EXPECT_EQ(t.text.find(s), std::string::npos) << s << " in\n" << t.text;
        }
        // The tree's items read as the copy does.
        for (std::string line : c.values) {
            if (line.rfind("\r\n", 0) == 0)
                line = line.substr(2);
            EXPECT_NE(valuesItems.find(line), std::string::npos) << line << " in\n" << valuesItems;
        }
    }
}
