// File/Export Field in the desktop program, offscreen: the command of the
// field window runs the wizard (its pages driven here in place of the
// user) and writes the grid of the solved coax, whose potential at every
// node is the analytic one within the discretisation error; the harmonic
// family writes the value kind of the field view's colour map, also when
// the command comes from that view's table or X-Y plot.
#include <cfloat>
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/tools/ExampleModels.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/LittleEndian.h"
#include "platform/core/ScriptedUi.h"
#include "postproc/core/FieldExport.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/ExportSheet.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/TableView.h"
#include "postproc/windows/XYPlotView.h"
#include "platform/core/Application.h"
#include "platform/core/Frame.h"
#include "postproc/windows/ResultsWindows.h"
#include "resources/CommandIds.h"
#include "resources/ids/ExportIds.h"
#include "shell/ProblemDoc.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"
#include "shell/ui/DesktopApp.h"
#include "ui/postproc/ResultsAppFixture.h"
#include "support/TempDir.h"
// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include <QTemporaryDir>

#include "ui/dialogs/DialogTestSupport.h"

namespace {

class ExportFieldTest : public ResultsAppTest<> {
protected:
    void TearDown() override
    {
        ResultsAppTest<>::TearDown();
        InstallExportWizard();
    }
    // Solves the example and opens its results: the picture's view.
    FieldView* Open(const std::string& name) { return OpenExample(name); }
    // The wizard as the user would finish it: `edit` changes the settings
    // the pages start from (as typing would), then Next and Finish.
    void ScriptWizard(std::function<void(CExportSettings&)> edit)
    {
        ShowDoc::SetExportWizard([this, edit](ShowDoc& doc, CExportSettings& settings, int& kind) {
            ++wizardRuns;
            kind = ExportValueKind(doc);
            edit(settings);
            CExportSheet sheet(settings, CExportWizardData{doc.GetExtent(), ExportQuantityTexts(doc)});
            if (!sheet.CreateSheetWindow())
                return false;
            sheet.PressButton(fw::IdWizNext);
            sheet.PressButton(fw::IdWizFinish);
            if (sheet.GetModalResult() != fw::IdWizFinish)
                return false;
            sheet.TakeSettings();
            return true;
        });
    }

    // The wizard writing the quantities of `mask` at the one node (x, y) as doubles.
    void ScriptOneNode(float x, float y, int mask, const std::string& path)
    {
        ScriptWizard([=](CExportSettings& s) {
            s.m_fArea = {x, y, x, y};
            s.m_nMask = mask;
            s.m_nOptions = kExportBinary | kExportDimensions;
            s.m_nListIndex = kPrecisionDouble;
            s.m_strPath = path;
        });
    }

    int wizardRuns = 0;
};

// The numbers of a binary file of doubles after its 12-byte header.
std::vector<double> ReadDoubles(const std::string& path, std::int32_t header[3])
{
    const std::vector<std::uint8_t> bytes = fwtest::ReadFileBytes(path);
    std::vector<double> numbers;
    if (bytes.size() < 12)
        return numbers;
    for (int k = 0; k < 3; ++k)
        header[k] = static_cast<std::int32_t>(fw::LoadLeU32(bytes.data() + 4 * k));
    for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8)
        numbers.push_back(std::bit_cast<double>(fw::LoadLeU64(bytes.data() + at)));
    return numbers;
}

}  // namespace

TEST_F(ExportFieldTest, CoaxPotentialAtTheNodesIsTheAnalyticOne)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    const std::string path = dir.filePath("coax-grid.dat").toStdString();
    ScriptWizard([&](CExportSettings& s) {
        // The first set-up: the extent of the outer circle, 21 x 21 nodes.
        EXPECT_EQ(s.m_strPath, dir.filePath("coax.txt").toStdString());
        EXPECT_EQ(s.m_nMask, 0x3fff);
        s.m_nMask = 0x1;  // the potential
        s.m_nOptions = kExportBinary | kExportDimensions | kExportSkipOutside;
        s.m_nListIndex = kPrecisionDouble;
        s.m_strPath = path;
    });
    ASSERT_TRUE(view->SendCommand(ID_FILE_EXPORT_FIELD));
    ASSERT_EQ(wizardRuns, 1);
    EXPECT_TRUE(ui->Texts().empty());

    std::int32_t header[3] = {};
    const std::vector<double> numbers = ReadDoubles(path, header);
    EXPECT_EQ(header[0], 21);
    EXPECT_EQ(header[1], 21);
    EXPECT_EQ(header[2], 3);
    ASSERT_EQ(numbers.size() % 3, 0u);
    // U = 100 ln(b / r) / ln(b / a) between the conductors (a = 1 cm, b =
    // 4 cm); the mesh's chords and linear elements miss it by well under 1 V
    // at this spacing.  Inside the inner conductor there is no field (no
    // block with results): those nodes are left out.
    const double a = 0.01, b = 0.04;
    int between = 0;
    for (std::size_t k = 0; k < numbers.size(); k += 3) {
        const double r = std::hypot(numbers[k], numbers[k + 1]);
        EXPECT_GE(r, a * 0.99);
        EXPECT_LE(r, b * 1.01);
        if (r < a * 1.02 || r > b * 0.98)
            continue;
        ++between;
        const double exact = 100.0 * std::log(b / r) / std::log(b / a);
        EXPECT_NEAR(numbers[k + 2], exact, 0.5) << "r = " << r;
    }
    EXPECT_GT(between, 200);

    // A second run starts from what Finish kept.
    ScriptWizard([&](CExportSettings& s) {
        EXPECT_EQ(s.m_strPath, path);
        EXPECT_EQ(s.m_nMask, 0x1);
    });
    ASSERT_TRUE(view->SendCommand(ID_FILE_EXPORT_FIELD));
    EXPECT_EQ(wizardRuns, 2);
}

TEST_F(ExportFieldTest, HarmonicValuesAreOfTheColourMapsKind)
{
    FieldView* view = Open("acwire");
    ASSERT_NE(view, nullptr);
    ShowDoc& doc = *view->GetDocument();
    const CRect2f e = doc.GetExtent();
    const float x = e.x0 + 0.37f * (e.x1 - e.x0), y = e.y0 + 0.41f * (e.y1 - e.y0);
    CQuantityRecord record;
    ASSERT_TRUE(doc.GetValuesAt(record, x, y));
    const std::string path = dir.filePath("coil.dat").toStdString();
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        view->picture.quantity = MakeValueIndex(2, kind);  // |B| of that kind
        ScriptOneNode(x, y, (1 << 2) | (1 << 19), path);
        ASSERT_TRUE(view->SendCommand(ID_FILE_EXPORT_FIELD));
        std::int32_t header[3] = {};
        const std::vector<double> numbers = ReadDoubles(path, header);
        ASSERT_EQ(numbers.size(), 4u);
        EXPECT_EQ(numbers[0], static_cast<double>(x));
        EXPECT_EQ(numbers[2], record[static_cast<std::size_t>(MakeValueIndex(2, kind))]);
        EXPECT_EQ(numbers[3], record[static_cast<std::size_t>(MakeValueIndex(19, kind))]);
    }
    EXPECT_NE(record[static_cast<std::size_t>(MakeValueIndex(2, 1))],
              record[static_cast<std::size_t>(MakeValueIndex(2, 2))]);
}

TEST_F(ExportFieldTest, ATableOrPlotWritesTheKindOfItsOwnPicture)
{
    FieldView* view = Open("acwire");
    ASSERT_NE(view, nullptr);
    ShowDoc& doc = *view->GetDocument();
    const CRect2f e = doc.GetExtent();
    const float x = e.x0 + 0.37f * (e.x1 - e.x0), y = e.y0 + 0.41f * (e.y1 - e.y0);
    CQuantityRecord record;
    ASSERT_TRUE(doc.GetValuesAt(record, x, y));
    // The picture shows peak values; its contour gives it a table and a plot.
    view->picture.quantity = MakeValueIndex(2, 2);
    CContour& contour = view->EditedContour();
    contour.AddPart()->AddLineOrArc(e.x0 + 0.2f * (e.x1 - e.x0), y, CHitResult{}, e.x0 + 0.8f * (e.x1 - e.x0), y,
                                    CHitResult{}, 0.0);
    contour.Recalculate();
    TableView* table = view->OnTable();
    ASSERT_NE(table, nullptr);
    view->SendCommand(ID_POST_XY_PLOT);
    dialogtest::Pump();
    XYPlotView* plot = view->FindXYPlot();
    ASSERT_NE(plot, nullptr);
    const std::string path = dir.filePath("kind.dat").toStdString();
    struct Window {
        const char* name;
        fw::View* view;
        std::function<bool()> exportField;
    } windows[] = {
        {"table", table, [&] { return table->SendCommand(ID_FILE_EXPORT_FIELD); }},
        {"plot", plot, [&] { return plot->SendCommand(ID_FILE_EXPORT_FIELD); }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        std::filesystem::remove(path);
        w.view->GetParentFrame()->ActivateFrame();
        dialogtest::Pump();
        ASSERT_EQ(fw::GetApp()->GetMainFrame()->GetActiveView(), w.view);
        ScriptOneNode(x, y, 1 << 2, path);
        ASSERT_TRUE(w.exportField());
        std::int32_t header[3] = {};
        const std::vector<double> numbers = ReadDoubles(path, header);
        ASSERT_EQ(numbers.size(), 3u);
        EXPECT_EQ(numbers[2], record[static_cast<std::size_t>(MakeValueIndex(2, 2))]);
    }
}
