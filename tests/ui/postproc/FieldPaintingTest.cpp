// How the field window looks in the desktop program, offscreen: the solved
// coax with its legend and local values, the picture after the side
// windows open and after maximising, the selected row of the values, the
// printed legend's titles, and no warning from the painting on the way.
// With VELLUMET_GRAB_DIR set the main window is saved there at each step.
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ui/postproc/ResultsAppFixture.h"

#include "app/tools/ExampleModels.h"
#include "platform/core/ScriptedUi.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/LegendWnd.h"
#include "postproc/windows/ValuesWnd.h"
#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/PictureSettings.h"
#include "platform/qt/PainterSurface.h"
#include "resources/CommandIds.h"
#include "shell/ProblemDoc.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"
#include "shell/ui/MainFrame.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include "ui/dialogs/DialogTestSupport.h"
#include "ui/platform/QtWarnings.h"

namespace {

class FieldPaintingTest : public ResultsAppTest<> {
protected:
    void SetUp() override
    {
        ResultsAppTest<>::SetUp();
        warnings = std::make_unique<QtWarnings>();
    }
    void TearDown() override
    {
        warnings.reset();
        ResultsAppTest<>::TearDown();
    }

    FieldView* Open(const std::string& name)
    {
        const std::string folder = dir.path().toStdString();
        vmexamples::Make(name, folder, 1.0);
        auto* problem = dynamic_cast<CProblemDoc*>(
            ProblemTemplate()->OpenDocumentFile(folder + "/" + name + ".pbm", true, false));
        if (!problem || !SolveProblemNow(*problem))
            return nullptr;
        app->MainFrame()->resize(1200, 800);
        problem->OnAnalyzeResults();
        auto* doc = dynamic_cast<ShowDoc*>(problem->m_pResultsDoc);
        if (!doc || doc->GetViews().empty())
            return nullptr;
        dialogtest::Pump();
        return dynamic_cast<FieldView*>(doc->GetViews()[0]);
    }

    void Grab(const char* name)
    {
        dialogtest::Pump();
        if (const char* grab = std::getenv("VELLUMET_GRAB_DIR")) {
            const QString path = QString::fromStdString(std::string(grab) + "/" + name + ".png");
            if (std::getenv("VELLUMET_GRAB_SCREEN"))
                QGuiApplication::primaryScreen()->grabWindow(0).save(path);
            else
                app->MainFrame()->grab().save(path);
        }
    }

    std::unique_ptr<QtWarnings> warnings;  // what Qt prints while a test runs
};

TEST_F(FieldPaintingTest, SideWindowsMaximisingTilingAndMenusPaintWithoutWarnings)
{
    // Long pictures poll Esc from inside their paint events; a repaint
    // that runs from there draws over the half-made picture ("Recursive
    // repaint detected") and loses other widgets' damage.
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    Grab("paint-1-open");
    view->SendCommand(ID_POST_LOCAL_VALUES);
    dialogtest::Pump();
    view->PickValuesPoint(0.02, 0.0);
    dialogtest::Pump();
    Grab("paint-2-values");
    auto* sub = dynamic_cast<QMdiSubWindow*>(view->GetParentFrame());
    ASSERT_NE(sub, nullptr);
    sub->showMaximized();
    dialogtest::Pump();
    Grab("paint-3-maximised");
    app->MainFrame()->MdiArea()->tileSubWindows();
    dialogtest::Pump();
    Grab("paint-4-tiled");
    // A menu over the side bar, opened and closed.
    for (QMenu* m : app->MainFrame()->MenuBarPopups()) {
        QTimer::singleShot(300, m, [m] { m->close(); });
        m->exec(app->MainFrame()->mapToGlobal(QPoint(20, 60)));
        dialogtest::Pump();
        break;
    }
    Grab("paint-5-after-menu");
    for (const QString& w : warnings->Texts())
        ADD_FAILURE() << w.toStdString();
}

// The bands of rows above row `bottom` that hold ink, as (first, last).
std::vector<std::pair<int, int>> InkedBands(const QImage& image, int bottom)
{
    std::vector<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = 0; y < bottom; ++y) {
        bool inked = false;
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        if (inked && !inBand)
            bands.emplace_back(y, y);
        if (inked)
            bands.back().second = y;
        inBand = inked;
    }
    return bands;
}

TEST_F(FieldPaintingTest, ThePrintedLegendsTitleLinesStayApart)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    // The title "Strength" reaches below its base line; the subtitle
    // "E (10^4 V/m)" raises its power to the top of its line.
    const CRangePair range{0.0f, 20000.0f};
    CPictureSwitch sw;
    sw.mask = PlotFlags::kColorMap;
    sw.quantity = 1;
    sw.range = &range;
    view->SetPicture(sw);
    if (!view->m_pLegendWnd)
        view->SendCommand(ID_POST_LEGEND);
    dialogtest::Pump();
    ASSERT_NE(view->m_pLegendWnd, nullptr);
    ASSERT_EQ(view->m_pLegendWnd->Title(), "Strength");

    // A page of 600 dots per inch, as the printer draws it.
    QImage page(1200, 3000, QImage::Format_RGB32);
    page.setDotsPerMeterX(23622);
    page.setDotsPerMeterY(23622);
    page.fill(Qt::white);
    {
        fw::PainterSurface surface(&page);
        surface.SetPrinting(true);
        view->m_pLegendWnd->Print(surface, fw::Rect{0, 0, page.width(), page.height()});
        surface.Suspend();
    }
    if (const char* grab = std::getenv("VELLUMET_GRAB_DIR"))
        page.save(QString::fromStdString(std::string(grab) + "/printed-legend.png"));
    // The colour column begins at the first row that is mostly ink.
    int column = 0;
    for (; column < page.height(); ++column) {
        int inked = 0;
        for (int x = 0; x < page.width(); ++x)
            inked += (page.pixel(x, column) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
        if (inked > page.width() * 2 / 5)
            break;
    }
    ASSERT_LT(column, page.height());
    // Two title lines, apart: white rows between them.
    const std::vector<std::pair<int, int>> bands = InkedBands(page, column);
    ASSERT_EQ(bands.size(), 2u) << "the title lines run into each other";
    EXPECT_GT(bands[1].first, bands[0].second + 1);
}

TEST_F(FieldPaintingTest, TheSelectedValueIsDrawnOnce)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    view->SendCommand(ID_POST_LOCAL_VALUES);
    dialogtest::Pump();
    view->PickValuesPoint(0.02, 0.0);
    dialogtest::Pump();
    CValuesWnd* values = view->m_pValuesWnd;
    ASSERT_NE(values, nullptr);
    // The potential's row, selected: its markup is what shows.  The
    // control's own copy of the text (kept for the editor) must not show
    // under it, so blanking that copy changes no pixel.
    QTreeWidgetItem* item = values->ItemOfKey(0);
    ASSERT_NE(item, nullptr);
    values->setCurrentItem(item);
    dialogtest::Pump();
    ASSERT_TRUE(item->isSelected());
    const QImage shown = values->viewport()->grab().toImage();
    const QString text = item->text(0);
    ASSERT_FALSE(text.isEmpty());
    item->setText(0, QString());
    dialogtest::Pump();
    const QImage blanked = values->viewport()->grab().toImage();
    item->setText(0, text);
    if (const char* grab = std::getenv("VELLUMET_GRAB_DIR"))
        shown.save(QString::fromStdString(std::string(grab) + "/values-selected.png"));
    EXPECT_EQ(shown, blanked) << "the selected row shows its text twice";
}

}  // namespace
