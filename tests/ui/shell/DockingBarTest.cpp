// The side bars: random adding, removing, collapsing, expanding and
// activating of frames keep the bar's invariants (a bar with frames shows at
// least one expanded, it is hidden exactly when empty, a lone frame cannot
// be collapsed, the expanded frames share the height); the sizing edge
// applies a drag on release and Esc undoes it; a floating bar left empty
// docks back.
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPointer>
#include <QRubberBand>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Document.h"
#include "platform/core/View.h"
#include "platform/qt/QtMainWindow.h"
#include "shell/ui/DockingBar.h"

namespace {

void Pump()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A view that is its own widget, and a document that may refuse to close.
class PlainView : public QWidget, public fw::View {};

class AskingDoc : public fw::Document {
public:
    AskingDoc() { SetAutoDelete(false); }
    bool CanCloseFrame(fw::Frame*) override
    {
        ++asked;
        return allow;
    }
    bool allow = true;
    int asked = 0;
};

fw::ViewParts MakeParts()
{
    fw::ViewParts parts;
    parts.widget = new QTreeWidget;
    return parts;
}

class DockingBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<fw::QtMainWindow>(128);
        main->resize(1000, 700);
        main->show();
        bar = new CDockingBar(main.get(), ID_LEFT_DOCKING_BAR, Qt::LeftDockWidgetArea);
        bar->SetDestroyWhenEmpty(false);
        Pump();
    }
    void TearDown() override
    {
        main.reset();
        Pump();
    }

    // A frame with a plain widget as its view, taken into the bar.
    CDockingFrame* Add()
    {
        auto* frame = new CDockingFrame(main.get(), 129);
        frame->SetView(MakeParts());
        bar->AddFrame(frame);
        return frame;
    }

    void ExpectInvariants(int step)
    {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const std::vector<CDockingFrame*>& frames = bar->Frames();
        int expanded = 0;
        for (CDockingFrame* f : frames)
            expanded += f->IsExpanded() ? 1 : 0;
        EXPECT_EQ(bar->ExpandedCount(), expanded);
        EXPECT_EQ(bar->isHidden(), frames.empty());
        if (frames.empty())
            return;
        EXPECT_GE(expanded, 1);
        ASSERT_NE(bar->CurrentFrame(), nullptr);
        EXPECT_NE(std::find(frames.begin(), frames.end(), bar->CurrentFrame()), frames.end());
        EXPECT_TRUE(bar->CurrentFrame()->IsExpanded());
        // Collapse and Expand only while frames share the bar; Close always.
        EXPECT_EQ(bar->QueryCommand(ID_DOCK_COLLAPSE).enabled, frames.size() > 1);
        EXPECT_EQ(bar->QueryCommand(ID_DOCK_EXPAND).enabled, frames.size() > 1);
        EXPECT_TRUE(bar->QueryCommand(ID_DOCK_CLOSE).enabled);
        // Each frame's button offers the other state; expanded frames share
        // the height, collapsed ones have none; rows go down in list order.
        int height = -1;
        int top = -1;
        for (CDockingFrame* f : frames) {
            EXPECT_EQ(f->ExpandButton()->Id(), f->IsExpanded() ? ID_DOCK_COLLAPSE : ID_DOCK_EXPAND);
            EXPECT_EQ(f->ExpandButton()->isEnabled(), frames.size() > 1);
            if (f->IsExpanded()) {
                EXPECT_GT(f->height(), 0);
                if (height >= 0) {
                    EXPECT_LE(std::abs(f->height() - height), 1);
                }
                height = f->height();
            } else {
                EXPECT_EQ(f->height(), 0);
            }
            EXPECT_GT(f->y(), top);
            top = f->y();
        }
    }

    std::unique_ptr<fw::QtMainWindow> main;
    CDockingBar* bar = nullptr;
};

}  // namespace

TEST_F(DockingBarTest, RandomOperationsKeepTheBarsInvariants)
{
    EXPECT_TRUE(bar->isHidden());
    std::mt19937 random(2026);
    std::vector<QPointer<CDockingFrame>> live;
    for (int step = 0; step < 200; ++step) {
        std::erase_if(live, [](const QPointer<CDockingFrame>& f) { return f.isNull(); });
        const int op = static_cast<int>(random() % 6);
        CDockingFrame* f = live.empty() ? nullptr : live[random() % live.size()].data();
        switch (op) {
        case 0:
            if (live.size() < 6)
                live.push_back(Add());
            break;
        case 1:
            if (f) {
                f->DestroyFrame();
                Pump();
            }
            break;
        case 2:
            if (f) {
                const bool lone = bar->Frames().size() == 1;
                const bool wasExpanded = f->IsExpanded();
                const bool did = bar->CollapseFrame(f, false);
                EXPECT_EQ(did, wasExpanded && !lone);
            }
            break;
        case 3:
            if (f)
                bar->ExpandFrame(f, true);
            break;
        case 4:
            if (f) {
                bar->ActivateFrame(f);
                EXPECT_EQ(bar->CurrentFrame(), f);
                EXPECT_EQ(main->GetActiveDockingFrame(), f);
            }
            break;
        case 5:
            if (f)  // the caption button, as the user clicks it
                f->ExpandButton()->click();
            break;
        }
        ExpectInvariants(step);
    }
}

TEST_F(DockingBarTest, CollapsingTheOnlyExpandedFrameOfTwoExpandsTheOther)
{
    CDockingFrame* lower = Add();
    CDockingFrame* upper = Add();  // added at the top
    ASSERT_EQ(bar->Frames().front(), upper);
    ASSERT_TRUE(upper->IsExpanded() && lower->IsExpanded());
    ASSERT_TRUE(bar->CollapseFrame(upper, false));
    EXPECT_EQ(bar->CurrentFrame(), lower);
    // The only expanded frame of two collapses: the other one expands.
    ASSERT_TRUE(bar->CollapseFrame(lower, false));
    EXPECT_FALSE(lower->IsExpanded());
    EXPECT_TRUE(upper->IsExpanded());
    EXPECT_EQ(bar->CurrentFrame(), upper);
    EXPECT_EQ(main->GetActiveDockingFrame(), upper);
    CDockingFrame* expanded = lower;
    CDockingFrame* other = upper;

    // Closing one leaves a lone frame that cannot be collapsed.
    other->DestroyFrame();
    Pump();
    ASSERT_EQ(bar->Frames().size(), 1u);
    EXPECT_TRUE(expanded->IsExpanded());  // the lone frame is expanded again
    EXPECT_FALSE(bar->CollapseFrame(expanded, false));
    EXPECT_FALSE(bar->QueryCommand(ID_DOCK_COLLAPSE).enabled);
    // The last one goes: the bar hides; a new one shows it again.
    expanded->DestroyFrame();
    Pump();
    EXPECT_TRUE(bar->isHidden());
    Add();
    EXPECT_FALSE(bar->isHidden());
}

TEST_F(DockingBarTest, TheSizingEdgeAppliesOnReleaseAndEscapeUndoes)
{
    Add();
    Pump();
    const int start = bar->DockedWidth();
    ASSERT_GT(start, 0);
    EXPECT_EQ(start, bar->CalcDefaultSize(main.get()));
    QWidget* client = bar->Client();
    const QRect edge = bar->SizingEdge();
    ASSERT_FALSE(edge.isEmpty());
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), QPointF(client->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    };
    const QPoint on = edge.center();

    // Drag 60 pixels to the right and release: the bar is that much wider.
    mouse(QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(bar->IsTracking());
    mouse(QEvent::MouseMove, on + QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
    auto* line = main->findChild<QRubberBand*>(QStringLiteral("DockingBarTrackLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(bar->DockedWidth(), start);  // nothing moves before the release
    mouse(QEvent::MouseButtonRelease, on + QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(bar->IsTracking());
    EXPECT_FALSE(line->isVisible());
    const int wider = bar->DockedWidth();
    EXPECT_NEAR(wider, start + 60, 2);
    Pump();
    EXPECT_NEAR(bar->width(), wider, 2);

    // Drag again and press Esc: the width stays.
    const QPoint on2 = bar->SizingEdge().center();
    mouse(QEvent::MouseButtonPress, on2, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, on2 - QPoint(80, 0), Qt::NoButton, Qt::LeftButton);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(client, &esc);
    EXPECT_FALSE(bar->IsTracking());
    mouse(QEvent::MouseButtonRelease, on2 - QPoint(80, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(bar->DockedWidth(), wider);

    // A drag never makes the bar narrower than its insets or wider than it
    // and the MDI area together.
    EXPECT_LE(bar->ClampTrackWidth(100000), bar->width() + main->MdiArea()->width());
    EXPECT_GT(bar->ClampTrackWidth(-100000), 0);
}

TEST_F(DockingBarTest, AFloatingBarLeftEmptyDocksBackOnItsSide)
{
    CDockingFrame* frame = Add();
    bar->setFloating(true);
    Pump();
    EXPECT_TRUE(bar->isFloating());
    EXPECT_TRUE(bar->SizingEdge().isEmpty());
    frame->DestroyFrame();
    Pump();
    EXPECT_FALSE(bar->isFloating());
    EXPECT_EQ(main->dockWidgetArea(bar), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(DockingBarTest, LinkingAPairUnlinksThePreviousPartner)
{
    auto* right = new CDockingBar(main.get(), ID_RIGHT_DOCKING_BAR, Qt::RightDockWidgetArea);
    auto* third = new CDockingBar(main.get(), 59426, Qt::RightDockWidgetArea);
    EXPECT_EQ(bar->LinkPair(right), nullptr);
    EXPECT_EQ(right->Partner(), bar);
    EXPECT_EQ(bar->LinkPair(third), right);
    EXPECT_EQ(right->Partner(), nullptr);
    EXPECT_EQ(third->Partner(), bar);
    EXPECT_EQ(bar->LinkPair(nullptr), third);
    EXPECT_EQ(third->Partner(), nullptr);
}

TEST_F(DockingBarTest, CloseAllFramesStopsAtTheFirstDocumentThatRefuses)
{
    AskingDoc docs[3];
    docs[1].allow = false;
    std::vector<QPointer<CDockingFrame>> frames;
    for (AskingDoc& doc : docs) {
        auto* frame = new CDockingFrame(main.get(), 129);
        auto* view = new PlainView;
        doc.AddView(view);
        frame->SetView(fw::ViewParts{view, view});
        bar->AddFrame(frame);
        frames.insert(frames.begin(), frame);  // the bar's order: last added on top
    }
    // The caption buttons say what they do.
    EXPECT_EQ(frames[0]->CloseButton()->toolTip(), "Close");
    EXPECT_EQ(frames[0]->ExpandButton()->toolTip(), "Collapse");

    EXPECT_FALSE(bar->CloseAllFrames());
    Pump();
    // The top frame (docs[2]) went; docs[1] refused; docs[0] was not asked.
    EXPECT_TRUE(frames[0].isNull());
    EXPECT_FALSE(frames[1].isNull());
    EXPECT_FALSE(frames[2].isNull());
    EXPECT_EQ(docs[0].asked, 0);
    EXPECT_EQ(bar->Frames().size(), 2u);
    docs[1].allow = true;
    EXPECT_TRUE(bar->CloseAllFrames());
    Pump();
    EXPECT_TRUE(bar->IsEmpty());
    EXPECT_TRUE(bar->isHidden());
}
