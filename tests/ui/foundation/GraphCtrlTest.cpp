// The graph control of dialogs: its border and layout size, the mapping of
// values to plot pixels, and the clicks and drags it reports to the dialog
// (driven with synthetic mouse events on a real dialog, offscreen).
#include "foundation/ui/GraphCtrl.h"

#include <cmath>
#include <vector>

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "platform/core/ScriptedUi.h"
#include "platform/qt/Dialog.h"

namespace {

constexpr int kGraphId = 1046;

class GraphCtrlTest : public testing::Test {
protected:
    void SetUp() override
    {
        fw::InstallScriptedUi();
        CGraphCtrl::RegisterClass();
        dialog = std::make_unique<fw::Dialog>(fw::DialogTemplate{
            0, "Graph", 260, 200,
            {fw::ControlTemplate{fw::ControlKind::Custom, kGraphId, "", 7, 7, 140, 100, 0, {}, "GraphCtrl"}}});
        ASSERT_TRUE(dialog->CreateDialogWindow());
        widget = dialog->GetDlgItem(kGraphId);
        ASSERT_NE(widget, nullptr);
        widget->move(10, 10);
        widget->resize(200, 150);
        ASSERT_TRUE(graph.SubclassDlgItem(kGraphId, *dialog));
        dialog->OnNotify(kNotifyGraphClick, kGraphId, [this] { received.push_back(graph.LastNotify()); });
        dialog->OnNotify(kNotifyGraphRClick, kGraphId, [this] { received.push_back(graph.LastNotify()); });
        dialog->show();
        QApplication::processEvents();
    }

    void Post(QEvent::Type type, QPoint p, Qt::MouseButton button)
    {
        QCoreApplication::postEvent(widget, new QMouseEvent(type, QPointF(p), widget->mapToGlobal(QPointF(p)), button,
                                                            type == QEvent::MouseMove ? button : Qt::NoButton,
                                                            Qt::NoModifier));
    }
    // A press at `from` (sent), then moves and the release at `to` (queued
    // for the gesture's own loop).
    void Gesture(QPoint from, QPoint to, Qt::MouseButton button)
    {
        Post(QEvent::MouseMove, to, button);
        Post(QEvent::MouseButtonRelease, to, button);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), widget->mapToGlobal(QPointF(from)), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QApplication::processEvents();
    }
    // The client point of plot pixel (px, py) as the control counts them for the mouse.
    QPoint ClientOf(int px, int py) const
    {
        return QPoint(px + graph.m_axes[0].nNearMargin + 2, graph.m_nHeight - graph.m_axes[1].nNearMargin + 3 - py);
    }

    std::unique_ptr<fw::Dialog> dialog;
    QWidget* widget = nullptr;
    CGraphCtrl graph{kAxesGrid | kAxesBox, "x", "m", "y", "N"};
    std::vector<NMGRAPHRECT> received;
};

TEST_F(GraphCtrlTest, TheBorderGrowsTheControlAroundItsGraphArea)
{
    EXPECT_EQ(widget->size(), QSize(204, 154));
    EXPECT_EQ(widget->pos(), QPoint(10, 10));
    EXPECT_EQ(graph.m_nWidth, 200);
    EXPECT_EQ(graph.m_nHeight, 150);
    for (int i = 0; i < 2; ++i) {
        const CAxisLayout& a = graph.m_axes[i];
        EXPECT_EQ(a.nNearMargin + a.nLength + a.nFarMargin + 1, i == 0 ? 200 : 150);
    }
    // Showing the dialog (its pending resize) changes nothing.
    EXPECT_EQ(graph.m_nWidth, 200);
    const QImage& image = graph.BackingImage();
    EXPECT_EQ(image.size(), QSize(204, 154));
    // Inside the border the graph area is the window colour.
    EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::white));
}

TEST_F(GraphCtrlTest, TheFirstTickMapsToThePlotOrigin)
{
    struct Range {
        float x1, y1, x2, y2;
    } const ranges[] = {{0, 0, 10, 5}, {-3.3f, 0.2f, 7.9f, 0.9f}, {0, 0, 2.5e5f, 1e-5f}, {1, 1, 1, 1}};
    for (const Range& r : ranges) {
        graph.SetRange(r.x1, r.y1, r.x2, r.y2);
        const CAxisLayout* axes = graph.Axes();
        const float firstX = static_cast<float>(axes[0].dFirst * std::pow(10.0, axes[0].nExponent));
        const float firstY = static_cast<float>(axes[1].dFirst * std::pow(10.0, axes[1].nExponent));
        int px = -1, py = -1;
        graph.GraphToClient(firstX, firstY, px, py);
        EXPECT_EQ(px, 0);
        EXPECT_EQ(py, 0);
        // And back: pixel centres to values within half a pixel.
        float x = 0, y = 0;
        graph.ClientToGraph(0, 0, x, y);
        EXPECT_NEAR(x, firstX, 0.5 / graph.m_dScale[0] + 1e-6 * std::fabs(firstX));
        EXPECT_NEAR(y, firstY, 0.5 / graph.m_dScale[1] + 1e-6 * std::fabs(firstY));
        EXPECT_EQ(graph.m_rcVisible[0], x);
        EXPECT_EQ(graph.m_rcVisible[1], y);
    }
}

TEST_F(GraphCtrlTest, ClicksAndDragsAreReportedInPlotPixels)
{
    graph.SetRange(0, 0, 10, 5);
    graph.Redraw();
    // A left click inside the plot: NM_CLICK, one point.
    Gesture(ClientOf(40, 30), ClientOf(40, 30), Qt::LeftButton);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].hdr.code, NM_CLICK);
    EXPECT_EQ(received[0].hdr.idFrom, kGraphId);
    EXPECT_EQ(received[0].left, 40);
    EXPECT_EQ(received[0].right, 40);
    EXPECT_EQ(received[0].top, 30);
    EXPECT_EQ(received[0].bottom, 30);
    // A right drag: NM_RCLICK with the dragged rectangle as it was dragged.
    Gesture(ClientOf(20, 60), ClientOf(70, 10), Qt::RightButton);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].hdr.code, NM_RCLICK);
    EXPECT_EQ(received[1].left, 20);
    EXPECT_EQ(received[1].top, 60);
    EXPECT_EQ(received[1].right, 70);
    EXPECT_EQ(received[1].bottom, 10);
    // A drag beyond the plot stops at its edge.
    Gesture(ClientOf(20, 20), QPoint(500, 500), Qt::LeftButton);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].right, graph.m_nWidth - graph.m_axes[0].nFarMargin - graph.m_axes[0].nNearMargin);
    EXPECT_EQ(received[2].bottom, 0);
    // The feedback is gone: the picture is what a fresh paint draws.
    const QImage after = graph.BackingImage().copy();
    graph.Redraw();
    EXPECT_EQ(graph.BackingImage(), after);
}

TEST_F(GraphCtrlTest, ClicksInTheMarginsSendNothing)
{
    graph.SetRange(0, 0, 10, 5);
    const int W = graph.m_nWidth, H = graph.m_nHeight;
    const QPoint margins[] = {
        {graph.m_axes[0].nNearMargin / 2, H / 2},               // left, among the y labels
        {W / 2, H - graph.m_axes[1].nNearMargin / 2},           // below, among the x labels
        {W / 2, 2},                                            // above, in the title margin
        {W + 2, H / 2},                                        // on the border
    };
    for (const QPoint& p : margins) {
        Gesture(p, p, Qt::LeftButton);
        Gesture(p, p, Qt::RightButton);
    }
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

}  // namespace
