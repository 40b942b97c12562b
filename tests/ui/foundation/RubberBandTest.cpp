// The rubber band driven by synthetic events: a click, a drag, cancelling,
// keyboard moves on the grid, the auto-scroll timer, and refusing to start
// while another window holds the mouse.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include "foundation/ui/FloatView.h"
#include "foundation/ui/RubberBand.h"
#include "platform/core/ScriptedUi.h"

namespace {

class GridView : public CFloatView {
public:
    using CFloatView::CFloatView;
    void OnDraw(fw::DrawSurface& dc) override
    {
        dc.SetPen(fw::Pen::Solid(fw::Rgb(0, 80, 220)));
        const CPointI a = WorldToClient(CPointF(0, 0)), b = WorldToClient(CPointF(20, 20));
        dc.Line(a.x, a.y, b.x, b.y);
    }
};

class RubberBandTest : public testing::Test {
protected:
    void SetUp() override
    {
        fw::InstallScriptedUi();
        doc.SetAutoDelete(false);
        doc.SetExtent(0, 0, 100, 100);  // larger than the view: room to scroll
        view = new GridView(&holder);
        doc.AddView(view);
        holder.show();
        view->resize(260, 260);
        QApplication::processEvents();
        view->OnInitialUpdate();
        // Exactly 10 pixels per unit, world (0, 0) at logical pixel (20, 20).
        view->SetVisibleRect(CRect2f(-2, -2, -2 + (view->viewport()->width() - 1) / 10.0f,
                                     -2 + (view->viewport()->height() - 1) / 10.0f));
        ASSERT_EQ(view->Mapping().ScaleX(), 10.0f);
    }
    void TearDown() override { delete view; }

    void Post(QEvent* e) { QCoreApplication::postEvent(view->viewport(), e); }
    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF p(x, y);
        Post(new QMouseEvent(type, p, view->viewport()->mapToGlobal(p), button,
                             type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
    }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Post(new QKeyEvent(type, key, mods));
    }
    // The client point of a world point.
    QPoint Client(float x, float y) const
    {
        const CPointI p = view->WorldToClient(CPointF(x, y));
        return view->ClientFromLogical(fw::Point{p.x, p.y});
    }
    CPointF World(int clientX, int clientY) const
    {
        const fw::Point p = view->LogicalFromClient(clientX, clientY);
        return view->ClientToWorld(p.x, p.y);
    }

    CFloatDoc doc;
    QWidget holder;
    GridView* view = nullptr;
};

TEST_F(RubberBandTest, PressAndReleaseInPlaceIsAClick)
{
    const QImage before = view->BackingImage().copy();
    Mouse(QEvent::MouseMove, 51, 41);
    Mouse(QEvent::MouseButtonRelease, 51, 41);
    CRubberBand band;
    EXPECT_EQ(band.Track(view, 50, 40, false), 1);
    EXPECT_EQ(band.m_rectTracked, (fw::Rect{50, 40, 50, 40}));  // within 2 pixels: one point
    EXPECT_EQ(view->BackingImage(), before);  // the feedback is gone
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(RubberBandTest, ADragOfThreeByOneKeepsItsRectangle)
{
    Mouse(QEvent::MouseMove, 60, 60);
    Mouse(QEvent::MouseMove, 53, 41);
    Mouse(QEvent::MouseButtonRelease, 53, 41);
    CRubberBand band;
    EXPECT_EQ(band.Track(view, 50, 40, false), 1);
    EXPECT_EQ(band.m_rectTracked, (fw::Rect{50, 40, 53, 41}));
}

TEST_F(RubberBandTest, EscAndTheOtherButtonCancel)
{
    const QImage before = view->BackingImage().copy();
    Mouse(QEvent::MouseMove, 90, 90);
    Key(QEvent::KeyPress, Qt::Key_Escape);
    CRubberBand band;
    EXPECT_EQ(band.Track(view, 50, 40, false), 0);
    EXPECT_TRUE(band.m_rectTracked.IsEmpty());
    EXPECT_EQ(view->BackingImage(), before);

    Mouse(QEvent::MouseMove, 90, 90);
    Mouse(QEvent::MouseButtonPress, 90, 90, Qt::RightButton);
    EXPECT_EQ(band.Track(view, 50, 40, false), 0);
    EXPECT_EQ(view->BackingImage(), before);
}

TEST_F(RubberBandTest, TheLimitHoldsTheMovingCorner)
{
    Mouse(QEvent::MouseMove, 200, 5);
    Mouse(QEvent::MouseButtonRelease, 200, 5);
    CRubberBand band;
    band.m_rectLimit = fw::Rect{20, 20, 100, 100};
    EXPECT_EQ(band.Track(view, 50, 40, false), 1);
    EXPECT_EQ(band.m_rectTracked, (fw::Rect{50, 40, 100, 20}));
}

TEST_F(RubberBandTest, ArrowKeysMoveOnTheGrid)
{
    CViewGrid grid;  // origin 0, step 1
    struct Case {
        float startX;
        int key;
        Qt::KeyboardModifiers mods;
        float endX;  // world x of the moving corner afterwards, or NaN for one pixel
    };
    const Case cases[] = {
        {2.4f, Qt::Key_Right, Qt::NoModifier, 3.0f},  // to the node beyond
        {3.0f, Qt::Key_Right, Qt::NoModifier, 4.0f},  // on a node: one step
        {2.6f, Qt::Key_Right, Qt::NoModifier, 3.0f},  // the first move lands on the grid
        {2.4f, Qt::Key_Left, Qt::NoModifier, 2.0f},
        {2.4f, Qt::Key_6, Qt::KeypadModifier, 3.0f},  // the keypad's 6 is Right
    };
    for (const Case& c : cases) {
        const QPoint start = Client(c.startX, 5.0f);
        Key(QEvent::KeyPress, c.key, c.mods | Qt::ShiftModifier);
        Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);  // the last Shift let go
        CRubberBand band(&grid, false);
        ASSERT_EQ(band.Track(view, start.x(), start.y(), true), 1);
        const CPointF end = World(band.m_rectTracked.right, band.m_rectTracked.bottom);
        EXPECT_NEAR(end.x, c.endX, 0.1) << "from " << c.startX;
        EXPECT_NEAR(end.y, 5.0, 0.1);
        EXPECT_EQ(band.m_rectTracked.left, start.x());  // the anchor stays
    }
    // With Ctrl: one pixel per key (three, so the end is no click).
    const QPoint start = Client(2.4f, 5.0f);
    for (int i = 0; i < 3; ++i)
        Key(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    Key(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);  // the last Shift let go
    CRubberBand band(&grid, false);
    ASSERT_EQ(band.Track(view, start.x(), start.y(), true), 1);
    EXPECT_EQ(band.m_rectTracked.right, start.x() + 3);
    EXPECT_EQ(band.m_rectTracked.bottom, start.y() - 1);
}

TEST_F(RubberBandTest, SnapMovesFromNodeToNode)
{
    CViewGrid grid;
    grid.stepX = grid.stepY = 2;
    const QPoint start = Client(2.4f, 5.0f);
    Key(QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);
    Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);  // the last Shift let go
    CRubberBand band(&grid, true);
    ASSERT_EQ(band.Track(view, start.x(), start.y(), true), 1);
    const CPointF end = World(band.m_rectTracked.right, band.m_rectTracked.bottom);
    EXPECT_NEAR(end.x, 2.0, 0.1);  // both coordinates snapped
    EXPECT_NEAR(end.y, 8.0, 0.1);  // node 6 (nearest to 5), one step up
}

TEST_F(RubberBandTest, KeyboardOnlyIgnoresTheMouse)
{
    Mouse(QEvent::MouseMove, 150, 150);
    Mouse(QEvent::MouseButtonRelease, 150, 150);
    Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);  // the last Shift let go
    CViewGrid grid;
    CRubberBand band(&grid, false);
    EXPECT_EQ(band.Track(view, 50, 40, true), 1);
    EXPECT_EQ(band.m_rectTracked, (fw::Rect{50, 40, 50, 40}));
}

TEST_F(RubberBandTest, RestingInTheTopZoneScrollsUpAndTheAnchorKeepsItsWorldPoint)
{
    const int y = 3;  // inside the top zone
    ASSERT_NE(AutoScrollZone(view, 100, y) & ZoneTop, 0u);
    const CPointF anchorWorld = World(100, 120);
    const float y1 = view->GetVisibleRect().y1;
    Mouse(QEvent::MouseMove, 100, y);
    QTimer::singleShot(500, [&] { Mouse(QEvent::MouseButtonRelease, 100, y); });
    CRubberBand band;
    EXPECT_EQ(band.Track(view, 100, 120, false), 1);
    // Two ticks of 200 ms: two lines of 10 pixels, 1 unit each at this scale.
    EXPECT_NEAR(view->GetVisibleRect().y1 - y1, 2.0, 1e-4);
    const CPointF anchorNow = World(band.m_rectTracked.left, band.m_rectTracked.top);
    EXPECT_NEAR(anchorNow.x, anchorWorld.x, 0.11);
    EXPECT_NEAR(anchorNow.y, anchorWorld.y, 0.11);
}

TEST_F(RubberBandTest, ZonesNeedTheirScrollBars)
{
    const int cx = view->viewport()->width();
    EXPECT_EQ(AutoScrollZone(view, cx / 2, 120), 0u);
    EXPECT_EQ(AutoScrollZone(view, 0, 120), static_cast<unsigned>(ZoneLeft));
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(AutoScrollZone(view, cx / 2, 0), 0u);  // no vertical bar: no top zone
}

TEST_F(RubberBandTest, AnotherWindowHoldingTheMouseRefusesTheGesture)
{
    QWidget other;
    other.show();
    other.grabMouse();
    const QImage before = view->BackingImage().copy();
    CRubberBand band;
    EXPECT_EQ(band.Track(view, 50, 40, false), 0);
    EXPECT_EQ(view->BackingImage(), before);
    other.releaseMouse();
}

}  // namespace
