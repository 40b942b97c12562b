// The X-Y plot along the contour, offscreen in the desktop program: opened
// from a field picture with its legend, one per picture, drawn with the
// group's curves inside an axis that holds them, closed when the contour
// is no longer one part; the legend's marks, keys and expansion; the XY-Plot
// Curves dialog's lists, Suggest, value kinds and OK; printing and picture
// export with the legend's share, from windows of any size; plots of
// momentary values at a new phase, a plot of RMS values through a phase
// change switched to momentary values, and curve names in new coordinates.  With
// VELLUMET_GRAB_DIR set, the coax plot with its legend is saved there, and
// as printed on A4 from a maximised window, and the acwire plots at phase 135.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "ui/postproc/ResultsAppFixture.h"

#include "app/tools/ExampleModels.h"
#include "foundation/MarkupText.h"
#include "foundation/NumericHelpers.h"
#include "foundation/ui/AxesFrame.h"
#include "foundation/ui/PictureExport.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Frame.h"
#include "platform/core/RecordingSurface.h"
#include "platform/core/ScriptedUi.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/PictureSettings.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/core/XYPlotDrawing.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/LegendWndXY.h"
#include "postproc/windows/ResultsWindows.h"
#include "postproc/windows/XYCurvesDlg.h"
#include "postproc/windows/XYPlotFrame.h"
#include "postproc/windows/XYPlotView.h"
#include "resources/CommandIds.h"
#include "resources/ids/XYPlotIds.h"
#include "shell/ProblemDoc.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"
#include "shell/ui/DesktopApp.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StressSolver.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolTip>

#include "platform/qt/PrintJob.h"
#include "ui/dialogs/DialogTestSupport.h"
#include "ui/foundation/PrintedGraphSupport.h"

namespace {

const CHitResult kNothing{};

class XYPlotWindowTest : public ResultsAppTest<> {
protected:
    // Solves the example and opens its field picture (900 x 600).
    FieldView* Open(const std::string& name)
    {
        auto* view = OpenExample(name);
        if (view)
            if (auto* sub = dynamic_cast<QMdiSubWindow*>(view->GetParentFrame())) {
                sub->resize(900, 600);
                dialogtest::Pump();
            }
        return view;
    }

    // One part of straight lines through the picture's points, told to the views.
    static void Lines(FieldView& view, const std::vector<CPointF>& points)
    {
        CContour& contour = view.EditedContour();
        contour.Clear();
        CContourPart* part = contour.AddPart();
        for (std::size_t i = 1; i < points.size(); ++i)
            part->AddLineOrArc(points[i - 1].x, points[i - 1].y, kNothing, points[i].x, points[i].y, kNothing, 0);
        contour.Recalculate();
        view.GetDocument()->NotifyFieldViews(&view, ShowDoc::kHintContour, nullptr);
    }

    // The plot of the picture, opened by its XY-Plot command, 900 x 600.
    static XYPlotView* OpenPlot(FieldView& view)
    {
        view.SendCommand(ID_POST_XY_PLOT);
        dialogtest::Pump();
        XYPlotView* plot = view.FindXYPlot();
        if (plot)
            if (auto* sub = dynamic_cast<QMdiSubWindow*>(plot->GetParentFrame())) {
                sub->resize(900, 600);
                dialogtest::Pump();
            }
        return plot;
    }

    // The plot's XY-Plot Curves command, the dialog driven, then OK (RunModal).
    static bool RunCurves(XYPlotView& plot, const std::function<void(CXYCurvesDlg&)>& drive)
    {
        return RunModal<CXYCurvesDlg>([&] { plot.SendCommand(ID_XY_PLOT_CURVES); }, drive);
    }

};

// Pixels of the image tinted towards the colour (smoothed lines blend
// with the background): its strongest component well above the others.
int CountColour(const QImage& image, fw::Color c)
{
    const bool green = c.g > c.r;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int main = green ? qGreen(p) : qRed(p), other = green ? qRed(p) : qGreen(p);
            n += (main > other + 50 && main > qBlue(p) + 20) ? 1 : 0;
        }
    return n;
}

void PressOn(QWidget* w, QPoint at)
{
    const QPointF local(at);
    QMouseEvent press(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, w->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    dialogtest::Pump();
}

// The lowest and highest values of the curves a plot draws (its current
// group at its value kind), walked as its painting walks them.
struct CurveExtremes : CPlotCurveSink {
    double lo = DBL_MAX, hi = -DBL_MAX;
    void Piece(int, int, double, double vs, double, double ve) override
    {
        lo = std::min({lo, vs, ve});
        hi = std::max({hi, vs, ve});
    }
    void Separator(double, double) override {}
};

CurveExtremes DrawnCurves(const XYPlotView& plot)
{
    CurveExtremes curves;
    WalkPlotCurves(*plot.GetDocument(), plot.Owner()->m_Contour, plot.Current(), plot.m_nValueKind, curves);
    return curves;
}

}  // namespace

TEST_F(XYPlotWindowTest, OpensOncePerPictureWithItsLegendAndClosesWithTheContour)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    ShowDoc& doc = *view->GetDocument();
    // No contour: the command is disabled.
    EXPECT_FALSE(view->QueryCommand(ID_POST_XY_PLOT).enabled);
    Lines(*view, {{0.012f, 0.0f}, {0.038f, 0.0f}});
    EXPECT_TRUE(view->QueryCommand(ID_POST_XY_PLOT).enabled);
    XYPlotView* plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->Owner(), view);
    ASSERT_NE(plot->m_pLegend, nullptr);
    EXPECT_TRUE(plot->m_pLegend->IsReady());
    // The group of the picture's quantity, that quantity alone.
    const int q = view->picture.quantity;
    EXPECT_GE(plot->Current().SlotOf(q), 0);
    EXPECT_EQ(plot->Current().mask, 1u << q);
    // Horizontal axis: 0 to the length; titles of this plot's group.
    EXPECT_FLOAT_EQ(plot->m_ptMin[0], 0.0f);
    EXPECT_NEAR(plot->m_ptMax[0], 0.026f, 1e-6);
    EXPECT_EQ(plot->XName(), "L (");
    EXPECT_EQ(plot->XUnit(), "m)");
    const std::string unit = doc.GetQuantityUnit(plot->Current().First());
    EXPECT_EQ(plot->YName(), doc.GetQuantityName(plot->Current().First()) + (unit.empty() ? "" : " ("));
    // The frame is titled after the template.
    EXPECT_EQ(plot->Frame()->windowTitle().left(8), QStringLiteral("XY-Plot "));

    // The command again activates the same plot.
    view->SendCommand(ID_POST_XY_PLOT);
    dialogtest::Pump();
    int plots = 0;
    for (fw::View* v : doc.GetViews())
        plots += dynamic_cast<XYPlotView*>(v) ? 1 : 0;
    EXPECT_EQ(plots, 1);

    // Two plots of one document keep their own titles: New Window copies,
    // then the copy changes group.
    plot->Frame()->OnWindowNew();
    dialogtest::Pump();
    XYPlotView* copy = nullptr;
    for (fw::View* v : doc.GetViews())
        if (auto* p = dynamic_cast<XYPlotView*>(v); p && p != plot)
            copy = p;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Owner(), view);
    EXPECT_EQ(copy->m_nCurrent, plot->m_nCurrent);
    const std::string before = plot->YName();
    copy->SetAxisCurves(plot->m_nCurrent == 0 ? 1 : 0, 0xFFFF);
    EXPECT_NE(copy->YName(), before);
    EXPECT_EQ(plot->YName(), before);
    EXPECT_STREQ(plot->m_axes[1].pszName, before.c_str());

    // A second part closes both plots; so would a cleared contour.
    view->m_Contour.AddPart()->AddLineOrArc(0.03f, 0.0f, kNothing, 0.035f, 0.0f, kNothing, 0);
    view->m_Contour.Recalculate();
    doc.NotifyFieldViews(view, ShowDoc::kHintContour, nullptr);
    EXPECT_FALSE(view->QueryCommand(ID_POST_XY_PLOT).enabled);
    dialogtest::Pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (fw::View* v : doc.GetViews())
        EXPECT_EQ(dynamic_cast<XYPlotView*>(v), nullptr);
    EXPECT_EQ(view->FindXYPlot(), nullptr);

    Lines(*view, {{0.012f, 0.0f}, {0.038f, 0.0f}});
    plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    view->m_Contour.Clear();
    doc.NotifyFieldViews(view, ShowDoc::kHintContour, nullptr);
    dialogtest::Pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->FindXYPlot(), nullptr);
}

TEST_F(XYPlotWindowTest, ThePlotClosesWithItsPicture)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    ShowDoc& doc = *view->GetDocument();
    Lines(*view, {{0.012f, 0.0f}, {0.038f, 0.0f}});
    // A second picture keeps the document open.
    view->Frame()->OnWindowNew();
    dialogtest::Pump();
    XYPlotView* plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    QPointer<QWidget> frame = dynamic_cast<QWidget*>(plot->GetParentFrame());
    ASSERT_FALSE(frame.isNull());
    view->GetParentFrame()->DestroyFrame();
    dialogtest::Pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialogtest::Pump();
    EXPECT_TRUE(frame.isNull());
    for (fw::View* v : doc.GetViews())
        EXPECT_EQ(dynamic_cast<XYPlotView*>(v), nullptr);
}

TEST_F(XYPlotWindowTest, EachPlotFollowsOnlyItsOwnPicturesContour)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    ShowDoc& doc = *view->GetDocument();
    Lines(*view, {{0.012f, 0.0f}, {0.038f, 0.0f}});
    view->Frame()->OnWindowNew();
    dialogtest::Pump();
    FieldView* other = nullptr;
    for (fw::View* v : doc.GetViews())
        if (auto* f = dynamic_cast<FieldView*>(v); f && f != view)
            other = f;
    ASSERT_NE(other, nullptr);
    XYPlotView* plot = OpenPlot(*view);
    XYPlotView* otherPlot = OpenPlot(*other);
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(otherPlot, nullptr);
    ASSERT_NE(plot, otherPlot);
    EXPECT_EQ(otherPlot->Owner(), other);
    // The other picture's contour gets longer: its plot's axis follows.
    Lines(*other, {{0.012f, 0.0f}, {0.038f, 0.0f}, {0.038f, 0.02f}});
    EXPECT_NEAR(otherPlot->m_ptMax[0], 0.046f, 1e-6);
    EXPECT_NEAR(plot->m_ptMax[0], 0.026f, 1e-6);
    // A second part in the other picture closes only its plot.
    other->m_Contour.AddPart()->AddLineOrArc(0.03f, 0.0f, kNothing, 0.035f, 0.0f, kNothing, 0);
    other->m_Contour.Recalculate();
    doc.NotifyFieldViews(other, ShowDoc::kHintContour, nullptr);
    dialogtest::Pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(other->FindXYPlot(), nullptr);
    EXPECT_EQ(view->FindXYPlot(), plot);
    EXPECT_TRUE(view->QueryCommand(ID_POST_XY_PLOT).enabled);
    EXPECT_FALSE(other->QueryCommand(ID_POST_XY_PLOT).enabled);
}

TEST_F(XYPlotWindowTest, TheLegendShowsACutOffItemWholeInATooltip)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    Lines(*view, {{0.012f, 0.0f}, {0.038f, 0.0f}});
    XYPlotView* plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    CLegendWndXY* legend = plot->m_pLegend;
    ASSERT_NE(legend, nullptr);
    // The group with the longest name that has no markup (it shows as it is).
    QTreeWidgetItem* group = nullptr;
    std::string name;
    for (int i = 0; i < legend->topLevelItemCount(); ++i) {
        const std::string n = legend->MarkupOf(legend->topLevelItem(i));
        if (n.find('{') == std::string::npos && n.size() > name.size()) {
            group = legend->topLevelItem(i);
            name = n;
        }
    }
    ASSERT_NE(group, nullptr);
    ASSERT_GE(name.size(), 12u) << name;
    const auto hover = [&] {
        QToolTip::hideText();
        legend->scrollToItem(group);
        const QRect row = legend->visualItemRect(group);
        QHelpEvent help(QEvent::ToolTip, row.center(), legend->viewport()->mapToGlobal(row.center()));
        QApplication::sendEvent(legend->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Wide enough: no tooltip.  Cut off: the whole name.
    legend->resize(600, 300);
    dialogtest::Pump();
    EXPECT_TRUE(hover().isEmpty());
    legend->resize(80, 300);
    dialogtest::Pump();
    EXPECT_NE(hover().indexOf(QString::fromStdString(name).toHtmlEscaped()), -1);
    QToolTip::hideText();
}

TEST_F(XYPlotWindowTest, APictureOfAQuantityNoGroupHoldsOpensTheFirstGroup)
{
    FieldView* view = Open("wire");
    ASSERT_NE(view, nullptr);
    view->picture.quantity = 18;  // the flux function's line: in no group
    Lines(*view, {{0.001f, 0.0f}, {0.05f, 0.0f}});
    XYPlotView* plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->m_nCurrent, 0);
    EXPECT_EQ(plot->Current().mask, 1u);
    EXPECT_EQ(plot->m_groups.size(), 5u);
}

TEST_F(XYPlotWindowTest, CurvesAreDrawnInTheirPensWithMarkersAndTheLegendToggles)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    ShowDoc& doc = *view->GetDocument();
    Lines(*view, {{0.012f, 0.0f}, {0.038f, 0.0f}});
    XYPlotView* plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    CLegendWndXY* legend = plot->m_pLegend;
    ASSERT_NE(legend, nullptr);
    // The field strength group with E shown (slot 0 green).
    plot->SetAxisCurves(1, 0xFFFF);
    plot->SetAxisCurves(-1, 1u << 1);
    ASSERT_EQ(plot->Current().First(), 1);
    const fw::Color green = fw::Rgb(0, 170, 85), red = fw::Rgb(170, 0, 85);
    QImage image = plot->BackingImage();
    EXPECT_GT(CountColour(image, green), 200);
    EXPECT_EQ(CountColour(image, red), 0);
    // Its range: E falls as 1/r from r = 1.2 cm to 3.8 cm.
    const double e0 = 100 / (0.012 * std::log(4.0)), e1 = 100 / (0.038 * std::log(4.0));
    EXPECT_LT(plot->m_ptMin[1], e1 * 1.05);
    EXPECT_GT(plot->m_ptMax[1], e0 * 0.9);

    // The legend: the current group expanded, the others collapsed.
    for (int i = 0; i < legend->topLevelItemCount(); ++i)
        EXPECT_EQ(legend->topLevelItem(i)->isExpanded(), i == plot->m_nCurrent) << i;
    QTreeWidgetItem* group = legend->GroupItem(plot->m_nCurrent);
    QTreeWidgetItem* ex = group->child(1);  // Ex
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->data(0, Qt::UserRole).toInt(), 2);
    // Its plain text drops the subscript markup; the markup is painted.
    EXPECT_EQ(ex->text(0), QStringLiteral("Ex"));
    EXPECT_EQ(legend->MarkupOf(ex), doc.GetQuantitySymbol(2));
    EXPECT_FALSE(legend->IsMarked(ex));
    legend->scrollToItem(ex);
    dialogtest::Pump();
    const QRect r = legend->visualItemRect(ex);
    ASSERT_FALSE(r.isEmpty());
    // A click on the label selects only.
    PressOn(legend->viewport(), QPoint(r.left() + CLegendWndXY::kMarkWidth + 8, r.center().y()));
    EXPECT_EQ(legend->currentItem(), ex);
    EXPECT_EQ(plot->Current().mask, 1u << 1);
    // A click on the check mark toggles Ex and rescales to take in its values.
    const float maxBefore = plot->m_ptMax[1], minBefore = plot->m_ptMin[1];
    PressOn(legend->viewport(), QPoint(r.left() + 8, r.center().y()));
    EXPECT_EQ(plot->Current().mask, (1u << 1) | (1u << 2));
    EXPECT_TRUE(legend->IsMarked(ex));
    EXPECT_EQ(plot->m_nShown, 2);
    EXPECT_LE(plot->m_ptMin[1], minBefore);
    EXPECT_GE(plot->m_ptMax[1], maxBefore);
    image = plot->BackingImage();
    EXPECT_GT(CountColour(image, red), 100);
    // Ex equals E along the x axis: its curve covers E's, and E shows by
    // its markers (at 36, 108, ..., Ex's at 72, 144, ...), drawn by default.
    EXPECT_NE(plot->m_nAxesFlags & XYPlotView::kDrawMarkers, 0);
    const int marked = CountColour(image, green);
    EXPECT_GT(marked, 5 * 10);
    plot->m_nAxesFlags &= ~XYPlotView::kDrawMarkers;
    plot->InvalidateAll();
    image = plot->BackingImage();
    EXPECT_LT(CountColour(image, green), marked / 3);
    plot->m_nAxesFlags |= XYPlotView::kDrawMarkers;
    // Space on the caret item toggles it back.
    legend->setFocus();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(legend, &space);
    EXPECT_EQ(plot->Current().mask, 1u << 1);
    // Expanding another group makes it current and collapses the rest.
    QTreeWidgetItem* potential = legend->GroupItem(0);
    potential->setExpanded(true);
    dialogtest::Pump();
    EXPECT_EQ(plot->m_nCurrent, 0);
    EXPECT_FALSE(group->isExpanded());
    EXPECT_EQ(plot->YName(), doc.GetQuantityName(0) + " (");

    // Gray scale: grey pens only.
    plot->SendCommand(ID_POST_GRAY_SCALE);
    EXPECT_TRUE(plot->m_bGray);
    image = plot->BackingImage();
    int coloured = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            coloured += (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) ? 1 : 0;
        }
    EXPECT_EQ(coloured, 0);
    plot->SendCommand(ID_POST_GRAY_SCALE);

    if (const char* grab = std::getenv("VELLUMET_GRAB_DIR")) {
        plot->SetAxisCurves(1, 0xFFFF);
        plot->SetAxisCurves(-1, (1u << 1) | (1u << 2) | (1u << 3));
        dialogtest::Pump();
        if (auto* sub = dynamic_cast<QWidget*>(plot->GetParentFrame()))
            sub->grab().save(QString::fromStdString(std::string(grab) + "/xyplot-coax.png"));
    }
}

TEST_F(XYPlotWindowTest, LegendPrintsTheGroupNameThenSymbolAndSamplePairs)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    ShowDoc& doc = *view->GetDocument();
    Lines(*view, {{0.012f, 0.0f}, {0.038f, 0.0f}});
    XYPlotView* plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    plot->SetAxisCurves(1, 0xFFFF);
    plot->SetAxisCurves(-1, (1u << 1) | (1u << 2) | (1u << 14));
    // Printing at 144 dpi: h = 16, e = 12; a picture: half as large again.
    for (bool picture : {false, true}) {
        fw::RecordingSurface rec(fw::PictureCaps(5080, 10160, 144));
        rec.SetPrinting(true);
        plot->m_pLegend->Print(rec, fw::Rect{0, 0, 200, 600}, picture);
        const int h = picture ? 24 : 16;
        const std::string text = rec.Text();
        // The name first, then three symbols at 4h, 6h and 8h, each with a
        // sample line a line lower.
        const std::size_t name = text.find(doc.GetQuantityName(1));
        ASSERT_NE(name, std::string::npos) << text;
        std::size_t at = name;
        for (int k = 0; k < 3; ++k) {
            const int e = picture ? 18 : 12;
            const int y = (4 + 2 * k) * h + h;
            const std::string line = "lineto " + std::to_string(5 * e) + " " + std::to_string(y) + " " +
                                     std::to_string(200 - e) + " " + std::to_string(y);
            const std::size_t found = text.find(line, at);
            EXPECT_NE(found, std::string::npos) << picture << " " << k << "\n" << text;
            if (found != std::string::npos)
                at = found;
        }
    }
    // Copy Legend offers a picture.
    plot->m_pLegend->OnEditCopyPicture();
    ASSERT_NE(plot->m_pLegend->ClipboardSource(), nullptr);
    EXPECT_GT(plot->m_pLegend->ClipboardSource()->Bytes(fw::kMimeEmf).size(), 200);
}

TEST_F(XYPlotWindowTest, CurvesDialogListsSuggestAndOk)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    ShowDoc& doc = *view->GetDocument();
    Lines(*view, {{0.012f, 0.0f}, {0.038f, 0.0f}});
    XYPlotView* plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    plot->SetAxisCurves(1, 0xFFFF);
    {
        CXYCurvesDlg dlg(*plot);
        ASSERT_TRUE(dlg.Create());
        ASSERT_TRUE(dialogtest::Activate(dlg));
        // Radios named after the groups' first quantities.
        EXPECT_EQ(dlg.GetDlgItemText(IDC_XY_GROUP_FIRST + 1), doc.GetQuantityName(1));
        EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_XY_GROUP_FIRST + 1), 1);
        EXPECT_EQ(dlg.GetCount(IDC_XY_SHOWN), 1);
        EXPECT_EQ(dlg.GetCount(IDC_XY_AVAILABLE), 4);
        EXPECT_FALSE(dlg.GetDlgItem(IDC_XY_ADD)->isEnabled());
        // Add All, then Delete of the last: the selection on the new last.
        dialogtest::Click(dlg.GetDlgItem(IDC_XY_ADD_ALL));
        EXPECT_EQ(dlg.GetCount(IDC_XY_SHOWN), 5);
        EXPECT_EQ(dlg.GetCount(IDC_XY_AVAILABLE), 0);
        EXPECT_FALSE(dlg.GetDlgItem(IDC_XY_ADD_ALL)->isEnabled());
        dlg.SetCurSel(IDC_XY_SHOWN, 4);
        dlg.SendNotify(IDC_XY_SHOWN, fw::Notify::ListSelChange);
        dialogtest::Click(dlg.GetDlgItem(IDC_XY_DELETE));
        EXPECT_EQ(dlg.GetCount(IDC_XY_SHOWN), 4);
        EXPECT_EQ(dlg.m_nShownSel, 3);
        EXPECT_EQ(dlg.GetCurSel(IDC_XY_SHOWN), 3);
        EXPECT_EQ(dlg.GetCount(IDC_XY_AVAILABLE), 1);
        if (const char* grab = std::getenv("VELLUMET_GRAB_DIR"))
            dlg.grab().save(QString::fromStdString(std::string(grab) + "/xyplot-curves.png"));
        // Suggest after typing a minimum restores the automatic minimum only.
        CurveGroup automatic = dlg.Group();
        plot->RecalcGroupRange(automatic, 0);
        dlg.GotoDlgCtrl(dlg.GetDlgItem(IDC_XY_MAXIMUM));
        dialogtest::Paste("12345");
        dlg.GotoDlgCtrl(dlg.GetDlgItem(IDC_XY_MINIMUM));
        dialogtest::Paste("-7");
        EXPECT_FLOAT_EQ(dlg.Group().minimum, -7.0f);
        EXPECT_EQ(dlg.m_nFocusedBound, IDC_XY_MINIMUM);
        EXPECT_TRUE(dlg.GetDlgItem(IDC_XY_SUGGEST)->isEnabled());
        dlg.OnSuggest();
        EXPECT_EQ(dlg.Group().minimum, automatic.minimum);
        EXPECT_FLOAT_EQ(dlg.Group().maximum, 12345.0f);
        // Text that is no number is refused.
        dialogtest::Paste("abc");
        EXPECT_TRUE(dlg.m_bInvalid);
        dialogtest::Paste("-1");
        EXPECT_FALSE(dlg.m_bInvalid);
        dlg.OnOK();
        EXPECT_EQ(dlg.GetModalResult(), fw::IdOk);
        dlg.Apply();
    }
    EXPECT_EQ(plot->m_nShown, 4);
    // The typed range, made presentable.
    float lo = -1.0f, hi = 12345.0f;
    NiceRange(lo, hi);
    EXPECT_FLOAT_EQ(plot->m_ptMin[1], lo);
    EXPECT_FLOAT_EQ(plot->m_ptMax[1], hi);
    EXPECT_NE(plot->m_pLegend, nullptr);
    // Deleting every curve and OK closes the legend.
    {
        CXYCurvesDlg dlg(*plot);
        ASSERT_TRUE(dlg.Create());
        dialogtest::Click(dlg.GetDlgItem(IDC_XY_DELETE_ALL));
        EXPECT_EQ(dlg.GetCount(IDC_XY_SHOWN), 0);
        dlg.Apply();
    }
    EXPECT_EQ(plot->m_pLegend, nullptr);
    EXPECT_EQ(plot->m_nShown, 0);
    EXPECT_NO_FATAL_FAILURE(plot->BackingImage());
}

TEST_F(XYPlotWindowTest, HarmonicDialogHidesThePeakOfThePoyntingVector)
{
    FieldView* view = Open("acwire");
    ASSERT_NE(view, nullptr);
    Lines(*view, {{0.001f, 0.0f}, {0.02f, 0.0f}});
    XYPlotView* plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    CXYCurvesDlg dlg(*plot);
    dlg.m_nValueKind = 2;
    ASSERT_TRUE(dlg.Create());
    EXPECT_NE(dlg.GetDlgItem(IDC_XY_KIND_FIRST), nullptr);
    dlg.OnGroup(1);  // B: every kind
    EXPECT_FALSE(dlg.GetDlgItem(IDC_XY_KIND_FIRST + 2)->isHidden());
    EXPECT_EQ(dlg.m_nValueKind, 2);
    dlg.OnGroup(3);  // the Poynting vector: no peak value
    EXPECT_EQ(dlg.Group().First(), 13);
    EXPECT_TRUE(dlg.GetDlgItem(IDC_XY_KIND_FIRST + 2)->isHidden());
    EXPECT_EQ(dlg.m_nValueKind, 1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_XY_KIND_FIRST + 1), 1);
}

TEST_F(XYPlotWindowTest, TheAxisHoldsACurveThatCrossesAPowerOfTen)
{
    // Along this contour of the plate the von Mises stress runs from a
    // little below 10^7 Pa to a little above it.
    FieldView* view = Open("holeplate");
    ASSERT_NE(view, nullptr);
    Lines(*view, {{0.0369f, 0.158f}, {0.1226f, 0.1366f}, {0.1652f, 0.0724f}});
    XYPlotView* plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    constexpr int kVonMises = 2, kStressGroup = 9;
    plot->SetAxisCurves(kStressGroup, 1u << kVonMises);
    ASSERT_EQ(plot->Current().First(), kStressGroup);
    ASSERT_EQ(plot->Current().mask, 1u << kVonMises);

    const CurveExtremes curve = DrawnCurves(*plot);
    ASSERT_LT(curve.lo, 1e7);
    ASSERT_GT(curve.hi, 1e7);
    EXPECT_LE(plot->m_ptMin[1], curve.lo);
    EXPECT_GE(plot->m_ptMax[1], curve.hi);
}

TEST_F(XYPlotWindowTest, PrintAndExportGiveTheLegendItsShare)
{
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    Lines(*view, {{0.012f, 0.0f}, {0.02f, 0.0f}, {0.02f, 0.01f}, {0.012f, 0.01f}});
    XYPlotView* plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(plot->m_pLegend, nullptr);
    const double share = plot->LegendShare();
    EXPECT_GT(share, 0.05);
    EXPECT_LT(share, 0.6);
    fw::RecordingSurface rec(fw::PictureCaps(15240, 10160, 96));
    rec.SetPrinting(true);
    plot->RenderExport(rec);
    const int plotWidth = static_cast<int>(15240 * (1.0 - share));
    const int x = static_cast<int>(std::lround(plotWidth * 96.0 / 2540.0));
    const std::string text = rec.Text();
    EXPECT_NE(text.find("viewport " + std::to_string(x) + " 0"), std::string::npos) << text.substr(0, 3000);
    EXPECT_NE(text.find(view->GetDocument()->GetQuantityName(plot->Current().First())), std::string::npos);

    const std::string folder = dir.path().toStdString();
    for (int filter : {1, 2}) {
        CPictureExport exp;
        const std::string path = folder + (filter == 1 ? "/plot.emf" : "/plot.wmf");
        fw::DrawSurface* surface = exp.BeginFile(path, filter, 15240, 10160);
        ASSERT_NE(surface, nullptr);
        plot->RenderExport(*surface);
        ASSERT_TRUE(exp.End());
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }
    fw::PrintToPdf(folder + "/plot.pdf", *plot,
                   QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()), 150);
    EXPECT_GT(std::filesystem::file_size(folder + "/plot.pdf"), 1000u);
    if (const char* grab = std::getenv("VELLUMET_GRAB_DIR"))
        for (const char* name : {"/plot.emf", "/plot.pdf"})
            std::filesystem::copy_file(folder + name, std::string(grab) + name,
                                       std::filesystem::copy_options::overwrite_existing);
}

TEST_F(XYPlotWindowTest, PrintedFromAWindowOfAnySizeThePlotKeepsItsAxes)
{
    // The plot's share of the page beside its legend follows the window:
    // from a small window, the first size and a maximised one the printed
    // page and the exported picture carry tick numbers, grid and titles.
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    Lines(*view, {{0.01f, 0.0f}, {0.04f, 0.0f}});
    XYPlotView* plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(plot->m_pLegend, nullptr);
    auto* sub = dynamic_cast<QMdiSubWindow*>(plot->GetParentFrame());
    ASSERT_NE(sub, nullptr);
    app->MainFrame()->resize(1920, 1080);
    dialogtest::Pump();
    const std::string yName = view->GetDocument()->GetQuantityName(plot->Current().First());
    const printedgraph::Page pages[] = {
        {"A4 at 1200 dpi", {1200, 1200, 9921, 14031, 0, 0, true}, false},
        {"Letter across at 600 dpi", {600, 600, 6400, 4900, 100, 100, false}, false},
        {"picture at 96 dpi", fw::PictureCaps(15240, 10160, 96), true},
        {"picture at 600 dpi", fw::PictureCaps(15240, 10160, 600), true},
    };
    for (const char* size : {"small", "first", "maximised"}) {
        if (size == std::string("maximised")) {
            sub->showMaximized();
        } else {
            sub->showNormal();
            sub->resize(size == std::string("small") ? QSize(480, 320) : QSize(900, 600));
        }
        dialogtest::Pump();
        for (const printedgraph::Page& page : pages) {
            SCOPED_TRACE(std::string(page.name) + " from a " + size + " window, legend share " +
                         std::to_string(plot->LegendShare()));
            fw::RecordingSurface rec(page.caps);
            printedgraph::Record(
                rec, page, [&](fw::DrawSurface& dc, fw::PrintInfo& info) { plot->OnPrint(dc, info); },
                [&](fw::DrawSurface& dc) { plot->RenderExport(dc); });
            // The legend prints last, in text mapping.
            const std::vector<std::string>& calls = rec.Calls();
            std::size_t legend = calls.size();
            while (legend > 0 && calls[legend - 1].rfind("mapping text", 0) != 0)
                --legend;
            ASSERT_GT(legend, 0u) << rec.Text().substr(0, 3000);
            const printedgraph::PrintedGraph g = printedgraph::Read(calls, 0, legend);
            ASSERT_GE(g.xNumbers.size(), 4u) << rec.Text().substr(0, 3000);
            ASSERT_GE(g.yNumbers.size(), 4u) << rec.Text().substr(0, 3000);
            EXPECT_EQ(g.xNumbers.front(), 0.0);
            EXPECT_GE(g.xNumbers.back(), 0.02);
            EXPECT_LE(g.xNumbers.back(), 0.05);
            EXPECT_GE(g.yNumbers.back(), 90.0);
            EXPECT_GE(g.gridLines, 6);
            EXPECT_TRUE(g.HasText("L (m)")) << rec.Text();
            EXPECT_TRUE(g.HasText(yName + " (V)")) << rec.Text();
        }
    }
    if (const char* grab = std::getenv("VELLUMET_GRAB_DIR"))
        fw::PrintToPdf(std::string(grab) + "/plot-maximised.pdf", *plot,
                       QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()), 1200);
}

TEST_F(XYPlotWindowTest, AContourWithoutValuesShowsTheEmptyRangeAtZero)
{
    // A contour outside the mesh: no quantity has a value along it.
    FieldView* view = Open("coax");
    ASSERT_NE(view, nullptr);
    Lines(*view, {{1.0f, 1.0f}, {1.5f, 1.0f}});
    XYPlotView* plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    EXPECT_FLOAT_EQ(plot->Current().minimum, -0.001f);
    EXPECT_FLOAT_EQ(plot->Current().maximum, 0.001f);
    EXPECT_FLOAT_EQ(plot->m_ptMin[1], -0.001f);
    EXPECT_FLOAT_EQ(plot->m_ptMax[1], 0.001f);
    // The vertical axis runs from -0.001 to 0.001 (in thousandths).
    EXPECT_EQ(plot->m_axes[1].nExponent, -3);
    EXPECT_NEAR(plot->m_axes[1].dFirst, -1.0, 1e-9);
    EXPECT_NEAR(plot->m_axes[1].dLast, 1.0, 0.2);
}

TEST_F(XYPlotWindowTest, PlotsOfMomentaryValuesFollowThePhaseAndTheirNamesTheCoordinates)
{
    // acwire at phase 90, the contour from the wire's centre outwards: one
    // picture plots the momentary total current density, a second window
    // of it the momentary Poynting vector with its components.
    constexpr int kCurrentDensity = 8, kPoynting = 13;
    FieldView* view = Open("acwire");
    ASSERT_NE(view, nullptr);
    ShowDoc& doc = *view->GetDocument();
    ASSERT_TRUE(ApplyPhase(*view, "90", kCurrentDensity));
    ASSERT_EQ(view->picture.quantity, MakeValueIndex(kCurrentDensity, 0));
    Lines(*view, {{0.0f, 0.0f}, {0.004f, 0.0f}});
    FieldView* copy = NewWindowOf(*view);
    ASSERT_NE(copy, nullptr);
    XYPlotView* current = OpenPlot(*view);
    XYPlotView* poynting = OpenPlot(*copy);
    ASSERT_NE(current, nullptr);
    ASSERT_NE(poynting, nullptr);
    poynting->SetAxisCurves(kPoynting, (1u << kPoynting) | (1u << 14) | (1u << 15));
    ASSERT_EQ(current->Current().First(), kCurrentDensity);
    ASSERT_EQ(poynting->Current().First(), kPoynting);
    const std::vector<XYPlotView*> plots{current, poynting};
    for (XYPlotView* plot : plots)
        ASSERT_EQ(plot->m_nValueKind, 0);
    std::vector<CurveExtremes> last{DrawnCurves(*current), DrawnCurves(*poynting)};

    const fw::Color green = fw::Rgb(0, 170, 85);  // the pen of a group's first curve
    for (const char* phase : {"45", "135"}) {
        SCOPED_TRACE(phase);
        // Each plot zoomed in at the old phase.
        for (XYPlotView* plot : plots) {
            plot->Zoom(ID_VIEW_ZOOM_IN, fw::Rect{100, 100, 300, 300});
            ASSERT_EQ(plot->ZoomHistoryCount(), 1);
        }
        ASSERT_TRUE(ApplyPhase(*view, phase));
        dialogtest::Pump();
        for (std::size_t i = 0; i < plots.size(); ++i) {
            SCOPED_TRACE(i == 0 ? "current density" : "Poynting vector");
            XYPlotView& plot = *plots[i];
            // The picture a paint shows now is the one drawn afresh (the
            // plot keeps its drawing until it is told to draw again).
            const QImage shown = plot.BackingImage().copy();
            plot.InvalidateAll();
            EXPECT_TRUE(shown == plot.BackingImage()) << "a stale drawing";
            const CurveExtremes curves = DrawnCurves(plot);
            EXPECT_NE(curves.lo, last[i].lo) << "the curves move with the phase";
            // The axes hold the curves at the new phase, and they are drawn.
            EXPECT_LE(plot.m_ptMin[1], curves.lo);
            EXPECT_GE(plot.m_ptMax[1], curves.hi);
            EXPECT_GT(CountColour(plot.BackingImage(), green), 100);
            // Zoom Out has no old phase's axes to go back to.
            EXPECT_EQ(plot.ZoomHistoryCount(), 0);
            const float y0 = plot.m_ptMin[1], y1 = plot.m_ptMax[1];
            plot.OnZoomOut();
            EXPECT_EQ(plot.m_ptMin[1], y0);
            EXPECT_EQ(plot.m_ptMax[1], y1);
            last[i] = curves;
        }
    }
    if (const char* grab = std::getenv("VELLUMET_GRAB_DIR"))
        for (XYPlotView* plot : plots)
            if (auto* sub = dynamic_cast<QWidget*>(plot->GetParentFrame()))
                sub->grab().save(QString::fromStdString(std::string(grab) + "/xyplot-acwire-" +
                                                        std::to_string(plot->Current().First()) + ".png"));

    // A plot of time averages shows nothing of the phase: it keeps its zoom.
    {
        CXYCurvesDlg dlg(*poynting);
        dlg.m_nValueKind = 1;
        ASSERT_TRUE(dlg.Create());
        dlg.OnOK();
        ASSERT_EQ(dlg.GetModalResult(), fw::IdOk);
        dlg.Apply();
    }
    ASSERT_EQ(poynting->m_nValueKind, 1);
    poynting->Zoom(ID_VIEW_ZOOM_IN, fw::Rect{100, 100, 300, 300});
    const float zoomed[4] = {poynting->m_ptMin[0], poynting->m_ptMin[1], poynting->m_ptMax[0], poynting->m_ptMax[1]};
    ASSERT_TRUE(ApplyPhase(*view, "60"));
    dialogtest::Pump();
    EXPECT_EQ(poynting->ZoomHistoryCount(), 1);
    EXPECT_EQ(poynting->m_ptMin[0], zoomed[0]);
    EXPECT_EQ(poynting->m_ptMin[1], zoomed[1]);
    EXPECT_EQ(poynting->m_ptMax[0], zoomed[2]);
    EXPECT_EQ(poynting->m_ptMax[1], zoomed[3]);
    const CurveExtremes curves = DrawnCurves(*current);
    EXPECT_LE(current->m_ptMin[1], curves.lo);
    EXPECT_GE(current->m_ptMax[1], curves.hi);

    // The curve names follow View/Coordinates, both ways.
    CLegendWndXY* legend = poynting->m_pLegend;
    ASSERT_NE(legend, nullptr);
    QTreeWidgetItem* group = legend->GroupItem(poynting->m_nCurrent);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->childCount(), 5);
    auto names = [&] {
        std::vector<std::string> n;
        for (int k = 0; k < group->childCount(); ++k)
            n.push_back(legend->MarkupOf(group->child(k)));
        return n;
    };
    auto symbols = [&] {
        std::vector<std::string> n;
        for (int k = 0; k < group->childCount(); ++k)
            n.push_back(doc.GetQuantitySymbol(group->child(k)->data(0, Qt::UserRole).toInt()));
        return n;
    };
    const std::vector<std::string> cartesian = names();
    EXPECT_EQ(cartesian, symbols());
    view->SendCommand(ID_VIEW_POLAR);
    dialogtest::Pump();
    ASSERT_TRUE(doc.IsPolar());
    const std::vector<std::string> polar = names();
    EXPECT_EQ(polar, symbols());
    EXPECT_NE(polar[1], cartesian[1]);
    EXPECT_NE(polar[2], cartesian[2]);
    EXPECT_EQ(group->child(1)->text(0).toStdString(), StripMarkup(polar[1]));
    view->SendCommand(ID_VIEW_CARTESIAN);
    dialogtest::Pump();
    EXPECT_EQ(names(), cartesian);
}

TEST_F(XYPlotWindowTest, APlotOfRmsValuesSwitchedToMomentaryValuesAfterAPhaseChangeShowsTheNewPhase)
{
    // acwire at phase 45, the momentary total current density plotted
    // across the wire, then switched to RMS values in the Curves dialog and
    // zoomed in.  Phase 90 applied in the picture: the RMS plot keeps its
    // axes and zoom.  Switched back to momentary values in the dialog: the
    // range the dialog fills in is the curve's at phase 90, and the plot's
    // axes hold that curve and draw it.
    constexpr int kCurrentDensity = 8;
    FieldView* view = Open("acwire");
    ASSERT_NE(view, nullptr);
    ShowDoc& doc = *view->GetDocument();
    ASSERT_TRUE(ApplyPhase(*view, "45", kCurrentDensity));
    Lines(*view, {{-0.02f, 0.0f}, {0.02f, 0.0f}});
    XYPlotView* plot = OpenPlot(*view);
    ASSERT_NE(plot, nullptr);
    ASSERT_EQ(plot->Current().First(), kCurrentDensity);
    ASSERT_EQ(plot->m_nValueKind, 0);
    auto momentary = [&] {
        CurveExtremes curves;
        WalkPlotCurves(doc, view->m_Contour, plot->Current(), 0, curves);
        return curves;
    };
    const CurveExtremes at45 = momentary();

    ASSERT_TRUE(RunCurves(*plot, [](CXYCurvesDlg& dlg) { dialogtest::Click(dlg.GetDlgItem(IDC_XY_KIND_FIRST + 1)); }));
    ASSERT_EQ(plot->m_nValueKind, 1);
    plot->Zoom(ID_VIEW_ZOOM_IN, fw::Rect{100, 100, 300, 300});
    ASSERT_EQ(plot->ZoomHistoryCount(), 1);
    const float zoomed[4] = {plot->m_ptMin[0], plot->m_ptMin[1], plot->m_ptMax[0], plot->m_ptMax[1]};

    ASSERT_TRUE(ApplyPhase(*view, "90"));
    dialogtest::Pump();
    ASSERT_EQ(doc.PhaseCos(), CosDeg(90.0));
    EXPECT_EQ(plot->m_nValueKind, 1);
    EXPECT_EQ(plot->ZoomHistoryCount(), 1);
    EXPECT_EQ(plot->m_ptMin[0], zoomed[0]);
    EXPECT_EQ(plot->m_ptMin[1], zoomed[1]);
    EXPECT_EQ(plot->m_ptMax[0], zoomed[2]);
    EXPECT_EQ(plot->m_ptMax[1], zoomed[3]);
    const CurveExtremes at90 = momentary();
    ASSERT_LT(at90.hi, at45.lo) << "the curve moves away from its range at 45";

    CRangePair filled{};
    ASSERT_TRUE(RunCurves(*plot, [&](CXYCurvesDlg& dlg) {
        dialogtest::Click(dlg.GetDlgItem(IDC_XY_KIND_FIRST));
        ASSERT_EQ(dlg.m_nValueKind, 0);
        filled = {std::stof(dlg.GetDlgItemText(IDC_XY_MINIMUM)), std::stof(dlg.GetDlgItemText(IDC_XY_MAXIMUM))};
    }));
    ASSERT_EQ(plot->m_nValueKind, 0);
    // The contour's range of the curve, as the edits show it (a few digits).
    const double span = at90.hi - at90.lo;
    EXPECT_NEAR(filled.min, at90.lo, 0.01 * span);
    EXPECT_NEAR(filled.max, at90.hi, 0.01 * span);
    EXPECT_LE(plot->m_ptMin[1], at90.lo);
    EXPECT_GE(plot->m_ptMax[1], at90.hi);
    EXPECT_LT(plot->m_ptMax[1] - plot->m_ptMin[1], 1.5 * span);
    const fw::Color green = fw::Rgb(0, 170, 85);  // the pen of a group's first curve
    EXPECT_GT(CountColour(plot->BackingImage(), green), 100);
}
