// Pane 1 of the main window's status bar over the postprocessor's windows,
// offscreen in the desktop program with the toolbars' idle updates run as
// the program runs them: the field picture reads the point under the mouse
// out into it (restored or maximised, Cartesian or polar, in metres or
// millimetres), the X-Y plot its graph point and the colour legend the range
// dragged over; a table keeps the pane; a model window shows it afterwards
// and no window hides it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/postproc/ResultsAppFixture.h"

#include "model/ui/ModelFrame.h"
#include "platform/core/Frame.h"
#include "postproc/core/Picking.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/LegendWnd.h"
#include "postproc/windows/TableView.h"
#include "postproc/windows/XYPlotView.h"
#include "resources/CommandIds.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/MainFrame.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>

#include "ui/dialogs/DialogTestSupport.h"

namespace {

constexpr double kDegrees = 57.29577951308232;

// What the user sees of pane 1.
struct Pane {
    bool shown = false;
    int width = 0;
    std::string text;
};

// The two numbers of a read-out "a, b" or "a : b" and the decimals of the
// first; false when the text is not of that form.
struct Numbers {
    double a = 0, b = 0;
    int decimals = 0;
};

bool ParseTwo(const std::string& text, const char* separator, Numbers& out)
{
    const std::string format = std::string("%lf") + separator + "%lf%n";
    int used = 0;
    if (std::sscanf(text.c_str(), format.c_str(), &out.a, &out.b, &used) != 2 || used != static_cast<int>(text.size()))
        return false;
    const std::size_t dot = text.find('.');
    const std::size_t end = text.find_first_of(" ,:");
    out.decimals = dot != std::string::npos && dot < end ? static_cast<int>(end - dot - 1) : 0;
    return true;
}

// Half a unit of the last printed digit: what printing a value may round away.
double HalfDigit(int decimals) { return 0.5 * std::pow(10.0, -decimals); }

class ReadoutPaneTest : public ResultsAppTest<> {
protected:
    void SetUp() override
    {
        ResultsAppTest<>::SetUp();
        if (HasFatalFailure())
            return;
        app->MainFrame()->resize(1200, 800);
        app->MainFrame()->show();
        dialogtest::Pump();
    }

    // The events waiting, then the toolbars' update pass that the program
    // runs on idle, a few times over.
    void Idle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            app->MainFrame()->UpdateActions();
        }
    }

    Pane PaneOne() const
    {
        Pane pane;
        const auto* label = app->MainFrame()->findChild<QLabel*>(QStringLiteral("StatusPane1"));
        if (!label)
            return pane;
        pane.shown = label->isVisible() && app->MainFrame()->PaneWidth(1) > 0;
        pane.width = app->MainFrame()->PaneWidth(1);
        pane.text = label->text().toStdString();
        return pane;
    }

    // The mouse moved to `at` over `widget`, then the program idle.
    void MoveOver(QWidget* widget, QPoint at)
    {
        QTest::mouseMove(widget, at);
        Idle();
    }

    // The menu command as the user picks it: routed from the active window.
    bool Run(int id)
    {
        const bool ran = app->MainFrame()->RunCommand(id);
        dialogtest::Pump();
        return ran;
    }

    static QMdiSubWindow* Window(fw::View& view) { return dynamic_cast<QMdiSubWindow*>(view.GetParentFrame()); }

    // The sub-window shown restored at 900 x 600 or maximised, and made the
    // active window as the Window menu makes it.
    void Show(QMdiSubWindow* window, bool maximised)
    {
        if (maximised) {
            window->showMaximized();
        } else {
            window->showNormal();
            window->resize(900, 600);
        }
        app->MainFrame()->MdiArea()->setActiveSubWindow(window);
        Idle();
    }
};

// One way of looking at the field picture.
struct FieldCase {
    const char* name;
    bool maximised;
    bool polar;
    int unit;  // 0 metres, 1 millimetres
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class FieldReadoutTest : public ReadoutPaneTest, public testing::WithParamInterface<FieldCase> {};

TEST_P(FieldReadoutTest, ThePaneShowsThePointUnderTheMouseFromTheFirstMove)
{
    const FieldCase c = GetParam();
    FieldView* view = OpenExample("acwire");
    ASSERT_NE(view, nullptr);
    ShowDoc& doc = *view->GetDocument();
    if (c.polar) {
        ASSERT_TRUE(Run(ID_VIEW_POLAR));
    }
    if (c.unit != 0) {
        ASSERT_TRUE(Run(ID_VIEW_UNIT_FIRST + c.unit));
    }
    ASSERT_EQ(doc.IsPolar(), c.polar);
    Show(Window(*view), c.maximised);
    ASSERT_EQ(Window(*view)->isMaximized(), c.maximised);

    // Points well off the wire's axis (the origin), so the angle is sharp.
    QWidget* viewport = view->viewport();
    const QSize size = viewport->size();
    for (const QPoint at : {QPoint(size.width() / 5, size.height() / 4), QPoint(size.width() * 4 / 5, size.height() * 3 / 4),
                            QPoint(size.width() / 4, size.height() * 4 / 5)}) {
        MoveOver(viewport, at);
        const Pane pane = PaneOne();
        ASSERT_TRUE(pane.shown) << c.name;
        EXPECT_GT(pane.width, 60) << c.name;

        // The world point under the mouse, in the document's length unit;
        // the read-out rounds it to the grid, then prints it.
        const fw::Point l = view->LogicalFromClient(at.x(), at.y());
        const CPointF w = view->ClientToWorld(l.x, l.y);
        const double x = w.x, y = w.y, stepX = view->m_Grid.stepX, stepY = view->m_Grid.stepY;
        Numbers n;
        ASSERT_TRUE(ParseTwo(pane.text, ",", n)) << c.name << ": " << pane.text;
        if (!c.polar) {
            EXPECT_NEAR(n.a, x, stepX / 2 + HalfDigit(n.decimals)) << c.name << ": " << pane.text;
            EXPECT_NEAR(n.b, y, stepY / 2 + HalfDigit(n.decimals)) << c.name << ": " << pane.text;
        } else {
            const double r = std::hypot(x, y), slack = std::hypot(stepX, stepY) / 2;
            EXPECT_NEAR(n.a, r, slack + HalfDigit(n.decimals)) << c.name << ": " << pane.text;
            EXPECT_NEAR(n.b, std::atan2(y, x) * kDegrees, slack / r * kDegrees + 0.05) << c.name << ": " << pane.text;
        }
        // In millimetres the 0.1 m wide picture reads tens of units.
        EXPECT_GT(std::max(std::fabs(x), std::fabs(y)), c.unit == 1 ? 5.0 : 0.005) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    WaysOfLooking, FieldReadoutTest,
    testing::Values(FieldCase{"restored", false, false, 0}, FieldCase{"maximised", true, false, 0},
                    FieldCase{"polar", false, true, 0}, FieldCase{"millimetres", false, false, 1},
                    FieldCase{"maximised polar millimetres", true, true, 1}),
    [](const testing::TestParamInfo<FieldCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += *p == ' ' ? '_' : *p;
        return name;
    });

class PlotReadoutTest : public ReadoutPaneTest, public testing::WithParamInterface<bool> {};

TEST_P(PlotReadoutTest, ThePaneShowsTheGraphPointUnderTheMouseAndATableKeepsIt)
{
    const bool maximised = GetParam();
    FieldView* view = OpenExample("acwire");
    ASSERT_NE(view, nullptr);
    // A contour from the wire's axis out into the air.
    CContour& contour = view->EditedContour();
    contour.Clear();
    contour.AddPart()->AddLineOrArc(0.0f, 0.0f, CHitResult{}, 0.04f, 0.0f, CHitResult{}, 0);
    contour.Recalculate();
    view->GetDocument()->NotifyFieldViews(view, ShowDoc::kHintContour, nullptr);
    ASSERT_TRUE(Run(ID_POST_XY_PLOT));
    XYPlotView* plot = view->FindXYPlot();
    ASSERT_NE(plot, nullptr);
    Show(Window(*plot), maximised);
    ASSERT_EQ(Window(*plot)->isMaximized(), maximised);

    const QSize size = plot->size();
    for (const QPoint at : {QPoint(size.width() / 2, size.height() / 2), QPoint(size.width() * 2 / 3, size.height() / 3)}) {
        MoveOver(plot, at);
        const Pane pane = PaneOne();
        ASSERT_TRUE(pane.shown);
        EXPECT_GT(pane.width, 60);
        // The graph point under the mouse: length along the contour, value.
        const fw::Point l = plot->LogicalFromClient(at.x(), at.y());
        const CPointF g = plot->ClientToWorld(l.x, l.y);
        Numbers n;
        ASSERT_TRUE(ParseTwo(pane.text, ",", n)) << pane.text;
        EXPECT_NEAR(n.a, g.x, HalfDigit(n.decimals) + 1e-6 * std::fabs(g.x)) << pane.text;
        EXPECT_GT(n.a, 0.0) << pane.text;
        EXPECT_LT(n.a, 0.04) << pane.text;
        EXPECT_NEAR(n.b, g.y, 1e-6 * std::fabs(g.y) + 1.0) << pane.text;
    }

    // The table of the picture: the pane stays while it is active.
    view->GetParentFrame()->ActivateFrame();
    Idle();
    ASSERT_TRUE(Run(ID_POST_TABLE));
    fw::View* active = app->MainFrame()->GetActiveView();
    ASSERT_NE(dynamic_cast<TableView*>(active), nullptr);
    Idle();
    EXPECT_TRUE(PaneOne().shown);
}

INSTANTIATE_TEST_SUITE_P(RestoredOrMaximised, PlotReadoutTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "maximised" : "restored");
                         });

TEST_F(ReadoutPaneTest, TheLegendsDragReadsTheRangeOutAndLeavesThePaneToThePicture)
{
    FieldView* view = OpenExample("acwire");
    ASSERT_NE(view, nullptr);
    Show(Window(*view), false);
    CLegendWnd* legend = view->m_pLegendWnd;
    ASSERT_NE(legend, nullptr);
    legend->BackingImage();
    const fw::Rect& s = legend->ScaleRect();
    ASSERT_GT(s.bottom - s.top, 40);
    MoveOver(view->viewport(), view->viewport()->rect().center());
    const int before = PaneOne().width;
    ASSERT_GT(before, 0);

    // A drag up the scale: a move, the program idle while the button is
    // held, the release.  The press runs the drag; what waits in the queue
    // arrives inside it.
    const int x = (s.left + s.right) / 2, y0 = s.bottom - 5, y1 = s.top + 5;
    const auto post = [legend, x](QEvent::Type type, int yy, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF at(x, yy);
        QCoreApplication::postEvent(legend, new QMouseEvent(type, at, legend->mapToGlobal(at), button, buttons, Qt::NoModifier));
    };
    // The values at the ends of the band, lower first, before the drag
    // takes them as the new range.
    const double lo = legend->ValueAt(y0), hi = legend->ValueAt(y1), pixel = std::fabs(hi - lo) / (y0 - y1);
    Pane during;
    post(QEvent::MouseMove, y1, Qt::NoButton, Qt::LeftButton);
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            app->MainFrame()->UpdateActions();
            during = PaneOne();
        },
        Qt::QueuedConnection);
    post(QEvent::MouseButtonRelease, y1, Qt::LeftButton, Qt::NoButton);
    const QPointF at(x, y0);
    QMouseEvent press(QEvent::MouseButtonPress, at, legend->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(legend, &press);
    Idle();

    ASSERT_TRUE(during.shown);
    EXPECT_GE(during.width, 2 * before);
    Numbers n;
    ASSERT_TRUE(ParseTwo(during.text, " :", n)) << during.text;
    EXPECT_LT(n.a, n.b) << during.text;
    EXPECT_NEAR(n.a, lo, pixel + HalfDigit(n.decimals)) << during.text;
    EXPECT_NEAR(n.b, hi, pixel + HalfDigit(n.decimals)) << during.text;

    // Afterwards the picture has the pane back at its own width.
    const Pane after = PaneOne();
    EXPECT_TRUE(after.shown);
    EXPECT_EQ(after.width, before);
}

TEST_F(ReadoutPaneTest, AModelWindowShowsThePaneAfterThePictureAndNoWindowHidesIt)
{
    FieldView* view = OpenExample("acwire");
    ASSERT_NE(view, nullptr);
    Show(Window(*view), false);
    MoveOver(view->viewport(), view->viewport()->rect().center());
    ASSERT_TRUE(PaneOne().shown);

    // The model of the same problem in its window, then back to the picture.
    fw::Document* model = app->OpenDocumentFile(dir.filePath("acwire.mod").toStdString());
    ASSERT_NE(model, nullptr);
    Idle();
    ASSERT_NE(dynamic_cast<CModelFrame*>(app->MainFrame()->MdiArea()->activeSubWindow()), nullptr);
    EXPECT_TRUE(PaneOne().shown);
    Show(Window(*view), false);
    MoveOver(view->viewport(), view->viewport()->rect().center());
    EXPECT_TRUE(PaneOne().shown);

    // Every window shown closed: the pane goes.
    for (QMdiSubWindow* w : app->MainFrame()->MdiArea()->subWindowList())
        if (auto* frame = dynamic_cast<fw::Frame*>(w); frame && w->isVisible())
            frame->DestroyFrame();
    Idle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Idle();
    for (QMdiSubWindow* w : app->MainFrame()->MdiArea()->subWindowList())
        EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
    EXPECT_FALSE(PaneOne().shown);
    EXPECT_EQ(app->MainFrame()->PaneWidth(1), 0);
}

}  // namespace
