/*
 * Runs one drag gesture from start to end inside a nested event loop, so the caller simply waits
 * for Track to return. Track sets both corners to the start point and builds a RubberBandLoop,
 * whose application-wide event filter turns mouse, key and timer events into changes of the band's
 * m_rectTracked. Each change has to erase the shape at its old place and draw it at the new one,
 * because the feedback inverts pixels and drawing twice restores them. Finish in the loop stores
 * the result and ends the wait; Finish in the band then reduces a tiny rectangle to a click.
 */
#include "foundation/ui/RubberBand.h"

#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include "foundation/NumericHelpers.h"
#include "foundation/ui/FloatView.h"

// Combines up to two directions: a point in the top left corner answers ZoneTop | ZoneLeft = 9.
// Points outside the viewport count too, which matters because a captured mouse goes on reporting
// them.
unsigned AutoScrollZone(const CFloatView* view, int x, int y)
{
    // Tracking in another widget passes null here, and zone 0 keeps the scroll timer from
    // starting.
    if (!view)
        return 0;
    const int bar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const int cx = view->viewport()->width(), cy = view->viewport()->height();
    unsigned zone = 0;
    if (view->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        // With a 17-pixel scroll bar the zone is 34 deep: in a viewport 400 high, y <= 34 is the
        // top zone and y >= 366 the bottom one. In a very low viewport both bits can be set at
        // once.
        const int depth = 2 * bar;
        if (y <= depth)
            zone |= ZoneTop;
        if (y >= cy - depth)
            zone |= ZoneBottom;
    }
    if (view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        const int width = 2 * bar;
        if (x <= width)
            zone |= ZoneLeft;
        if (x >= cx - width)
            zone |= ZoneRight;
    }
    return zone;
}

CRubberBand::CRubberBand(const CViewGrid* grid, bool snap) : m_pGrid(grid), m_bSnap(snap) {}

CRubberBand::~CRubberBand() = default;

void CRubberBand::DrawShape(fw::DrawSurface& dc, const fw::Rect& previous, bool erasePrevious, bool drawCurrent)
{
    const fw::Size one{1, 1};
    fw::DrawDragRect(dc, m_rectTracked.Normalized(), drawCurrent ? one : fw::Size{0, 0},
                     erasePrevious ? &previous : nullptr, one);
}

// ---------------------------------------------------------------------------
// The gesture's own event loop

class RubberBandLoop : public QObject {
public:
    // A float view: its viewport takes the mouse, its drawing surface the
    // feedback; the view scrolls and the keyboard moves the point.
    RubberBandLoop(CRubberBand& band, CFloatView& view, bool keyboardOnly)
        : m_band(band), m_floatView(&view), m_viewport(*view.viewport()), m_surface(&view.GetDrawDC()),
          m_keyboardOnly(keyboardOnly)
    {
        ConnectTimer();
    }
    // Any other widget that draws through `surface` (which shows what is
    // drawn into it): mouse gestures only, Esc cancels.
    RubberBandLoop(CRubberBand& band, QWidget& widget, fw::DrawSurface& surface)
        : m_band(band), m_floatView(nullptr), m_viewport(widget), m_surface(&surface), m_keyboardOnly(false)
    {
        ConnectTimer();
    }

    // Only prepares the timer. It is started when the pointer enters an edge zone, from Run or
    // OnMouse.
    void ConnectTimer()
    {
        m_timer.setInterval(CRubberBand::kTimerPeriodMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTimer(); });
    }

    // Captures mouse and keyboard, filters the events of the whole application and returns only
    // when m_done is set. The pointer may already start in an edge zone, so the zone is worked out
    // here and not just on the first move.
    int Run(int x, int y)
    {
        m_viewport.grabMouse();
        m_viewport.grabKeyboard();
        qApp->installEventFilter(this);
        if (m_floatView)
            m_floatView->UpdateNow();
        // The pending paint was carried out just before, because a repaint after this first draw
        // would wipe the inverted frame, and the next erase would then leave a frame behind.
        m_band.DrawShape(Surface(), m_band.m_rectTracked, false, true);
        m_zone = AutoScrollZone(m_floatView, x, y);
        if (!m_keyboardOnly && m_zone != 0)
            m_timer.start();
        // Bounded by the user: each turn waits for one event.
        while (!m_done) {
            // Checked before each wait: if the mouse grab has gone elsewhere, the release that
            // should end the gesture may never arrive. The gesture then counts as cancelled.
            if (QWidget::mouseGrabber() != &m_viewport)
                Finish(0, false);
            else
                m_loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
        m_timer.stop();
        qApp->removeEventFilter(this);
        // Each grab is given back only while this widget still holds it, so a grab taken by
        // another widget in the meantime is left alone.
        if (QWidget::mouseGrabber() == &m_viewport)
            m_viewport.releaseMouse();
        if (QWidget::keyboardGrabber() == &m_viewport)
            m_viewport.releaseKeyboard();
        return m_result;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events that arrive between the end of the gesture and the removal of the filter go their
        // normal way and cannot change the result.
        if (m_done)
            return false;
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (watched != &m_viewport)
                return false;
            if (m_keyboardOnly)
                return true;  // the mouse takes no part
            OnMouse(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::ShortcutOverride:
            // Keys belong to the gesture: none acts as a command (Ctrl+F4
            // would close the window under it).
            event->accept();
            return true;
        case QEvent::KeyPress:
            OnKeyDown(static_cast<QKeyEvent*>(event));
            return true;
        case QEvent::KeyRelease:
            // Keyboard gestures are made with Shift held: releasing it ends
            // them (the event's modifiers are those after the release).
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift &&
                !(static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier))
                Finish(1, true);
            return true;
        default:
            return false;
        }
    }

private:
    // Limits the moving corner only; the anchor stays where the gesture began. With a limit from 0
    // to 100 a corner at x = 130 becomes 100, and 100 itself is allowed. An empty limit means no
    // limit, and it also must not reach std::clamp with reversed bounds.
    fw::Rect Clamped(fw::Rect r) const
    {
        const fw::Rect& lim = m_band.m_rectLimit;
        if (!lim.IsEmpty()) {
            r.right = std::clamp(r.right, lim.left, lim.right);
            r.bottom = std::clamp(r.bottom, lim.top, lim.bottom);
        }
        return r;
    }

    // Asks the float view for its surface at each use instead of keeping the one from the
    // constructor; m_surface serves the other widgets.
    fw::DrawSurface& Surface() { return m_floatView ? m_floatView->GetDrawDC() : *m_surface; }

    // Works by inverting the same pixels again, so m_rectTracked must still be the rectangle drawn
    // last. Call it before the rectangle or the view's origin changes.
    void Erase()
    {
        m_band.DrawShape(Surface(), m_band.m_rectTracked, true, false);
    }

    void Finish(int result, bool erase)
    {
        // Erasing comes before the reset below, since Erase needs the rectangle that is on the
        // screen.
        if (erase)
            Erase();
        // A cancelled gesture leaves an empty rectangle, so a caller finds no half-made one.
        if (result == 0)
            m_band.m_rectTracked = fw::Rect{};
        m_result = result;
        m_done = true;
    }

    void OnMouse(QMouseEvent* e)
    {
        // Client coordinates as signed 16-bit values, as pointer messages carry them.
        const int x = static_cast<std::int16_t>(e->position().toPoint().x());
        const int y = static_cast<std::int16_t>(e->position().toPoint().y());
        // Copied before SetCorner overwrites it: DrawShape needs the old rectangle to remove the
        // old frame.
        const fw::Rect previous = m_band.m_rectTracked;
        switch (e->type()) {
        case QEvent::MouseMove:
            SetCorner(x, y);
            m_band.DrawShape(Surface(), previous, true, true);
            m_zone = AutoScrollZone(m_floatView, x, y);
            // A running timer is not started again. A restart at every move would put off the tick
            // for as long as the pointer keeps moving within the zone.
            if (m_zone != 0 && !m_timer.isActive())
                m_timer.start();
            else if (m_zone == 0)
                m_timer.stop();
            break;
        case QEvent::MouseButtonRelease:
            // Either main button may end the gesture, as Track is not told which one began it. The
            // release of any other button is ignored.
            if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton)
                break;
            SetCorner(x, y);
            m_band.DrawShape(Surface(), previous, true, false);  // only erases
            Finish(1, false);
            break;
        // A double click arrives here as well and cancels like a single press.
        default:  // another press: cancel
            Finish(0, true);
            break;
        }
    }

    void SetCorner(int x, int y)
    {
        fw::Rect next = m_band.m_rectTracked;
        next.right = x;
        next.bottom = y;
        m_band.m_rectTracked = Clamped(next);
    }

    // Scrolls by a line and moves the anchor along with the picture. The moving corner keeps its
    // client position, because the pointer rests there while the world passes beneath it.
    void OnTimer()
    {
        if (m_done)
            return;
        // A tick without a zone, in a keyboard gesture or without a float view has nothing to
        // scroll, so the timer stops itself.
        if (m_zone == 0 || m_keyboardOnly || !m_floatView) {
            m_timer.stop();
            return;
        }
        CFloatView& view = *m_floatView;
        // One line per tick towards the zone's edge.
        const int v = (m_zone & ZoneTop) ? CFloatMapping::ScLineUp
                      : (m_zone & ZoneBottom) ? CFloatMapping::ScLineDown
                                              : CFloatMapping::ScNone;
        // If both opposite bits are set in a small viewport, right wins here over left, and top
        // wins over bottom above.
        const int h = (m_zone & ZoneRight) ? CFloatMapping::ScLineDown
                      : (m_zone & ZoneLeft) ? CFloatMapping::ScLineUp
                                            : CFloatMapping::ScNone;
        // The origin is read before and after the scroll, so the anchor follows the distance
        // really moved, which may be zero at the end of the range.
        const float oldX = view.Mapping().OriginX(), oldY = view.Mapping().OriginY();
        Erase();
        view.OnScroll(h, v, 0);
        // The anchor stays on its world point; client y points down.
        m_band.m_rectTracked.left += static_cast<int>(std::floor(view.Mapping().OriginX() - double(oldX) + 0.5));
        // The floor of the difference plus 0.5 rounds to the nearest pixel, for negative
        // differences too: an origin going from 10 to 14 gives floor(4.5) = 4, and one going from
        // 14 to 10 gives floor(-3.5) = -4.
        m_band.m_rectTracked.top -= static_cast<int>(std::floor(view.Mapping().OriginY() - double(oldY) + 0.5));
        // The exposed part is painted before the frame is drawn, or the later paint would cover
        // it.
        view.UpdateNow();
        m_band.DrawShape(view.GetDrawDC(), m_band.m_rectTracked, false, true);
    }

    void OnKeyDown(QKeyEvent* e)
    {
        // Tested before the grid, so that Esc cancels in trackers without a grid and in other
        // widgets as well.
        if (e->key() == Qt::Key_Escape) {
            Finish(0, true);
            return;
        }
        if (!m_band.m_pGrid || !m_floatView)
            return;
        // Digits move the point only from the numeric keypad; the same digits in the top row give
        // no step.
        const bool keypad = e->modifiers() & Qt::KeypadModifier;
        int dx = 0, dy = 0;  // y up
        switch (e->key()) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Up: dy = 1; break;
        case Qt::Key_Down: dy = -1; break;
        case Qt::Key_4: dx = keypad ? -1 : 0; break;
        case Qt::Key_6: dx = keypad ? 1 : 0; break;
        case Qt::Key_8: dy = keypad ? 1 : 0; break;
        case Qt::Key_2: dy = keypad ? -1 : 0; break;
        default: break;
        }
        if (dx == 0 && dy == 0)
            return;
        KeyboardMove(dx, dy, e->modifiers() & Qt::ControlModifier);
    }

    // Finds the new place in logical coordinates (y up), turns it into client pixels, applies the
    // limit and scrolls the view if the corner left the visible area. dx and dy are -1, 0 or 1,
    // and OnKeyDown sets just one of them per key.
    void KeyboardMove(int dx, int dy, bool ctrl)
    {
        CFloatView& view = *m_floatView;
        const CViewGrid& grid = *m_band.m_pGrid;
        const fw::Point p = view.LogicalFromClient(m_band.m_rectTracked.right, m_band.m_rectTracked.bottom);
        const CPointF w = view.ClientToWorld(p.x, p.y);
        const CPointF snapped = grid.Snap(w.x, w.y);
        const CPointI sPixel = view.WorldToClient(snapped);
        // True when the nearest grid node lies ahead in the key's direction. For a point at pixel
        // 103 with its node at 110, Right finds it ahead and Left does not.
        const bool beyond = (dx > 0 && sPixel.x > p.x) || (dx < 0 && sPixel.x < p.x) || (dy > 0 && sPixel.y > p.y) ||
                            (dy < 0 && sPixel.y < p.y);
        fw::Point target;
        // Ctrl is tested first, so single pixels can be reached even when snapping is on.
        if (ctrl) {
            target = fw::Point{p.x + dx, p.y + dy};  // one pixel
        } else if (m_band.m_bSnap) {
            // From grid node to grid node.
            const CPointI t = view.WorldToClient(CPointF(static_cast<float>(snapped.x + dx * grid.stepX),
                                                           static_cast<float>(snapped.y + dy * grid.stepY)));
            target = fw::Point{t.x, t.y};
        } else if (beyond) {
            target = fw::Point{sPixel.x, sPixel.y};  // the first move lands on the grid
        } else {
            // One step on the key's axis; the other coordinate stays.
            target = p;
            if (dx != 0) {
                // Rounding works on the distance from the grid's origin, so a grid that does not
                // start at zero keeps its own nodes.
                const double x = grid.originX + RoundToStep(w.x - grid.originX + dx * grid.stepX, grid.stepX);
                target.x = view.WorldToClient(CPointF(static_cast<float>(x), w.y)).x;
            } else {
                const double y = grid.originY + RoundToStep(w.y - grid.originY + dy * grid.stepY, grid.stepY);
                target.y = view.WorldToClient(CPointF(w.x, static_cast<float>(y))).y;
            }
        }
        // Must come before the scroll and before m_rectTracked changes, while the old frame is
        // still where it was drawn.
        Erase();
        QPoint client = view.ClientFromLogical(target);
        fw::Rect moved = m_band.m_rectTracked;
        moved.right = client.x();
        moved.bottom = client.y();
        moved = Clamped(moved);
        // Outside the visible area the view scrolls by the move on the key's axis.
        const int cx = view.viewport()->width(), cy = view.viewport()->height();
        // Visible pixels run from 0 to cx - 1 and from 0 to cy - 1, so a corner exactly at cx is
        // already outside.
        if (moved.right < 0 || moved.right >= cx || moved.bottom < 0 || moved.bottom >= cy) {
            // Only the key's axis scrolls: with p.x = 390 and target.x = 410, Right asks for 20
            // across and 0 up or down.
            const int shiftX = dx != 0 ? target.x - p.x : 0;
            const int shiftY = dy != 0 ? target.y - p.y : 0;
            const float oldX = view.Mapping().OriginX(), oldY = view.Mapping().OriginY();
            // If the view did not scroll, the rectangle stays as computed. If it did, both corners
            // shift by the same whole pixels, so each keeps its place in the world.
            if (view.OnScrollBy(shiftX, shiftY)) {
                view.UpdateNow();
                const int px = static_cast<int>(std::floor(view.Mapping().OriginX() - double(oldX) + 0.5));
                const int py = -static_cast<int>(std::floor(view.Mapping().OriginY() - double(oldY) + 0.5));
                moved.left += px;
                moved.top += py;
                moved.right += px;
                moved.bottom += py;
            }
        }
        m_band.m_rectTracked = moved;
        // Draws without erasing, since the old frame was removed before the scroll.
        m_band.DrawShape(view.GetDrawDC(), moved, false, true);
        // The pointer goes where the point is.
        QCursor::setPos(m_viewport.mapToGlobal(QPoint(moved.right, moved.bottom)));
    }

    CRubberBand& m_band;
    CFloatView* m_floatView;  // null when tracking in another widget
    QWidget& m_viewport;
    fw::DrawSurface* m_surface;
    bool m_keyboardOnly;
    QEventLoop m_loop;
    QTimer m_timer;
    bool m_done = false;
    int m_result = 0;
    // Kept between events because the timer has no pointer position of its own to test.
    unsigned m_zone = 0;  // the auto-scroll zone of the last pointer position
};

// The rectangle is set before the refusal below, so a call that could not start leaves the start
// point, while a cancelled gesture leaves an empty rectangle. The result is 0 in both cases.
int CRubberBand::Track(CFloatView* view, int x, int y, bool keyboardOnly)
{
    m_rectTracked = fw::Rect{x, y, x, y};
    // A mouse already grabbed by a widget of this application, for instance by a gesture still
    // running, refuses the new one.
    if (!view || QWidget::mouseGrabber() != nullptr)
        return 0;
    RubberBandLoop loop(*this, *view, keyboardOnly);
    return Finish(loop.Run(x, y));
}

int CRubberBand::Track(QWidget* widget, fw::DrawSurface& surface, int x, int y)
{
    m_rectTracked = fw::Rect{x, y, x, y};
    if (!widget || QWidget::mouseGrabber() != nullptr)
        return 0;
    RubberBandLoop loop(*this, *widget, surface);
    return Finish(loop.Run(x, y));
}

int CRubberBand::Finish(int result)
{
    // A press and release within two pixels is a click: one point.
    const fw::Rect n = m_rectTracked.Normalized();
    // Only a gesture that ended normally is reduced. An anchor (100, 50) with a corner at (102,
    // 51) is 2 wide and 1 high and becomes the point (101, 50), by integer division.
    if (result && n.Width() <= 2 && n.Height() <= 2) {
        const int cx = (m_rectTracked.left + m_rectTracked.right) / 2;
        const int cy = (m_rectTracked.top + m_rectTracked.bottom) / 2;
        m_rectTracked = fw::Rect{cx, cy, cx, cy};
    }
    return result;
}
