// Picture windows while one of them draws at once.  The drawing looks for
// Esc in the event queue; everything else that arrives meanwhile (the
// repaint of another window of the document, a scroll bar's release or its
// auto-repeat, the moves of a dragged thumb, a click on a window's close
// button) waits for the drawing's end and then acts as it would have: the
// other window shows its whole picture, an arrow click scrolls one step and
// stops, a held arrow steps only between the strips it uncovers, a dragged
// thumb moves the view where it is let go, the window closes.  A click that
// starts a band ends it with its release before what comes next acts: a
// double click opens a dialog that takes input, Ctrl+F4 closes the window
// after the zoom.  The model window and the field picture share the scroll
// bars.  Input that the window system hands over in one batch (what the
// user did while the program was busy) acts as the same input given one
// event at a time: a double click opens a dialog that takes Esc, and a drag
// zooms before Ctrl+F4 closes the window, the X-Y plot's too.
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "ui/postproc/ResultsAppFixture.h"

#include "app/tools/ExampleModels.h"
#include "model/ModelDoc.h"
#include "model/ui/ModelFrame.h"
#include "model/ui/ModelView.h"
#include "platform/core/ScriptedUi.h"
#include "platform/qt/QtUi.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/XYPlotView.h"
#include "resources/CommandIds.h"
#include "resources/ids/CommandsPostproc.h"
#include "shell/ui/AngleToolBar.h"
#include "shell/ui/MainFrame.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qplatformwindow.h>

#include "ui/dialogs/DialogTestSupport.h"
#include "ui/platform/QtWarnings.h"
#include "ui/platform/UserInput.h"

namespace {

using namespace std::chrono_literals;

// The scripted backend, except that Esc is looked for in the real event
// queue, as the program does.  A slow drawing takes `lookDelay` before each
// look at the queue (one every 20 ms at most), as a slower machine or a
// larger mesh would.
class QueuePollingUi : public fw::ScriptedUi {
public:
    bool EscPressed() override
    {
        const auto now = std::chrono::steady_clock::now();
        if (firstLookDelay.count() > 0) {
            std::this_thread::sleep_for(std::exchange(firstLookDelay, std::chrono::milliseconds(0)));
            m_lastLook = std::chrono::steady_clock::now();
        } else if (lookDelay.count() > 0 && now - m_lastLook >= std::chrono::milliseconds(20)) {
            std::this_thread::sleep_for(lookDelay);
            m_lastLook = std::chrono::steady_clock::now();
        }
        if (beforeLook)
            std::exchange(beforeLook, nullptr)();
        return m_queue.EscPressed();
    }

    std::chrono::milliseconds lookDelay{0};
    // Run once, just before the next look: what the window system does
    // while the drawing runs.
    std::function<void()> beforeLook;
    // Taken once, before the next look: a drawing whose first look at the
    // queue comes late (a long stretch of work between two looks).
    std::chrono::milliseconds firstLookDelay{0};

private:
    fw::QtUi m_queue;
    std::chrono::steady_clock::time_point m_lastLook{};
};

// The queue is looked at no more often than every 20 ms: waiting longer
// makes the next drawing look at once.
void LetTheNextPollLook() { std::this_thread::sleep_for(30ms); }

int DifferentPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// A mouse event as the window system delivers it: to the main window's
// window at the point under `w`'s local point `at`.
std::unique_ptr<QMouseEvent> MouseAt(QEvent::Type type, QWidget* w, QPoint at, Qt::MouseButtons buttons)
{
    QWidget* top = w->window();
    const QPointF local(w->mapTo(top, at));
    return std::make_unique<QMouseEvent>(type, local, QPointF(w->mapToGlobal(at)), Qt::LeftButton, buttons,
                                         Qt::NoModifier);
}

void Send(QWidget* w, std::unique_ptr<QMouseEvent> event)
{
    QApplication::sendEvent(w->window()->windowHandle(), event.get());
}

void Post(QWidget* w, std::unique_ptr<QMouseEvent> event)
{
    QCoreApplication::postEvent(w->window()->windowHandle(), event.release());
}

// Mouse input as the window system hands it over, to the window under the
// point: from the interface thread it is delivered at once; from another
// thread it waits in the window system's queue, as input does while the
// interface is busy, until the event loop (or a poll) takes it, and the
// call returns then.
void WindowSystemMouse(QWidget* w, QPoint at, QEvent::Type type, Qt::MouseButtons buttons)
{
    // Far apart, so that no two clicks make a double click.
    static int timestamp = 1000000;
    timestamp += 10000;
    QWidget* top = w->window();
    qt_handleMouseEvent(top->windowHandle(), QPointF(w->mapTo(top, at)), QPointF(w->mapToGlobal(at)), buttons,
                        Qt::LeftButton, type, Qt::NoModifier, timestamp);
}

// Events processed for `ms` milliseconds: long enough for a scroll bar's
// auto-repeat (500 ms before the first repeat, then every 50 ms).
void Wait(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(5ms);
    }
}

QRect ThumbRect(QScrollBar* bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
}

class PictureWhileDrawingTest : public ResultsAppTest<> {
protected:
    void SetUp() override
    {
        ResultsAppTest<>::SetUp();
        auto polling = std::make_unique<QueuePollingUi>();
        queue = polling.get();
        ui = polling.get();
        fw::SetUi(std::move(polling));
        app->MainFrame()->resize(1200, 800);
        app->MainFrame()->SetMDIMaximized(false);
    }

    void Tile()
    {
        app->MainFrame()->Action(ID_WINDOW_TILE_HORZ)->trigger();
        dialogtest::Pump();
    }

    QueuePollingUi* queue = nullptr;

    // The picture of the example `name` and a new window of it, tiled; false
    // when a step failed.
    bool OpenTwoTiledPictures(const std::string& name, FieldView*& upper, FieldView*& lower)
    {
        upper = OpenExample(name);
        lower = upper ? NewWindowOf(*upper) : nullptr;
        if (!lower)
            return false;
        Tile();
        return true;
    }

};

TEST_F(PictureWhileDrawingTest, APhaseAppliedInOneWindowLeavesTheOtherWithItsWholePicture)
{
    FieldView *upper = nullptr, *lower = nullptr;
    ASSERT_TRUE(OpenTwoTiledPictures("acwire", upper, lower));
    ShowDoc& doc = *upper->GetDocument();

    // Each way round: the window that applies the phase draws at once, and
    // the other one, told of the phase, shows what a fresh drawing of its
    // own picture shows.
    const struct {
        const char* degrees;
        FieldView* applies;
        FieldView* other;
    } cases[] = {{"90", upper, lower}, {"45", lower, upper}, {"135", upper, lower}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        c.applies->Frame()->ActivateFrame();
        dialogtest::Pump();
        // The momentary total current density at the phase; the drawing
        // that follows OK looks at the event queue at once.
        ASSERT_TRUE(ApplyPhase(*c.applies, c.degrees, 8, LetTheNextPollLook));
        ASSERT_NEAR(doc.PhaseCos(), std::cos(std::stod(c.degrees) * M_PI / 180.0), 1e-12);
        const QImage shown = c.other->BackingImage().copy();
        c.other->InvalidateAll();
        const QImage fresh = c.other->BackingImage().copy();
        EXPECT_EQ(DifferentPixels(shown, fresh), 0);
        // And what the screen shows is that picture.
        dialogtest::Pump();
        EXPECT_EQ(DifferentPixels(c.other->viewport()->grab().toImage().convertToFormat(fresh.format()), fresh), 0);
    }
}

TEST_F(PictureWhileDrawingTest, AClickInTheModelWindowWhoseReleaseComesWhileItRedrawsEndsThere)
{
    // The press starts a selection band, whose gesture first brings the
    // picture up to date; the release is in the queue by then.
    CModelView* view = OpenModel("acwire");
    ASSERT_NE(view, nullptr);
    QWidget* viewport = view->viewport();
    // The grid only, nothing to pick, and away from the edges, where the
    // band would scroll the view.
    const QPoint corner(60, 60);
    // Should the release be lost, the gesture would wait for one forever:
    // a second one is sent after a while, and the test fails.
    bool rescued = false;
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        rescued = true;
        Post(viewport, MouseAt(QEvent::MouseButtonRelease, viewport, corner, Qt::NoButton));
    });
    rescue.start(3000);
    view->InvalidateAll();
    Post(viewport, MouseAt(QEvent::MouseButtonRelease, viewport, corner, Qt::NoButton));
    LetTheNextPollLook();
    Send(viewport, MouseAt(QEvent::MouseButtonPress, viewport, corner, Qt::LeftButton));
    EXPECT_FALSE(rescued);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// A click on a tiled window's close button, pressed while another window
// draws and let go after the drawing: the release comes straight from the
// window system, the press waited for the drawing, and the window closes
// as it would have without the drawing.
TEST_F(PictureWhileDrawingTest, AClickOnAWindowsCloseButtonPressedWhileAnotherDrawsClosesIt)
{
    FieldView *upper = nullptr, *lower = nullptr;
    ASSERT_TRUE(OpenTwoTiledPictures("acwire", upper, lower));
    QPointer<QMdiSubWindow> closing = lower->Frame();
    ASSERT_TRUE(closing);
    QStyleOptionTitleBar opt;
    opt.initFrom(closing);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = closing->windowFlags();
    opt.titleBarState = closing->windowState();
    opt.rect = QRect(0, 0, closing->width(),
                     closing->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, closing));
    const QPoint button =
        closing->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, closing).center();
    ASSERT_TRUE(QRect(QPoint(), closing->size()).contains(button));
    Send(closing, MouseAt(QEvent::MouseMove, closing, button, Qt::NoButton));
    const auto windows = app->MainFrame()->MdiArea()->subWindowList().size();

    Post(closing, MouseAt(QEvent::MouseButtonPress, closing, button, Qt::LeftButton));
    LetTheNextPollLook();
    upper->InvalidateAll();
    upper->UpdateNow();
    ASSERT_TRUE(closing) << "closed inside the drawing";
    QTest::mouseRelease(closing->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        closing->mapTo(closing->window(), button));
    Wait(300);
    EXPECT_FALSE(closing && closing->isVisible());
    EXPECT_EQ(app->MainFrame()->MdiArea()->subWindowList().size(), windows - 1);
}

// The model window and the field picture: the same scroll bars.
class PictureScrollBarsTest : public PictureWhileDrawingTest, public testing::WithParamInterface<const char*> {
protected:
    CFloatView* OpenPicture()
    {
        CFloatView* view = std::string(GetParam()) == "model" ? static_cast<CFloatView*>(OpenModel("acwire"))
                                                              : static_cast<CFloatView*>(OpenExample("acwire"));
        if (view) {
            view->ZoomToExtent();
            dialogtest::Pump();
        }
        return view;
    }

    // The picture zoomed in on the middle half of the fitted view, so both
    // bars scroll.
    CFloatView* OpenZoomedIn()
    {
        CFloatView* view = OpenPicture();
        if (view) {
            const CRect2f fitted = view->GetVisibleRect();
            const float w = fitted.Width(), h = fitted.y1 - fitted.y0;
            view->SetVisibleRect(CRect2f(fitted.x0 + w / 4, fitted.y0 + h / 4, fitted.x1 - w / 4, fitted.y1 - h / 4));
            Wait(100);
        }
        return view;
    }
};

TEST_P(PictureScrollBarsTest, AnArrowClickWhoseReleaseComesWhileTheViewDrawsScrollsOneStep)
{
    CFloatView* view = OpenPicture();
    ASSERT_NE(view, nullptr);
    const CRect2f fitted = view->GetVisibleRect();
    QScrollBar* bar = view->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), bar->minimum());
    const QPoint arrow(bar->width() - 4, bar->height() / 2);
    const float step = 10.0f / static_cast<float>(view->Mapping().ScaleX());
    for (int click = 1; click <= 3; ++click) {
        SCOPED_TRACE(click);
        // A short click: the release is in the queue when the press has the
        // view scroll and draw the uncovered strip.
        Post(bar, MouseAt(QEvent::MouseButtonRelease, bar, arrow, Qt::NoButton));
        LetTheNextPollLook();
        Send(bar, MouseAt(QEvent::MouseButtonPress, bar, arrow, Qt::LeftButton));
        Wait(800);
        EXPECT_NEAR(view->GetVisibleRect().x0 - fitted.x0, click * step, 1e-3 * step);
    }
    // Zoom to Fit now fits, and the view stays where it is put.
    view->ZoomToExtent();
    Wait(700);
    EXPECT_EQ(view->GetVisibleRect(), fitted);
}

TEST_P(PictureScrollBarsTest, ADraggedThumbMovesTheViewWhereItIsLetGo)
{
    CFloatView* view = OpenPicture();
    ASSERT_NE(view, nullptr);
    const CRect2f fitted = view->GetVisibleRect();
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        QScrollBar* bar = vertical ? view->verticalScrollBar() : view->horizontalScrollBar();
        ASSERT_GT(bar->maximum(), bar->minimum());
        const int before = bar->value();
        const CRect2f visible = view->GetVisibleRect();
        const QPoint grip = ThumbRect(bar).center();
        const QPoint along = vertical ? QPoint(0, 1) : QPoint(1, 0);
        Send(bar, MouseAt(QEvent::MouseButtonPress, bar, grip, Qt::LeftButton));
        for (int d = 20; d <= 100; d += 20) {
            Send(bar, MouseAt(QEvent::MouseMove, bar, grip + d * along, Qt::LeftButton));
            // The thumb follows the mouse; the view waits for the release.
            EXPECT_GT(bar->sliderPosition(), before);
            EXPECT_EQ(view->GetVisibleRect(), visible);
        }
        const int dragged = bar->sliderPosition();
        Send(bar, MouseAt(QEvent::MouseButtonRelease, bar, grip + 100 * along, Qt::NoButton));
        Wait(100);
        // The view went where the thumb was let go, to the nearest pixel,
        // and the thumb stays there.
        const double scrollScale = vertical ? view->Mapping().ScrollScaleY() : view->Mapping().ScrollScaleX();
        const double pixel = 1.0 / (vertical ? view->Mapping().ScaleY() : view->Mapping().ScaleX());
        EXPECT_NEAR(bar->value(), dragged, pixel * scrollScale + 1.0);
        const double moved = vertical ? visible.y0 - view->GetVisibleRect().y0
                                      : view->GetVisibleRect().x0 - visible.x0;
        EXPECT_NEAR(moved, (dragged - before) / scrollScale, pixel + 1.0 / scrollScale);
    }
    view->ZoomToExtent();
    Wait(100);
    EXPECT_EQ(view->GetVisibleRect(), fitted);
}

// The main window resized while the picture draws (its maximise button),
// then Zoom to Fit: the window system's resize waits for the drawing's end
// and then acts as it acts when nothing draws.  The view gets the same size,
// the same fitted rectangle and the same pixels as one resized when idle,
// and nothing is painted inside the drawing's paint.
TEST_P(PictureScrollBarsTest, AWindowResizedWhileItsPictureDrawsEndsAsOneResizedWhenIdle)
{
    CFloatView* view = OpenPicture();
    ASSERT_NE(view, nullptr);
    QPlatformWindow* window = app->MainFrame()->windowHandle()->handle();
    ASSERT_NE(window, nullptr);
    const QRect normal = window->geometry();
    const QRect larger = normal.adjusted(0, 0, 260, 140);
    const QtWarnings warnings;
    struct Shown {
        QSize size;
        CRect2f visible;
        QImage image;
    };
    const auto resizeAndFit = [&](bool whileDrawing) {
        view->ZoomToExtent();
        if (whileDrawing) {
            queue->lookDelay = 40ms;
            queue->beforeLook = [&] { window->setGeometry(larger); };
        } else {
            Wait(200);
            window->setGeometry(larger);
        }
        Wait(600);
        queue->lookDelay = 0ms;
        view->ZoomToExtent();
        Wait(200);
        Shown shown{view->viewport()->size(), view->GetVisibleRect(), view->BackingImage().copy()};
        window->setGeometry(normal);
        Wait(200);
        return shown;
    };
    const Shown idle = resizeAndFit(false);
    ASSERT_GT(idle.size.width(), 0);
    const Shown drawing = resizeAndFit(true);
    EXPECT_EQ(queue->beforeLook, nullptr) << "the drawing did not look at the queue";
    EXPECT_EQ(drawing.size, idle.size);
    EXPECT_EQ(drawing.visible, idle.visible);
    EXPECT_EQ(DifferentPixels(drawing.image, idle.image), 0);
    EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined();
}

// A quick click on an arrow over a picture whose uncovered strip takes
// longer to draw than the scroll bar waits before it repeats: the release
// came in the window system's queue long before the repeat was due, and
// the first look at the queue comes after that.  The repeat's tick must not
// go before the release: one click, one step.
TEST_P(PictureScrollBarsTest, AQuickArrowClickOverAStripSlowerThanTheRepeatDelayScrollsOneStep)
{
    CFloatView* view = OpenZoomedIn();
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    const QPoint down(bar->width() / 2, bar->height() - 4);
    const double before = view->Mapping().OriginY();
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        queue->firstLookDelay = 700ms;
        std::thread letGo([&] {
            std::this_thread::sleep_for(50ms);
            WindowSystemMouse(bar, down, QEvent::MouseButtonRelease, Qt::NoButton);
        });
        const auto pressed = std::chrono::steady_clock::now();
        WindowSystemMouse(bar, down, QEvent::MouseButtonPress, Qt::LeftButton);
        ASSERT_EQ(queue->firstLookDelay.count(), 0) << "the strip did not look at the queue";
        ASSERT_GT(std::chrono::steady_clock::now() - pressed, 500ms) << "drawn before the repeat was due";
        Wait(1200);
        letGo.join();
        EXPECT_NEAR(std::fabs(view->Mapping().OriginY() - before), 10.0 * click, 1e-3);
    }
}

// Each arrow held down for a while over a picture that draws slowly: the
// auto-repeat's steps wait for the strip they uncovered to be drawn, and
// the window then shows what the same steps show when each one is drawn
// before the next comes.  (A fresh drawing can differ from a scrolled one
// by the odd pixel of a line clipped at another place, so the steps are
// the reference.)
TEST_P(PictureScrollBarsTest, AnArrowHeldDownLeavesThePictureItsStepsDrawnOneByOneShow)
{
    CFloatView* view = OpenZoomedIn();
    ASSERT_NE(view, nullptr);
    QScrollBar* vertical = view->verticalScrollBar();
    QScrollBar* horizontal = view->horizontalScrollBar();
    const QPoint down(vertical->width() / 2, vertical->height() - 4), up(vertical->width() / 2, 4);
    const QPoint right(horizontal->width() - 4, horizontal->height() / 2), left(4, horizontal->height() / 2);
    const struct {
        const char* name;
        QScrollBar* bar;
        QPoint arrow, back;
    } arrows[] = {
        {"down", vertical, down, up},
        {"up", vertical, up, down},
        {"right", horizontal, right, left},
        {"left", horizontal, left, right},
    };
    auto origin = [&] { return QPointF(view->Mapping().OriginX(), view->Mapping().OriginY()); };
    // Single clicks, each drawn at once.
    auto click = [&](QScrollBar* bar, QPoint arrow, int times) {
        for (int i = 0; i < times; ++i) {
            Send(bar, MouseAt(QEvent::MouseButtonPress, bar, arrow, Qt::LeftButton));
            Send(bar, MouseAt(QEvent::MouseButtonRelease, bar, arrow, Qt::NoButton));
            Wait(20);
        }
    };
    for (const auto& a : arrows) {
        SCOPED_TRACE(a.name);
        view->InvalidateAll();
        (void)view->BackingImage();
        const QPointF start = origin();
        queue->lookDelay = 60ms;
        Send(a.bar, MouseAt(QEvent::MouseButtonPress, a.bar, a.arrow, Qt::LeftButton));
        Wait(1200);
        Send(a.bar, MouseAt(QEvent::MouseButtonRelease, a.bar, a.arrow, Qt::NoButton));
        Wait(800);
        queue->lookDelay = 0ms;
        const QImage held = view->BackingImage().copy();
        const QPointF end = origin();
        // The hold repeated, by whole 10-pixel steps.
        const double moved = std::fabs(end.x() - start.x()) + std::fabs(end.y() - start.y());
        const int steps = static_cast<int>(std::lround(moved / 10.0));
        EXPECT_NEAR(moved, 10.0 * steps, 1e-3);
        ASSERT_GE(steps, 2);

        click(a.bar, a.back, steps);
        ASSERT_EQ(origin(), start);
        view->InvalidateAll();
        (void)view->BackingImage();
        click(a.bar, a.arrow, steps);
        ASSERT_EQ(origin(), end);
        EXPECT_EQ(DifferentPixels(held, view->BackingImage()), 0);
    }
}

// A double click on an arrow given while the picture draws: as given after
// the drawing, one step per click.
TEST_P(PictureScrollBarsTest, ADoubleClickOnAnArrowGivenWhileThePictureDrawsScrollsTwoSteps)
{
    CFloatView* view = OpenZoomedIn();
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    const QPoint down(bar->width() / 2, bar->height() - 4);
    const double before = view->Mapping().OriginY();
    userinput::UserInput input(*app->MainFrame());
    input.Click(bar, down).Click(bar, down, 120);
    userinput::GiveDuringADrawing(*queue, input);
    Wait(300);
    EXPECT_NEAR(std::fabs(view->Mapping().OriginY() - before), 20.0, 1e-3);
}

// Input given while a picture draws that starts a gesture (a band) and then
// acts outside it: the gesture ends with its release, and what comes next
// acts once it is over, as it would have had the user given it after the
// drawing.
class HeldGestureTest : public PictureScrollBarsTest {};

// Calls `fn` whenever a key press is offered to the shortcuts.
class BeforeShortcuts : public QObject {
public:
    explicit BeforeShortcuts(std::function<void(const QKeyEvent&)> fn) : m_fn(std::move(fn))
    {
        qApp->installEventFilter(this);
    }
    ~BeforeShortcuts() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride)
            m_fn(static_cast<const QKeyEvent&>(*event));
        return false;
    }

private:
    std::function<void(const QKeyEvent&)> m_fn;
};

// In zoom mode a click and then Ctrl+F4, in a second window of the
// document: the picture zooms in, and then its window closes (the close
// is not delivered inside the band's own loop, where it deleted the view
// under the band).
TEST_P(HeldGestureTest, AZoomClickAndCtrlF4ZoomThePictureAndThenCloseItsWindow)
{
    CFloatView* view = nullptr;
    if (std::string(GetParam()) == "model") {
        view = OpenModel("acwire");
    } else {
        FieldView* first = OpenExample("acwire");
        view = first ? NewWindowOf(*first) : nullptr;
    }
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(dialogtest::Activate(*app->MainFrame()));
    ASSERT_NE(app->MainFrame()->Action(ID_VIEW_ZOOM_IN), nullptr);
    app->MainFrame()->Action(ID_VIEW_ZOOM_IN)->trigger();
    dialogtest::Pump();
    QPointer<QWidget> alive = view;
    const float fitted = view->GetVisibleRect().Width();
    float atCtrlF4 = 0;
    const BeforeShortcuts watch([&](const QKeyEvent& key) {
        if (key.key() == Qt::Key_F4 && alive)
            atCtrlF4 = view->GetVisibleRect().Width();
    });
    const QPoint middle = view->viewport()->rect().center();
    userinput::UserInput input(*app->MainFrame());
    input.Click(view->viewport(), middle).Key(Qt::Key_F4, Qt::ControlModifier);
    userinput::GiveDuringADrawing(*queue, input);
    userinput::PumpUntil([&] { return !alive; });
    EXPECT_FALSE(alive) << "the window was not closed";
    EXPECT_GT(atCtrlF4, 0.0f);
    EXPECT_LT(atCtrlF4, fitted / 1.5f) << "not zoomed in before the window closed";
}

// A modal window that input held during a drawing opens is given Esc
// through the window system once it is up; should it take no input (a
// gesture under it holding the mouse and keyboard), it is closed after a
// while and `rescued` tells.
class DialogWatch {
public:
    explicit DialogWatch(QWidget& main) : m_esc(main)
    {
        QObject::connect(&m_watch, &QTimer::timeout, [this] { Look(); });
        m_watch.start(100);
    }

    bool seen = false;
    bool rescued = false;

private:
    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (!seen) {
            seen = true;
            m_esc.Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")).Give();
        } else if (++m_ticks > 40) {
            rescued = true;
            if (QWidget* grabber = QWidget::mouseGrabber())
                grabber->releaseMouse();
            if (QWidget* grabber = QWidget::keyboardGrabber())
                grabber->releaseKeyboard();
            modal->close();
        }
    }

    QTimer m_watch;
    userinput::UserInput m_esc;
    int m_ticks = 0;
};

// A click and a double click in the model window while it draws: the
// click's band takes its release and ends; the double click opens the
// selection's properties, which take Esc.
TEST_F(PictureWhileDrawingTest, AClickAndADoubleClickInTheModelWindowOpenADialogThatTakesInput)
{
    CModelView* view = OpenModel("acwire");
    ASSERT_NE(view, nullptr);
    const QPoint middle = view->viewport()->rect().center();
    userinput::UserInput input(*app->MainFrame());
    input.Click(view->viewport(), middle).Click(view->viewport(), middle).Click(view->viewport(), middle, 120);
    DialogWatch dialog(*app->MainFrame());
    userinput::GiveDuringADrawing(*queue, input);
    userinput::PumpUntil([&] { return dialog.seen && !QApplication::activeModalWidget(); });
    EXPECT_TRUE(dialog.seen);
    EXPECT_FALSE(dialog.rescued) << "the dialog took no input";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// Whether a modal window was shown meanwhile.
class ModalShown : public QObject {
public:
    ModalShown() { qApp->installEventFilter(this); }
    ~ModalShown() override { qApp->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && w->isModal())
                seen = true;
        return false;
    }
};

// A double click in the model window given while the program is busy (all
// of it in one batch): the first click's band takes its release and ends,
// and the double click opens the selection's properties, which take Esc,
// given afterwards or in the same batch.
TEST_F(PictureWhileDrawingTest, ADoubleClickInOneBatchInTheModelWindowOpensADialogThatTakesInput)
{
    CModelView* view = OpenModel("acwire");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(dialogtest::Activate(*app->MainFrame()));
    const QPoint middle = view->viewport()->rect().center();
    for (const bool escInTheBatch : {false, true}) {
        SCOPED_TRACE(escInTheBatch ? "Esc in the batch" : "Esc afterwards");
        const ModalShown shown;
        userinput::UserInput input(*app->MainFrame());
        input.Click(view->viewport(), middle).Click(view->viewport(), middle, 60);
        if (escInTheBatch)
            input.Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        DialogWatch dialog(*app->MainFrame());
        userinput::GiveInOneBatch(input);
        userinput::PumpUntil([&] { return (dialog.seen || shown.seen) && !QApplication::activeModalWidget(); });
        EXPECT_TRUE(shown.seen);
        EXPECT_FALSE(dialog.rescued) << "the dialog took no input";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    }
}

// A drag in the Zoom In mode and then Ctrl+F4, in the model window, the
// field picture and the X-Y plot, given one event at a time and all in one
// batch: the band zooms in, and then the window closes (in one batch the
// close was delivered inside the band's own loop, which went on with the
// view deleted under it).
class BatchGestureTest : public PictureWhileDrawingTest,
                         public testing::WithParamInterface<std::tuple<const char*, bool>> {};

TEST_P(BatchGestureTest, ADragInTheZoomModeAndCtrlF4ZoomInAndThenCloseTheWindow)
{
    const std::string kind = std::get<0>(GetParam());
    const bool batch = std::get<1>(GetParam());
    QWidget* area = nullptr;  // where the mouse goes
    std::function<bool()> zoomed;
    if (kind == "plot") {
        FieldView* field = OpenExample("acwire");
        ASSERT_NE(field, nullptr);
        field->m_Contour.AddPart()->AddLineOrArc(0.0f, 0.0f, CHitResult{}, 0.01f, 0.0f, CHitResult{}, 0);
        field->m_Contour.Recalculate();
        field->SendCommand(ID_POST_XY_PLOT);
        dialogtest::Pump();
        XYPlotView* plot = field->FindXYPlot();
        ASSERT_NE(plot, nullptr);
        area = plot;
        zoomed = [plot] { return plot->ZoomHistoryCount() > 0; };
    } else {
        CFloatView* view = kind == "model" ? static_cast<CFloatView*>(OpenModel("acwire"))
                                           : static_cast<CFloatView*>(OpenExample("acwire"));
        ASSERT_NE(view, nullptr);
        area = view->viewport();
        const float fitted = view->GetVisibleRect().Width();
        zoomed = [view, fitted] { return view->GetVisibleRect().Width() < fitted / 1.5f; };
    }
    ASSERT_TRUE(dialogtest::Activate(*app->MainFrame()));
    app->MainFrame()->Action(ID_VIEW_ZOOM_IN)->trigger();
    dialogtest::Pump();
    QPointer<QWidget> alive = area;
    bool zoomedAtCtrlF4 = false;
    const BeforeShortcuts watch([&](const QKeyEvent& key) {
        if (key.key() == Qt::Key_F4 && alive)
            zoomedAtCtrlF4 = zoomed();
    });
    const QPoint middle = area->rect().center();
    userinput::UserInput input(*app->MainFrame());
    input.Drag(area, middle - QPoint(60, 40), QPoint(40, 30), 3).Key(Qt::Key_F4, Qt::ControlModifier);
    userinput::Give(input, batch);
    userinput::PumpUntil([&] { return !alive; });
    EXPECT_FALSE(alive) << "the window was not closed";
    EXPECT_TRUE(zoomedAtCtrlF4) << "not zoomed in before the window closed";
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// A command that the input before its key or click enables acts, given one
// event at a time or all in one batch: there is no idle moment between two
// events of a batch, and the key or click meets the command as the input
// before it left it, not as the last idle update saw it.
class BatchCommandTest : public PictureWhileDrawingTest, public testing::WithParamInterface<bool> {};

TEST_P(BatchCommandTest, SelectAllAndDeleteDeleteTheWholeModel)
{
    CModelView* view = OpenModel("acwire");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(dialogtest::Activate(*app->MainFrame()));
    CModelDoc* doc = view->GetDocument();
    CSelectionStats stats;
    doc->GetSelectionStats(stats);
    ASSERT_GT(stats.vertices[0].vertices, 0);
    ASSERT_EQ(stats.vertices[1].vertices, 0);
    // Nothing selected: the idle update has Delete disabled.
    app->MainFrame()->UpdateActions();
    ASSERT_FALSE(app->MainFrame()->Action(ID_EDIT_CLEAR)->isEnabled());
    userinput::UserInput input(*app->MainFrame());
    input.Key(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01")).Key(Qt::Key_Delete);
    userinput::Give(input, GetParam());
    doc->GetSelectionStats(stats);
    EXPECT_EQ(stats.vertices[0].vertices, 0);
    EXPECT_EQ(stats.edges[0].edges, 0);
    EXPECT_TRUE(doc->IsModified());
}

TEST_P(BatchCommandTest, ALineDrawnAndTheXYPlotButtonOpenThePlot)
{
    FieldView* field = OpenExample("acwire");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(dialogtest::Activate(*app->MainFrame()));
    field->SendCommand(ID_POST_CONTOUR_PICK);
    dialogtest::Pump();
    QAction* plot = app->MainFrame()->Action(ID_POST_XY_PLOT);
    ASSERT_NE(plot, nullptr);
    QWidget* button = app->MainFrame()->PostToolBar()->widgetForAction(plot);
    ASSERT_NE(button, nullptr);
    // No contour yet: the idle update has the button disabled.
    app->MainFrame()->UpdateActions();
    ASSERT_FALSE(button->isEnabled());
    const QPoint middle = field->viewport()->rect().center();
    userinput::UserInput input(*app->MainFrame());
    input.Drag(field->viewport(), middle - QPoint(60, 40), QPoint(40, 30), 3).Click(button, button->rect().center());
    userinput::Give(input, GetParam());
    EXPECT_NE(field->FindXYPlot(), nullptr) << "the click on the X-Y plot button was lost";
}

INSTANTIATE_TEST_SUITE_P(OneAtATimeAndInOneBatch, BatchCommandTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("InOneBatch") : std::string("OneAtATime");
                         });

INSTANTIATE_TEST_SUITE_P(EveryBandView, BatchGestureTest,
                         testing::Combine(testing::Values("model", "field", "plot"), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<const char*, bool>>& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_InOneBatch" : "_OneAtATime");
                         });

INSTANTIATE_TEST_SUITE_P(ModelAndField, PictureScrollBarsTest, testing::Values("model", "field"));
INSTANTIATE_TEST_SUITE_P(ModelAndField, HeldGestureTest, testing::Values("model", "field"));

}  // namespace
