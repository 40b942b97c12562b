// The field picture window of every family, offscreen in the desktop
// program: View Results opens the picture with its family's defaults and
// (with a colour map) its legend; New Window copies a picture; zooming keeps
// the density of cells; the Field View dialog refuses what the layers cannot
// draw and keeps each quantity's range; the legend's marks, drag, default
// range, copy and grey drawing; printing and picture export with the
// legend's share of the page; the docked windows' caption buttons and the
// activation of their field window; the harmonic Field View at the phase
// typed in it, and the ranges that follow an applied phase.  With
// VELLUMET_GRAB_DIR set, the coax and wire pictures and a Field View dialog
// are saved there.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "ui/postproc/ResultsAppFixture.h"

#include "app/tools/ExampleModels.h"
#include "foundation/NumericHelpers.h"
#include "foundation/ui/PictureExport.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Frame.h"
#include "platform/core/RecordingSurface.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/FieldViewDlg.h"
#include "postproc/windows/LegendWnd.h"
#include "postproc/windows/ResultsWindows.h"
#include "postproc/windows/ValuesWnd.h"
#include "resources/CommandIds.h"
#include "resources/StringIds.h"
#include "shell/ProblemDoc.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/DockingBar.h"
#include "shell/ui/MainFrame.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StressSolver.h"
#include "support/NodeExtremes.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/qt/PrintJob.h"
#include "ui/dialogs/DialogTestSupport.h"

namespace {

class FieldWindowTest : public ResultsAppTest<> {
protected:
    // Solves the example and opens its results; the picture's view, its
    // frame sized 900 x 600 unless `keepSize`.
    FieldView* Open(const std::string& name, bool keepSize = false)
    {
        auto* view = OpenExample(name);
        if (view && !keepSize)
            if (auto* sub = dynamic_cast<QMdiSubWindow*>(view->GetParentFrame())) {
                sub->resize(900, 600);
                dialogtest::Pump();
            }
        return view;
    }

    static void Grab(QWidget* w, const char* name)
    {
        if (const char* grab = std::getenv("VELLUMET_GRAB_DIR"))
            w->grab().save(QString::fromStdString(std::string(grab) + "/" + name + ".png"));
    }

};

// The number of pixels of the image that are not white.
int Painted(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                ++n;
    return n;
}

// The family's defaults for the document and the rectangle shown.
void ExpectDefaults(const FieldView& view)
{
    const ShowDoc& doc = *view.GetDocument();
    CPictureSettings d = view.picture.settings;
    SetDefaultRanges(d, doc, doc.Minima().data(), doc.Maxima().data(), view.GetVisibleRect().Width());
    EXPECT_EQ(view.picture.settings.grades, 20);
    EXPECT_EQ(view.picture.settings, d);
}

}  // namespace

TEST_F(FieldWindowTest, ViewResultsOpensEachFamilysPictureWithItsDefaults)
{
    struct Case {
        const char* example;
        int flags, quantity;
    };
    const Case cases[] = {
        {"coax", 2, 0},                          // electrostatics: equilines of the potential
        {"wire", 2, 1},                          // magnetostatics
        {"wall", 1, 0},                          // heat transfer: colour map of the temperature
        {"resistor", 1, 4},                      // current flow: current density
        {"cylinder", 7, 2},                      // stress: von Mises, deformed boundary and shape
        {"acwire", 3, MakeValueIndex(8, 1)},     // harmonic: RMS of the total current density
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.example);
        FieldView* view = Open(c.example, true);
        ASSERT_NE(view, nullptr) << testing::PrintToString(ui->Texts());
        ShowDoc& doc = *view->GetDocument();
        EXPECT_EQ(view->picture.plotFlags, c.flags);
        EXPECT_EQ(view->picture.quantity, c.quantity);
        ExpectDefaults(*view);
        // The legend is open exactly with a colour map, in the right bar.
        FieldFrame* frame = view->Frame();
        ASSERT_NE(frame, nullptr);
        const bool colourMap = (c.flags & 1) != 0;
        EXPECT_EQ(view->m_pLegendWnd != nullptr, colourMap);
        EXPECT_EQ(frame->RightBar()->isVisible(), colourMap);
        if (colourMap) {
            EXPECT_EQ(frame->RightBar()->windowTitle().toStdString(), "Legend for " + std::string(c.example) + ".pbm");
            int q = c.quantity, kind = 0;
            if (doc.Family().GetIndex() == CResultsFamily::Harmonic)
                SplitValueIndex(c.quantity, q, kind);
            EXPECT_EQ(view->m_pLegendWnd->Title(), doc.GetQuantityName(q));
            EXPECT_GT(Painted(view->m_pLegendWnd->BackingImage()), 100);
        }
        // Something was drawn.
        view->UpdateNow();
        EXPECT_GT(Painted(view->BackingImage()), 100);
        if (std::string(c.example) == "coax" || std::string(c.example) == "wire") {
            view->SetPicture(CPictureSwitch{1, c.quantity});
            view->SendCommand(ID_POST_LEGEND);
            ASSERT_NE(view->m_pLegendWnd, nullptr);
            EXPECT_EQ(frame->RightBar()->windowTitle().toStdString(), "Legend for " + std::string(c.example) + ".pbm");
            dialogtest::Pump();
            Grab(dynamic_cast<QWidget*>(frame), c.example);
        }
        frame->DestroyFrame();
        dialogtest::Pump();
    }
}

TEST_F(FieldWindowTest, ZoomingRescalesCellAndScalesAndNewWindowCopiesThePicture)
{
    FieldView* view = Open("resistor");
    ASSERT_NE(view, nullptr);
    const CPictureSettings before = view->picture.settings;
    const CRect2f v = view->GetVisibleRect();
    // Zoom in by 2 about the centre: the raw cell halves, the scales follow the rounded cell.
    const float cx = (v.x0 + v.x1) / 2, cy = (v.y0 + v.y1) / 2, hw = v.Width() / 4, hh = v.Height() / 4;
    view->SetVisibleRect(CRect2f(cx - hw, cy - hh, cx + hw, cy + hh));
    const double ratio = ZoomRatio(view->GetVisibleRect(), v);
    EXPECT_NEAR(ratio, 0.5, 0.01);
    EXPECT_NEAR(view->picture.settings.rawCellSize, before.rawCellSize * 0.5, before.rawCellSize * 0.01);
    const double g = view->picture.settings.cellSize / static_cast<double>(before.cellSize);
    EXPECT_NEAR(view->picture.settings.vectorScale[0], before.vectorScale[0] / g, 1e-6 * before.vectorScale[0]);
    EXPECT_GT(view->m_dHitTol, 0.0);
    EXPECT_DOUBLE_EQ(view->m_dHitTol, 2.0 * std::min(view->m_Grid.stepX, view->m_Grid.stepY));

    // A picture worth copying: another quantity, grades, grey, the legend open.
    view->picture.settings.grades = 7;
    view->SetPicture(CPictureSwitch{1, 1});
    view->OnGrayScale();
    FieldFrame* frame = view->Frame();
    const CRect2f a = view->GetVisibleRect();
    frame->OnWindowNew();
    dialogtest::Pump();
    ShowDoc& doc = *view->GetDocument();
    ASSERT_EQ(doc.GetViews().size(), 2u);
    auto* copy = dynamic_cast<FieldView*>(doc.GetViews()[1]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->picture.plotFlags, view->picture.plotFlags);
    EXPECT_EQ(copy->picture.quantity, 1);
    EXPECT_EQ(copy->picture.settings, view->picture.settings);
    EXPECT_TRUE(copy->IsMonochrome());
    EXPECT_NE(copy->m_pLegendWnd, nullptr);
    EXPECT_EQ(copy->m_pValuesWnd, nullptr);   // the source has none
    // The copy shows the source's rectangle: the same centre, all of it in view.
    const CRect2f b = copy->GetVisibleRect();
    EXPECT_NEAR((a.x0 + a.x1) / 2, (b.x0 + b.x1) / 2, a.Width() * 0.02);
    EXPECT_NEAR((a.y0 + a.y1) / 2, (b.y0 + b.y1) / 2, a.Height() * 0.02);
    EXPECT_LE(b.x0, a.x0 + a.Width() * 0.01);
    EXPECT_GE(b.x1, a.x1 - a.Width() * 0.01);
    EXPECT_LE(b.y0, a.y0 + a.Height() * 0.01);
    EXPECT_GE(b.y1, a.y1 - a.Height() * 0.01);
    EXPECT_TRUE(std::fabs(b.Width() - a.Width()) < a.Width() * 0.01 || std::fabs(b.Height() - a.Height()) < a.Height() * 0.01);

    // The length unit becomes millimetres: the rectangle scales by 1000 and
    // the defaults follow the converted document.
    const CRect2f r = copy->GetVisibleRect();
    doc.OnLengthUnits(ID_VIEW_UNIT_FIRST + 1);
    dialogtest::Pump();
    EXPECT_NEAR(copy->GetVisibleRect().Width(), r.Width() * 1000.0f, r.Width() * 10.0f);
    ExpectDefaults(*copy);
}

TEST_F(FieldWindowTest, ReadoutAndZoomModeInTheWindow)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    const QPoint centre(view->viewport()->width() / 2, view->viewport()->height() / 2);
    const fw::Point p = view->LogicalFromClient(centre.x(), centre.y());
    const CPointF w = view->ClientToWorld(p.x, p.y);
    const CReadoutDigits d = view->Digits();
    const std::string text = view->ReadoutText(centre);
    EXPECT_EQ(text, FormatReadout(d, RoundToStep(w.x, view->m_Grid.stepX), RoundToStep(w.y, view->m_Grid.stepY), false));
    // Zoom In twice leaves the zoom mode with the contour mode as it was.
    view->m_bContourMode = 1;
    view->SendCommand(ID_VIEW_ZOOM_IN);
    EXPECT_EQ(view->m_bZoomMode, 1);
    EXPECT_EQ(view->m_bContourMode, 0);
    view->SendCommand(ID_VIEW_ZOOM_IN);
    EXPECT_EQ(view->m_bZoomMode, 0);
    EXPECT_EQ(view->m_bContourMode, 1);
    view->m_bContourMode = 0;
    // The legend commands follow the colour map.
    fw::CommandState s = view->QueryCommand(ID_POST_LEGEND);
    EXPECT_FALSE(s.enabled);  // coax starts without a colour map
    view->SetPicture(CPictureSwitch{1, 0});
    s = view->QueryCommand(ID_POST_LEGEND);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.check, 0);
    view->SendCommand(ID_POST_LEGEND);
    EXPECT_NE(view->m_pLegendWnd, nullptr);
    EXPECT_EQ(view->QueryCommand(ID_POST_LEGEND).check, 1);
    // A floating bar has no close box; docked again it has one.
    CFieldFrameBar* bar = view->Frame()->RightBar();
    bar->setFloating(true);
    EXPECT_FALSE(bar->features() & QDockWidget::DockWidgetClosable);
    bar->setFloating(false);
    EXPECT_TRUE(bar->features() & QDockWidget::DockWidgetClosable);
    EXPECT_EQ(view->Frame()->GetActiveFrame(), view->Frame());
    // The colour map off: the next refresh closes the legend.
    view->SetPicture(CPictureSwitch{1, -1});
    EXPECT_EQ(view->m_pLegendWnd, nullptr);
    dialogtest::Pump();
    EXPECT_FALSE(view->Frame()->RightBar()->isVisible());
    // An empty contour takes lines, edges and blocks; nothing else waits on it yet.
    EXPECT_TRUE(view->QueryCommand(ID_POST_CONTOUR_PICK).enabled);
    EXPECT_FALSE(view->QueryCommand(ID_POST_CONTOUR_CLEAR).enabled);
}

TEST_F(FieldWindowTest, FieldViewDialogRefusesAndKeepsEachQuantitysRange)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    const CPictureState before = view->picture;
    CFieldViewDlg dlg(*view);
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dialogtest::Activate(dlg));
    // The electrostatic template: five groups, the field gradient third.
    EXPECT_NE(dlg.GetDlgItem(35006), nullptr);
    EXPECT_EQ(dlg.IsDlgButtonChecked(35000), 1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(1094), 1);  // equilines on
    EXPECT_FALSE(dlg.GetDlgItem(1116)->isEnabled());  // colour map off: its run disabled

    // Grades: refusals by table.
    struct Grades {
        const char* text;
        int message;
    };
    const Grades grades[] = {{"2", 35150}, {"-3", 35150}, {"", 32775}, {"x", 32775}, {"257", 35151}, {"12", 0}};
    for (const Grades& g : grades) {
        dlg.SetDlgItemText(1116, g.text);
        dlg.SendNotify(1116, fw::Notify::EditChange);
        EXPECT_EQ(dlg.m_bInvalid != 0, g.message != 0) << g.text;
        if (g.message) {
            EXPECT_EQ(dlg.m_strInvalid, fw::LoadString(static_cast<unsigned>(g.message))) << g.text;
        }
    }
    EXPECT_EQ(dlg.m_settings.grades, 12);
    // A cell of 0 would leave the vector layer without a grid.
    QWidget* cell = dlg.GetDlgItem(1100);
    EXPECT_FALSE(cell->isEnabled());  // vectors off
    dialogtest::Click(dlg.GetDlgItem(1098));
    EXPECT_TRUE(cell->isEnabled());
    dlg.GotoDlgCtrl(cell);
    ASSERT_EQ(QApplication::focusWidget(), cell);
    dialogtest::Paste("0");
    EXPECT_EQ(dlg.GetDlgItemText(1100), "0");
    EXPECT_TRUE(dlg.m_bInvalid);
    EXPECT_EQ(dlg.m_nInvalidId, 1100);
    dialogtest::Paste("0.5");
    EXPECT_FALSE(dlg.m_bInvalid);

    // The colour map on, then the strength group: the list refills and the
    // range edits show slot 1's range.
    dialogtest::Click(dlg.GetDlgItem(1105));
    EXPECT_TRUE(dlg.GetDlgItem(1116)->isEnabled());
    dialogtest::Click(dlg.GetDlgItem(35001));
    EXPECT_EQ(dlg.GetCount(1043), 3);
    EXPECT_EQ(dlg.m_nQuantity, 1);
    EXPECT_EQ(std::stof(dlg.GetDlgItemText(1109)), before.settings.ranges[1].max);
    dlg.GotoDlgCtrl(dlg.GetDlgItem(1109));
    dialogtest::Paste("123456");  // above the strength's minimum
    // Back to the potential: its own range; the edit of slot 1 is kept.
    dialogtest::Click(dlg.GetDlgItem(35000));
    EXPECT_EQ(dlg.m_nQuantity, 0);
    EXPECT_EQ(std::stof(dlg.GetDlgItemText(1109)), before.settings.ranges[0].max);
    EXPECT_FLOAT_EQ(dlg.m_settings.ranges[1].max, 123456.0f);

    // Suggest is disabled until an edit it can fill has the focus; after
    // Maximum it puts the suggested maximum there, focused.
    dlg.GotoDlgCtrl(dlg.GetDlgItem(1116));
    dialogtest::Pump();
    EXPECT_FALSE(dlg.GetDlgItem(1110)->isEnabled());
    dlg.GotoDlgCtrl(dlg.GetDlgItem(1109));
    dialogtest::Pump();
    EXPECT_EQ(dlg.SuggestTarget(), 1109);
    EXPECT_TRUE(dlg.GetDlgItem(1110)->isEnabled());
    dialogtest::Paste("99");
    dlg.OnSuggest();
    const CRangePair suggested =
        SuggestedSettings(view->picture.settings, *view->GetDocument(), view->GetVisibleRect()).ranges[0];
    EXPECT_FLOAT_EQ(dlg.m_settings.ranges[0].max, suggested.max);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(1109));
    Grab(&dlg, "field-view-dialog");

    // The view changed nothing while the dialog ran: Cancel keeps it so.
    EXPECT_EQ(view->picture.settings, before.settings);
    EXPECT_EQ(view->picture.plotFlags, before.plotFlags);
    // Applied: both ranges, the colour map and the grades.
    view->ApplyFieldViewDlg(dlg);
    EXPECT_FLOAT_EQ(view->picture.settings.ranges[1].max, 123456.0f);
    EXPECT_EQ(view->picture.settings.grades, 12);
    EXPECT_EQ(view->picture.plotFlags & 1, 1);
    dlg.OnCancel();
}

TEST_F(FieldWindowTest, FieldViewDialogRefusesAMaximumNotAboveTheMinimum)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    const std::string message = fw::LoadString(IDS_RANGE_NOT_INCREASING);
    EXPECT_EQ(message, "Maximum must be greater than Minimum");
    view->picture.settings.ranges[0] = {0.0f, 100.0f};
    {
        CFieldViewDlg dlg(*view);
        ASSERT_TRUE(dlg.Create());
        ASSERT_TRUE(dialogtest::Activate(dlg));
        dialogtest::Click(dlg.GetDlgItem(1105));  // the colour map of the potential
        QWidget* maximum = dlg.GetDlgItem(1109);
        QWidget* minimum = dlg.GetDlgItem(1111);
        QWidget* grades = dlg.GetDlgItem(1116);
        // Each end may pass the other while it is typed: leaving it says
        // nothing.  OK refuses a range that does not rise, every time, with
        // the message and the focus in the end just typed.
        struct Step {
            QWidget* field;
            const char* text;
            bool refused;
        };
        const Step steps[] = {
            {maximum, "-50", true},  // below the minimum 0
            {maximum, "0", true},    // equal to it
            {maximum, "50", false},
            {minimum, "50", true},
            {minimum, "60", true},
            {minimum, "-50", false},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.field == maximum ? "maximum " : "minimum ") + s.text);
            dlg.GotoDlgCtrl(s.field);
            dialogtest::Paste(s.text);
            EXPECT_FALSE(dlg.m_bInvalid);
            ui->Clear();
            dlg.GotoDlgCtrl(grades);
            EXPECT_TRUE(ui->Texts().empty());
            EXPECT_EQ(QApplication::focusWidget(), grades);
            if (!s.refused)
                continue;
            // Enter from Grades, Enter again in the field, a click on OK.
            for (std::size_t n = 1; n <= 3; ++n) {
                if (n < 3)
                    dialogtest::Enter();
                else
                    dialogtest::Click(dlg.GetDlgItem(fw::IdOk));
                EXPECT_TRUE(dlg.isVisible());
                EXPECT_EQ(ui->Texts(), std::vector<std::string>(n, message)) << n;
                EXPECT_EQ(QApplication::focusWidget(), s.field) << n;
            }
        }
        dialogtest::Click(dlg.GetDlgItem(fw::IdOk));
        EXPECT_FALSE(dlg.isVisible());
        view->ApplyFieldViewDlg(dlg);
        EXPECT_EQ(view->picture.settings.ranges[0], (CRangePair{-50.0f, 50.0f}));
    }
    // A range typed for another quantity is checked on OK too: the dialog
    // shows that quantity again, its end typed focused.
    view->picture.settings.ranges[1] = {0.0f, 10.0f};
    {
        CFieldViewDlg dlg(*view);
        ASSERT_TRUE(dlg.Create());
        ASSERT_TRUE(dialogtest::Activate(dlg));
        dialogtest::Click(dlg.GetDlgItem(35001));  // the strength, slot 1
        ASSERT_EQ(dlg.m_nQuantity, 1);
        dialogtest::Click(dlg.GetDlgItem(1111));
        dialogtest::Paste("20");
        dialogtest::Click(dlg.GetDlgItem(35000));  // back to the potential
        ASSERT_EQ(dlg.m_nQuantity, 0);
        ui->Clear();
        dialogtest::Click(dlg.GetDlgItem(fw::IdOk));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(ui->Texts(), std::vector<std::string>{message});
        EXPECT_EQ(dlg.m_nQuantity, 1);
        EXPECT_EQ(dlg.IsDlgButtonChecked(35001), 1);
        EXPECT_EQ(dlg.GetCurSel(1043), 0);
        EXPECT_EQ(dlg.GetDlgItemText(1111), "20");
        EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(1111));
        dialogtest::Click(dlg.GetDlgItem(1109));
        dialogtest::Paste("30");
        dialogtest::Enter();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.m_settings.ranges[1], (CRangePair{20.0f, 30.0f}));
    }
    // A range that came in empty (the legend, saved settings) is refused on
    // OK while the colour map is on.
    view->picture.settings.ranges[0] = {5.0f, 5.0f};
    CFieldViewDlg dlg(*view);
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dialogtest::Activate(dlg));
    ui->Clear();
    dialogtest::Click(dlg.GetDlgItem(fw::IdOk));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(ui->Texts(), std::vector<std::string>{message});
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(1109));
    dlg.OnCancel();
}

TEST_F(FieldWindowTest, FieldViewCommandTakesARangeTypedInEitherOrder)
{
    // Field View on a picture whose colour map shows 0 .. 100: Maximum typed
    // first may lie below that Minimum, and the range is refused on OK or
    // Enter only while it does not rise.  Mouse and keyboard as the user's.
    FieldView* view = Open("resistor");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->picture.plotFlags & PlotFlags::kColorMap);
    ASSERT_NE(view->m_pLegendWnd, nullptr);
    const std::size_t q = static_cast<std::size_t>(view->picture.quantity);
    const std::string message = fw::LoadString(IDS_RANGE_NOT_INCREASING);
    struct Case {
        const char* maximum;
        const char* minimum;
        bool refused;        // OK refused until Maximum is retyped as 60
        CRangePair applied;  // {min, max}
    };
    const Case cases[] = {
        {"-50", "-100", false, {-100.0f, -50.0f}},
        {"-50", "50", true, {50.0f, 60.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.maximum) + " " + c.minimum);
        view->picture.settings.ranges[q] = {0.0f, 100.0f};
        ui->Clear();
        bool driven = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = dynamic_cast<CFieldViewDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            QWidget* maximum = dlg->GetDlgItem(1109);
            QWidget* minimum = dlg->GetDlgItem(1111);
            // Whatever fails below, the dialog ends so the command returns.
            struct Closer {
                CFieldViewDlg* d;
                ~Closer()
                {
                    if (d->isVisible())
                        d->OnCancel();
                }
            } closer{dlg};
            EXPECT_EQ(dlg->GetDlgItemText(1109), "100");
            dialogtest::Click(maximum);
            dialogtest::Paste(c.maximum);
            dialogtest::Click(minimum);
            EXPECT_TRUE(ui->Texts().empty()) << "leaving Maximum checks Maximum alone";
            ASSERT_EQ(QApplication::focusWidget(), minimum);
            dialogtest::Paste(c.minimum);
            if (c.refused) {
                dialogtest::Click(dlg->GetDlgItem(fw::IdOk));
                EXPECT_TRUE(dlg->isVisible());
                EXPECT_EQ(ui->Texts(), std::vector<std::string>{message});
                EXPECT_EQ(QApplication::focusWidget(), minimum);
                dialogtest::Enter();
                EXPECT_TRUE(dlg->isVisible());
                EXPECT_EQ(ui->Texts(), (std::vector<std::string>{message, message}));
                EXPECT_EQ(QApplication::focusWidget(), minimum);
                // Either end may be corrected.
                dialogtest::Click(maximum);
                EXPECT_EQ(QApplication::focusWidget(), maximum);
                dialogtest::Paste("60");
                ui->Clear();
            }
            dialogtest::Enter();
            EXPECT_FALSE(dlg->isVisible());
            EXPECT_TRUE(ui->Texts().empty());
            driven = true;
        });
        view->ExecuteCommand(ID_POST_FIELD_PICTURE);
        ASSERT_TRUE(driven);
        EXPECT_EQ(view->picture.settings.ranges[q], c.applied);
        // The legend shows the new range, top to bottom.
        view->m_pLegendWnd->BackingImage();
        const std::vector<std::string> labels = view->m_pLegendWnd->LabelTexts();
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(std::stof(labels.front()), c.applied.max);
        EXPECT_EQ(std::stof(labels.back()), c.applied.min);
    }
}

TEST_F(FieldWindowTest, StressAndHarmonicDialogsBindTheirOwnScales)
{
    for (const char* example : {"cylinder", "acwire"}) {
        SCOPED_TRACE(example);
        FieldView* view = Open(example);
        ASSERT_NE(view, nullptr);
        auto dialog = std::make_unique<CFieldViewDlg>(*view);
        CFieldViewDlg& dlg = *dialog;
        ASSERT_TRUE(dlg.Create());
        if (view->GetFamily().GetIndex() == CResultsFamily::Harmonic) {
            EXPECT_FALSE(dlg.GetDlgItem(1110)->isEnabled());
        }
        ASSERT_TRUE(dialogtest::Activate(dlg));
        if (view->GetFamily().GetIndex() == CResultsFamily::Stress) {
            EXPECT_EQ(dlg.IsDlgButtonChecked(1136), 1);
            EXPECT_EQ(dlg.IsDlgButtonChecked(35023), 1);  // von Mises is a failure criterion
            // The strain tensor's scale when its radio is chosen.
            dialogtest::Click(dlg.GetDlgItem(1106));
            dialogtest::Click(dlg.GetDlgItem(1139));
            EXPECT_EQ(dlg.m_nTensorKind, 1);
            EXPECT_FLOAT_EQ(std::stof(dlg.GetDlgItemText(1112)), view->picture.settings.tensorScale[1]);
        } else {
            EXPECT_EQ(dlg.GetCount(35010), 21);
            EXPECT_EQ(dlg.IsDlgButtonChecked(1112), 1);  // RMS
            dialogtest::Click(dlg.GetDlgItem(1113));      // peak
            EXPECT_EQ(dlg.m_nQuantity, MakeValueIndex(8, 2));
        }
        Grab(&dlg, view->GetFamily().GetIndex() == CResultsFamily::Stress ? "field-view-stress" : "field-view-harmonic");
        dlg.OnCancel();
        dialog.reset();
        view->Frame()->DestroyFrame();
        dialogtest::Pump();
    }
}

TEST_F(FieldWindowTest, LegendMarksDragDefaultRangeCopyAndGrey)
{
    FieldView* view = Open("resistor");
    ASSERT_NE(view, nullptr);
    CLegendWnd* legend = view->m_pLegendWnd;
    ASSERT_NE(legend, nullptr);
    legend->BackingImage();
    struct Marks {
        int grades, boxes, labels;
    };
    for (const Marks& m : {Marks{20, 20, 11}, Marks{12, 12, 11}, Marks{5, 5, 4}, Marks{3, 3, 2}}) {
        view->picture.settings.grades = m.grades;
        legend->DrawLegend();
        legend->BackingImage();
        EXPECT_EQ(legend->BoxCount(), m.boxes) << m.grades;
        EXPECT_EQ(static_cast<int>(legend->LabelTexts().size()), m.labels) << m.grades;
    }
    view->picture.settings.grades = 20;
    legend->DrawLegend();
    legend->BackingImage();

    // A drag of 3 pixels changes nothing; 4 pixels sets the range of the values there.
    const int q = view->picture.quantity;
    const CRangePair range = view->picture.settings.ranges[static_cast<std::size_t>(q)];
    const fw::Rect& s = legend->ScaleRect();
    ASSERT_GT(s.bottom - s.top, 20);
    const int y = (s.top + s.bottom) / 2;
    EXPECT_FALSE(legend->ApplyDrag(y, y + 3));
    EXPECT_EQ(view->picture.settings.ranges[static_cast<std::size_t>(q)], range);
    const double lo = legend->ValueAt(y + 4), hi = legend->ValueAt(y);
    EXPECT_TRUE(legend->ApplyDrag(y + 4, y));
    const CRangePair dragged = view->picture.settings.ranges[static_cast<std::size_t>(q)];
    EXPECT_FLOAT_EQ(dragged.min, static_cast<float>(lo));
    EXPECT_FLOAT_EQ(dragged.max, static_cast<float>(hi));
    EXPECT_GT(dragged.min, range.min);
    EXPECT_LT(dragged.max, range.max);

    // Set Default Range changes the one slot only.
    view->picture.settings.grades = 9;
    view->picture.settings.ranges[0] = {-1.0f, 1.0f};
    legend->OnSetDefaultRange();
    EXPECT_EQ(view->picture.settings.grades, 9);
    EXPECT_EQ(view->picture.settings.ranges[0], (CRangePair{-1.0f, 1.0f}));
    EXPECT_EQ(view->picture.settings.ranges[static_cast<std::size_t>(q)],
              DefaultRangeInRect(view->picture, *view->GetDocument(), view->GetVisibleRect()));

    // Copy Legend: a picture offered on the clipboard, drawn on request.
    legend->OnCopyLegend();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(fw::kMimeEmf));
    ASSERT_NE(legend->ClipboardSource(), nullptr);
    EXPECT_GT(legend->ClipboardSource()->Bytes(fw::kMimeEmf).size(), 200);

    // Gray scale: the legend's boxes turn grey.
    view->SendCommand(ID_POST_GRAY_SCALE);
    EXPECT_TRUE(view->IsMonochrome());
    const QImage grey = legend->BackingImage();
    int coloured = 0;
    for (int yy = s.top + 2; yy < s.bottom - 2; yy += 4) {
        const QRgb c = grey.pixel(s.left + 10, yy);
        coloured += (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) ? 1 : 0;
    }
    EXPECT_EQ(coloured, 0);
}

TEST_F(FieldWindowTest, PrintAndExportGiveTheLegendItsShareOfThePage)
{
    FieldView* view = Open("wall");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->m_pLegendWnd, nullptr);
    const double share = view->LegendShare();
    EXPECT_GT(share, 0.05);
    EXPECT_LT(share, 0.6);
    // The export: the picture in the left part, the legend from the share on.
    fw::RecordingSurface rec(fw::PictureCaps(15240, 22860, 96));
    view->RenderExport(rec);
    const int cx = rec.Caps().width;
    const int pictureWidth = static_cast<int>(cx * (1.0 - share));
    const std::string text = rec.Text();
    EXPECT_NE(text.find("viewport " + std::to_string(pictureWidth) + " 0"), std::string::npos) << text.substr(0, 2000);
    EXPECT_NE(text.find(view->m_pLegendWnd->Title()), std::string::npos);

    // Files: enhanced and Windows metafiles and a PDF, none empty.
    const std::string folder = dir.path().toStdString();
    for (int filter : {1, 2}) {
        CPictureExport exp;
        const std::string path = folder + (filter == 1 ? "/wall.emf" : "/wall.wmf");
        fw::DrawSurface* surface = exp.BeginFile(path, filter);
        ASSERT_NE(surface, nullptr);
        view->RenderExport(*surface);
        ASSERT_TRUE(exp.End());
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }
    fw::PrintToPdf(folder + "/wall.pdf", *view, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()), 150);
    EXPECT_GT(std::filesystem::file_size(folder + "/wall.pdf"), 1000u);
    if (const char* grab = std::getenv("VELLUMET_GRAB_DIR"))
        for (const char* name : {"/wall.emf", "/wall.wmf", "/wall.pdf"})
            std::filesystem::copy_file(folder + name, std::string(grab) + name,
                                       std::filesystem::copy_options::overwrite_existing);
}

TEST_F(FieldWindowTest, NewWindowKeepsItsSourcesPictureWhenShownResizedAndMaximised)
{
    // As the user does it: the main window on the screen, View Results,
    // then Window/New Window from the main menu, in a workspace of normal
    // child windows and in one of maximised ones.  The new picture shows
    // its source's steps, scales and rectangle whatever sizes it goes
    // through before it settles; only a zoom rescales them.
    CMainFrame* main = app->MainFrame();
    main->showNormal();
    main->resize(1200, 800);
    dialogtest::Pump();
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        main->SetMDIMaximized(maximised);
        FieldView* view = Open("wire", true);
        ASSERT_NE(view, nullptr);
        // Vectors, the colour map with its legend, and the local values:
        // the new window opens them too, and the values activate its frame
        // while it is being set up.
        view->SetPicture(CPictureSwitch{PlotFlags::kScalarVectors, -1, nullptr, 0});
        view->SetPicture(CPictureSwitch{PlotFlags::kColorMap, 1});
        if (!view->m_pLegendWnd)
            view->SendCommand(ID_POST_LEGEND);
        view->SendCommand(ID_POST_LOCAL_VALUES);
        dialogtest::Pump();
        ASSERT_NE(view->m_pValuesWnd, nullptr);
        const CPictureState source = view->picture;
        const CRect2f rect = view->GetVisibleRect();
        QAction* newWindow = main->Action(ID_WINDOW_NEW);
        ASSERT_NE(newWindow, nullptr);
        newWindow->trigger();
        dialogtest::Pump();
        ShowDoc& doc = *view->GetDocument();
        ASSERT_EQ(doc.GetViews().size(), 2u);
        auto* copy = dynamic_cast<FieldView*>(doc.GetViews()[1]);
        ASSERT_NE(copy, nullptr);
        auto* sub = dynamic_cast<QMdiSubWindow*>(copy->GetParentFrame());
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->isMaximized(), maximised);
        ASSERT_NE(copy->m_pValuesWnd, nullptr);
        ASSERT_NE(copy->m_pLegendWnd, nullptr);
        auto expectSource = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(copy->picture.plotFlags, source.plotFlags);
            EXPECT_EQ(copy->picture.settings, source.settings);
            EXPECT_FLOAT_EQ(copy->picture.settings.lineStep, source.settings.lineStep);
            EXPECT_FLOAT_EQ(copy->picture.settings.vectorScale[0], source.settings.vectorScale[0]);
            EXPECT_EQ(view->picture.settings, source.settings);  // the source keeps its own
        };
        expectSource("opened");
        // The source's rectangle, all of it in view.  (Later sizes keep the
        // scale: a smaller window shows less of it.)
        const CRect2f b = copy->GetVisibleRect();
        EXPECT_LE(b.x0, rect.x0 + rect.Width() * 0.01f);
        EXPECT_GE(b.x1, rect.x1 - rect.Width() * 0.01f);
        EXPECT_LE(b.y0, rect.y0 + rect.Height() * 0.01f);
        EXPECT_GE(b.y1, rect.y1 - rect.Height() * 0.01f);
        sub->showNormal();
        sub->resize(640, 420);
        dialogtest::Pump();
        expectSource("resized");
        sub->showMaximized();
        dialogtest::Pump();
        expectSource("maximised");
        sub->showNormal();
        dialogtest::Pump();
        expectSource("restored");
        // A zoom still rescales the copy as it does any picture.
        copy->SendCommand(ID_VIEW_ZOOM_OUT);
        EXPECT_NE(copy->picture.settings.rawCellSize, source.settings.rawCellSize);
        copy->Frame()->DestroyFrame();
        view->Frame()->DestroyFrame();
        dialogtest::Pump();
    }
}

TEST_F(FieldWindowTest, NewWindowOpensTheLocalValuesWhenItsSourceHasThem)
{
    FieldView* view = Open("resistor");
    ASSERT_NE(view, nullptr);
    view->SendCommand(ID_POST_LOCAL_VALUES);
    dialogtest::Pump();
    ASSERT_NE(view->m_pValuesWnd, nullptr);
    view->Frame()->OnWindowNew();
    dialogtest::Pump();
    ShowDoc& doc = *view->GetDocument();
    ASSERT_EQ(doc.GetViews().size(), 2u);
    auto* copy = dynamic_cast<FieldView*>(doc.GetViews()[1]);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->m_pValuesWnd, nullptr);
    EXPECT_NE(copy->m_pValuesWnd, view->m_pValuesWnd);
    EXPECT_EQ(copy->m_bPointMode, 1);
    EXPECT_FALSE(copy->Frame()->LeftBar()->IsEmpty());
}

TEST_F(FieldWindowTest, DockedWindowsHaveCaptionButtonsAndAClickActivatesTheirFieldWindow)
{
    FieldView* view = Open("resistor");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->m_pLegendWnd, nullptr);
    FieldFrame* frame = view->Frame();
    auto* legend = qobject_cast<CDockingFrameChild*>(view->m_pLegendWnd->parentWidget());
    ASSERT_NE(legend, nullptr);
    // Close and Collapse on the caption row; Collapse waits for a second frame in the bar.
    ASSERT_NE(legend->CloseButton(), nullptr);
    ASSERT_NE(legend->ExpandButton(), nullptr);
    EXPECT_TRUE(legend->CloseButton()->isVisibleTo(frame));
    EXPECT_TRUE(legend->ExpandButton()->isVisibleTo(frame));
    EXPECT_EQ(legend->CloseButton()->toolTip(), QStringLiteral("Close"));
    EXPECT_EQ(legend->ExpandButton()->Id(), ID_DOCK_COLLAPSE);
    EXPECT_FALSE(legend->ExpandButton()->isEnabled());

    // Two windows in one bar: either collapses, and the bar keeps one expanded.
    view->SendCommand(ID_POST_LOCAL_VALUES);
    dialogtest::Pump();
    ASSERT_NE(view->m_pValuesWnd, nullptr);
    auto* values = qobject_cast<CDockingFrameChild*>(view->m_pValuesWnd->parentWidget());
    ASSERT_NE(values, nullptr);
    auto* extra = new QLabel(QStringLiteral("extra"));
    ASSERT_TRUE(OpenDockingChild(*frame, IDR_LEGEND_FRAME, 0, extra, true));
    auto* other = qobject_cast<CDockingFrameChild*>(extra->parentWidget());
    ASSERT_NE(other, nullptr);
    dialogtest::Pump();
    EXPECT_TRUE(values->ExpandButton()->isEnabled());
    values->ExpandButton()->click();
    EXPECT_FALSE(values->IsExpanded());
    EXPECT_FALSE(view->m_pValuesWnd->isVisibleTo(frame));
    EXPECT_EQ(values->ExpandButton()->Id(), ID_DOCK_EXPAND);
    other->ExpandButton()->click();   // the last one expanded hands over
    EXPECT_FALSE(other->IsExpanded());
    EXPECT_TRUE(values->IsExpanded());
    EXPECT_TRUE(view->m_pValuesWnd->isVisibleTo(frame));
    other->CloseButton()->click();
    dialogtest::Pump();
    EXPECT_FALSE(values->ExpandButton()->isEnabled());

    // A click into the legend of an inactive field window activates it.
    frame->OnWindowNew();
    dialogtest::Pump();
    QMdiArea* area = frame->mdiArea();
    ASSERT_NE(area, nullptr);
    ASSERT_NE(area->activeSubWindow(), frame);
    QWidget* port = view->m_pLegendWnd;
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(port))
        port = scroll->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), port->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(port, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), port->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(port, &release);
    dialogtest::Pump();
    EXPECT_EQ(area->activeSubWindow(), frame);
    EXPECT_EQ(frame->ActiveDockedFrame(), legend);

    // The legend's close box closes it, and the picture knows.
    legend->CloseButton()->click();
    dialogtest::Pump();
    EXPECT_EQ(view->m_pLegendWnd, nullptr);
    EXPECT_FALSE(frame->RightBar()->isVisibleTo(frame));
}

TEST_F(FieldWindowTest, TheHarmonicFieldViewWorksAtThePhaseTypedInIt)
{
    // acwire as it opens: phase 0, the RMS total current density.  In the
    // Field View the momentary value is chosen and Suggest pressed at phase
    // 0, then 90 is typed: the ranges shown for momentary quantities the
    // user has not ranged, and Suggest's, hold every value at phase 90.
    // Cancel leaves the document and the picture as they were.
    FieldView* view = Open("acwire");
    ASSERT_NE(view, nullptr);
    ShowDoc& doc = *view->GetDocument();
    const CPictureState before = view->picture;
    const std::vector<float> minima = doc.Minima(), maxima = doc.Maxima();
    const double phaseCos = doc.PhaseCos(), phaseSin = doc.PhaseSin();
    const testsupport::NodeExtremes at90 = testsupport::ValuesAtTheNodes(doc, CosDeg(90.0), SinDeg(90.0));
    const CPictureSettings suggestedAt0 = SuggestedSettings(before.settings, doc, view->GetVisibleRect());
    const int current = MakeValueIndex(8, 0);
    // The potential, the x component of B and the eddy current density.
    const int unset[] = {MakeValueIndex(0, 0), MakeValueIndex(3, 0), MakeValueIndex(10, 0)};
    ASSERT_FALSE(at90.HeldBy(current, before.settings.ranges[static_cast<std::size_t>(current)]));
    auto shown = [](CFieldViewDlg& dlg) {
        return CRangePair{std::stof(dlg.GetDlgItemText(1111)), std::stof(dlg.GetDlgItemText(1109))};
    };
    auto suggest = [](CFieldViewDlg& dlg, int edit) {
        dialogtest::Click(dlg.GetDlgItem(edit));
        ASSERT_EQ(dlg.SuggestTarget(), edit);
        dialogtest::Click(dlg.GetDlgItem(1110));
    };
    auto choose = [](CFieldViewDlg& dlg, int quantity) {
        dlg.SetCurSel(dlg.ListId(), quantity);
        dlg.SendNotify(dlg.ListId(), fw::Notify::ListSelChange);
    };
    bool checked = false;
    ASSERT_TRUE(RunFieldView(
        *view,
        [&](CFieldViewDlg& dlg) {
            dialogtest::Click(dlg.GetDlgItem(kMomentaryRadio));
            ASSERT_EQ(dlg.m_nQuantity, current);
            EXPECT_EQ(shown(dlg), before.settings.ranges[static_cast<std::size_t>(current)]);
            suggest(dlg, 1109);
            EXPECT_EQ(shown(dlg).max, suggestedAt0.ranges[static_cast<std::size_t>(current)].max);

            dialogtest::Click(dlg.GetDlgItem(kPhaseEdit));
            dialogtest::Retype("90");
            ASSERT_EQ(dlg.m_fPhase, 90.0f);
            suggest(dlg, 1109);
            suggest(dlg, 1111);
            EXPECT_TRUE(at90.HeldBy(current, shown(dlg)));
            EXPECT_EQ(shown(dlg), dlg.m_settings.ranges[static_cast<std::size_t>(current)]);
            int moved = 0;
            for (int slot : unset) {
                int quantity = 0, kind = 0;
                SplitValueIndex(slot, quantity, kind);
                SCOPED_TRACE(quantity);
                choose(dlg, quantity);
                ASSERT_EQ(dlg.m_nQuantity, slot);
                ASSERT_TRUE(at90.Defined(slot));
                EXPECT_TRUE(at90.HeldBy(slot, shown(dlg)));
                moved += shown(dlg) != before.settings.ranges[static_cast<std::size_t>(slot)] ? 1 : 0;
            }
            EXPECT_GT(moved, 0);
            // Back at the document's phase: the picture's own ranges, but for
            // the one suggested.
            dialogtest::Click(dlg.GetDlgItem(kPhaseEdit));
            dialogtest::Retype("0");
            for (int slot : unset)
                EXPECT_EQ(dlg.m_settings.ranges[static_cast<std::size_t>(slot)],
                          before.settings.ranges[static_cast<std::size_t>(slot)]);
            EXPECT_TRUE(at90.HeldBy(current, dlg.m_settings.ranges[static_cast<std::size_t>(current)]));
            EXPECT_EQ(view->picture.settings, before.settings);
            checked = true;
        },
        false));
    EXPECT_TRUE(checked);
    EXPECT_EQ(view->picture.settings, before.settings);
    EXPECT_EQ(view->picture.quantity, before.quantity);
    EXPECT_EQ(doc.PhaseCos(), phaseCos);
    EXPECT_EQ(doc.PhaseSin(), phaseSin);
    EXPECT_EQ(doc.Minima(), minima);
    EXPECT_EQ(doc.Maxima(), maxima);
}

TEST_F(FieldWindowTest, RangesTheUserHasNotSetFollowAnAppliedPhase)
{
    // acplate: a range typed for the momentary x component of B, then phase
    // 135 applied with the momentary current density shown.  The typed range
    // stays; every other momentary range holds its values at 135, so the
    // flux density chosen afterwards does; RMS and peak ranges stay; a
    // second window of the picture follows as well.
    FieldView* view = Open("acplate");
    ASSERT_NE(view, nullptr);
    ShowDoc& doc = *view->GetDocument();
    const auto bx = static_cast<std::size_t>(MakeValueIndex(3, 0));
    ASSERT_TRUE(RunFieldView(*view, [&](CFieldViewDlg& dlg) {
        dialogtest::Click(dlg.GetDlgItem(kMomentaryRadio));
        dlg.SetCurSel(dlg.ListId(), 3);
        dlg.SendNotify(dlg.ListId(), fw::Notify::ListSelChange);
        dialogtest::Click(dlg.GetDlgItem(1109));
        dialogtest::Paste("0.5");
        dialogtest::Click(dlg.GetDlgItem(1111));
        dialogtest::Paste("-0.5");
    }));
    ASSERT_EQ(view->picture.settings.ranges[bx], (CRangePair{-0.5f, 0.5f}));
    FieldView* copy = NewWindowOf(*view);
    ASSERT_NE(copy, nullptr);
    const CPictureSettings settings0 = view->picture.settings;

    ASSERT_TRUE(ApplyPhase(*view, "135", 8));
    ASSERT_EQ(view->picture.quantity, MakeValueIndex(8, 0));
    const testsupport::NodeExtremes at135 = testsupport::ValuesAtTheNodes(doc);
    ASSERT_EQ(doc.PhaseCos(), CosDeg(135.0));
    const CResultsFamily& family = doc.Family();
    int followed = 0;
    for (FieldView* v : {view, copy}) {
        const CPictureSettings& s = v->picture.settings;
        EXPECT_EQ(s.ranges[bx], (CRangePair{-0.5f, 0.5f}));
        for (int slot = 0; slot < static_cast<int>(at135.lo.size()); ++slot) {
            const auto q = static_cast<std::size_t>(slot);
            if (!family.DependsOnPhase(slot)) {
                EXPECT_EQ(s.ranges[q], settings0.ranges[q]) << slot;
                continue;
            }
            if (q == bx || !at135.Defined(slot))
                continue;
            EXPECT_TRUE(at135.HeldBy(slot, s.ranges[q])) << slot;
            followed += s.ranges[q] != settings0.ranges[q] ? 1 : 0;
        }
    }
    EXPECT_GT(followed, 0);

    // The flux density chosen now: its range holds B at 135 degrees.
    const int b = MakeValueIndex(2, 0);
    ASSERT_TRUE(RunFieldView(*view, [&](CFieldViewDlg& dlg) {
        dlg.SetCurSel(dlg.ListId(), 2);
        dlg.SendNotify(dlg.ListId(), fw::Notify::ListSelChange);
    }));
    ASSERT_EQ(view->picture.quantity, b);
    EXPECT_TRUE(at135.HeldBy(b, view->picture.settings.ranges[static_cast<std::size_t>(b)]));
}
