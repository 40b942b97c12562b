// Message boxes, status text, Esc polling, wait cursor and file dialogs on Qt.
#include "platform/qt/QtUi.h"

#include <QAbstractEventDispatcher>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/StringTable.h"
#include "resources/ids/StringsPlatform.h"
#include "platform/qt/PainterSurface.h"

// Qt's entry to its shortcut map for a key given other than by the window
// system (the way its own test library types): the focus widget is asked
// first whether it keeps the key, then the map, with the windows as they are.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace fw {

namespace {

using WindowSystemEvent = QWindowSystemInterfacePrivate::WindowSystemEvent;

// Where a pointer event came: in its window, in the window's scene (where
// the window finds the widget that takes it), and on the screen.
struct PointerPlace {
    QPointF position;
    QPointF scene;
    QPointF global;
};

// An event waiting to be delivered to its target, which may go meanwhile;
// or input as the window system gave it, not yet handed to the windows.
struct Held {
    QPointer<QObject> target;
    std::unique_ptr<QEvent> event;
    // A pointer event's place when it came (see Remade).
    std::optional<PointerPlace> place;
    std::unique_ptr<WindowSystemEvent> raw;
};

// A copy of what the user did, as the window system's queue holds it: a
// key, a click or move, a wheel turn, a context-menu key or a request to
// close a window.  Null for everything else (exposes, focus, enter and
// leave, screens), which goes on at once.
std::unique_ptr<WindowSystemEvent> CopyOfInput(const WindowSystemEvent& e)
{
    using P = QWindowSystemInterfacePrivate;
    switch (e.type) {
    case P::Mouse: return std::make_unique<P::MouseEvent>(static_cast<const P::MouseEvent&>(e));
    case P::Wheel: return std::make_unique<P::WheelEvent>(static_cast<const P::WheelEvent&>(e));
    case P::Key: return std::make_unique<P::KeyEvent>(static_cast<const P::KeyEvent&>(e));
    case P::Close: return std::make_unique<P::CloseEvent>(static_cast<const P::CloseEvent&>(e));
    case P::ContextMenu: return std::make_unique<P::ContextMenuEvent>(static_cast<const P::ContextMenuEvent&>(e));
    default: return nullptr;
    }
}

// A copy of a window's new size or state as the window manager reports it
// (its maximise button, a drag of its border); null for everything else.
std::unique_ptr<WindowSystemEvent> CopyOfResize(const WindowSystemEvent& e)
{
    using P = QWindowSystemInterfacePrivate;
    switch (e.type) {
    case P::GeometryChange:
        return std::make_unique<P::GeometryChangeEvent>(static_cast<const P::GeometryChangeEvent&>(e));
    case P::WindowStateChanged:
        return std::make_unique<P::WindowStateChangedEvent>(static_cast<const P::WindowStateChangedEvent&>(e));
    default: return nullptr;
    }
}

// A press that made a double click: the window passes on the double click
// that follows it and keeps the press from its widgets, so that each click
// acts once.  The mark goes with the press when it is made anew.
class RemadeMouseEvent : public QMouseEvent {
public:
    RemadeMouseEvent(const QMouseEvent& m, const PointerPlace& place)
        : QMouseEvent(m.type(), place.position, place.scene, place.global, m.button(), m.buttons(), m.modifiers(),
                      m.pointingDevice())
    {
        m_doubleClick = m.flags().testFlag(Qt::MouseEventCreatedDoubleClick);
        setTimestamp(m.timestamp());
    }
};

// A pointer event shares its point with the device, which writes the
// scene and screen positions of every new event into it: a copy held while
// more input comes takes on the place of later input (a click on a menu's
// title went, once the menu was open, where the click on its item came; a
// press held while a picture drew went, in its window, where the move after
// it came, and the band it began started there).  The held copy is made
// anew, with the place it came with, when it is delivered.
std::unique_ptr<QEvent> Remade(const QEvent& event, const PointerPlace& place)
{
    if (event.type() == QEvent::Wheel) {
        const auto& w = static_cast<const QWheelEvent&>(event);
        auto e = std::make_unique<QWheelEvent>(place.position, place.global, w.pixelDelta(), w.angleDelta(),
                                               w.buttons(), w.modifiers(), w.phase(), w.inverted(),
                                               Qt::MouseEventNotSynthesized, w.pointingDevice());
        e->setTimestamp(w.timestamp());
        return e;
    }
    return std::make_unique<RemadeMouseEvent>(static_cast<const QMouseEvent&>(event), place);
}

std::optional<PointerPlace> PlaceOf(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: {
        const auto& e = static_cast<const QSinglePointEvent&>(event);
        return PointerPlace{e.position(), e.scenePosition(), e.globalPosition()};
    }
    default:
        return std::nullopt;
    }
}

// Esc polls running now (interface thread); a poll can run inside another.
int g_pollDepth = 0;
// ... of which polls of a drawing.
int g_drawingPolls = 0;

// What the user does, as its first receiver gets it: keys, shortcuts,
// clicks, mouse moves, wheel turns, and the request to close a window.
bool IsInput(const QObject* watched, const QEvent& event)
{
    switch (event.type()) {
    case QEvent::Close:
        return watched->isWindowType();
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// The window system asks a window whether its focus widget keeps a key
// for itself before the key may act as a shortcut.  While input is held,
// the window keeps every key: the key press itself is held, and whether it
// is a shortcut is asked again when its turn comes, with the windows as they
// are then (a shortcut typed after a click that opens a dialog goes to the
// dialog, not to a command of the window behind it).
bool IsKeyForShortcuts(const QObject* watched, const QEvent& event)
{
    return event.type() == QEvent::ShortcutOverride && event.spontaneous() && watched->isWindowType();
}

// Input that the program takes later, in its order: what arrived while Esc
// was polled (held until no poll runs), and what the window system hands
// over in one batch (behind any long work every key and click given
// meanwhile arrives at once).  One queue serves both: a drawing polls many
// times, and what an earlier poll held must not be held again behind what a
// later one takes; input that came in a batch keeps its place before input
// that comes later.  While the queue is not empty, input that the window
// system delivers outside a poll waits behind it as well; else a release
// coming straight from the window system would overtake its press, still
// waiting here, and a title bar would see the release first.
//
// The input goes on as a user gives it, one event a pass.  A loop that a
// handler runs (a rubber band's, a tracker's, a menu's, a dialog's) looks
// at its end between two events: it takes input up to the event that ends
// it and nothing after, and its grab has ended before the next event goes
// on, where it would have gone had it come after the gesture.  A window is
// not closed under a handler of its own still running its gesture.  What an
// event leaves for later runs before the next: a window that is closing has
// gone when the input after its close comes.  A key reaches the window
// that had the keyboard when it was typed, or the dialog that now blocks
// that window, or, should the window have gone, the one that the window
// system gives the keyboard next.
//
// A scroll bar's auto-repeat (a timer) is the held button's input: its
// ticks wait with the input, in their place, and ticks of one timer that
// pile up while a drawing runs count once.
class HeldInput : public QObject {
public:
    static HeldInput& Get()
    {
        static QPointer<HeldInput> held;
        if (!held)
            held = new HeldInput(QCoreApplication::instance());
        return *held;
    }

    ~HeldInput() override { QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(&m_gate); }

    // Takes a copy of `event` for `target`, behind what is held already.
    void Hold(QObject* target, const QEvent& event)
    {
        std::unique_ptr<QEvent> copy;
        if (event.type() == QEvent::Timer) {
            const int id = static_cast<const QTimerEvent&>(event).timerId();
            for (const Held& held : m_queue)
                if (held.target == target && held.event && held.event->type() == QEvent::Timer &&
                    static_cast<const QTimerEvent&>(*held.event).timerId() == id)
                    return;  // one tick of a timer waits at a time
            copy = std::make_unique<QTimerEvent>(id);
        } else {
            copy.reset(event.clone());
        }
        Append({target, std::move(copy), PlaceOf(event), nullptr});
    }

    bool Empty() const { return m_queue.empty(); }

    // A poll ended: what it held is delivered once the event loop runs
    // outside every poll.
    void PollEnded()
    {
        if (!m_queue.empty())
            PostDrain();
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != DrainEvent())
            return QObject::event(event);
        Drain();
        return true;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Inside a poll the poll's own rules hold.  What is being delivered
        // from the queue goes on its way, and so does what its delivery sends
        // on at once (a window hands a click to the widget under it, a key
        // to its focus widget): held again, behind the rest, it would find
        // its way later, past a popup or dialog that the rest opened, and
        // behind a tick that was due after it.  An event loop that the
        // delivery runs (a dialog's, a gesture's) takes new input from the
        // window system: that waits behind the queue.
        if (g_pollDepth > 0 || m_queue.empty() || event == m_delivering ||
            (m_delivering && m_passes == m_deliveringPass))
            return false;
        if (IsKeyForShortcuts(watched, *event)) {
            event->accept();  // no shortcut now: the key is held
            return true;
        }
        const bool later = event->type() == QEvent::Timer || event->type() == QEvent::Shortcut ||
                           (event->spontaneous() && IsInput(watched, *event));
        if (!later)
            return false;
        Hold(watched, *event);
        return true;
    }

private:
    // Sees each event of the window system's queue before the windows do.
    class Gate : public QWindowSystemEventHandler {
    public:
        explicit Gate(HeldInput& held) : m_held(held) {}
        bool sendEvent(WindowSystemEvent* event) override { return m_held.FromWindowSystem(event); }
        // Hands the event to the windows.
        bool Pass(WindowSystemEvent* event) { return QWindowSystemEventHandler::sendEvent(event); }

    private:
        HeldInput& m_held;
    };

    explicit HeldInput(QObject* parent) : QObject(parent), m_gate(*this)
    {
        // Each pass of the event loop starts with one of these.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { ++m_passes; });
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ++m_passes; });
        }
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&m_gate);
    }

    static QEvent::Type DrainEvent()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    void Append(Held held)
    {
        m_queue.push_back(std::move(held));
        if (!m_filtering) {
            QCoreApplication::instance()->installEventFilter(this);
            m_filtering = true;
        }
    }

    void PostDrain()
    {
        if (m_drainPosted)
            return;
        m_drainPosted = true;
        QCoreApplication::postEvent(this, new QEvent(DrainEvent()));
    }

    // An event of the window system's queue.  Input waits here, behind
    // what waits already, and goes on from Drain: the window system hands
    // over at once everything the user did while the program was busy, and
    // a loop that a handler runs must see each event before the next comes.
    // Inside a poll everything goes on, to the poll's own rules, but for a
    // window's new size while a picture draws: resized then, the windows
    // would lay out and paint inside the drawing's paint, and the view would
    // change its size and image under the picture being drawn into them.  A
    // resize waits for the drawing's end like input, and keeps its place
    // among the input that waits.
    bool FromWindowSystem(WindowSystemEvent* event)
    {
        if (event->type == QWindowSystemInterfacePrivate::ActivatedWindow)
            KeyboardGivenTo(static_cast<const QWindowSystemInterfacePrivate::ActivatedWindowEvent&>(*event).activated);
        std::unique_ptr<WindowSystemEvent> later;
        if (g_pollDepth == 0)
            later = CopyOfInput(*event);
        if (!later && (g_drawingPolls > 0 || (g_pollDepth == 0 && !m_queue.empty())))
            later = CopyOfResize(*event);
        if (!later)
            return Pass(event);
        Append({nullptr, nullptr, std::nullopt, std::move(later)});
        if (g_pollDepth == 0)
            PostDrain();  // else the poll posts it when it ends
        return true;
    }

    // A key goes where the window system would send it now (KeyWindowNow).
    bool Pass(WindowSystemEvent* event)
    {
        if (event->type == QWindowSystemInterfacePrivate::Key) {
            auto* key = static_cast<QWindowSystemInterfacePrivate::KeyEvent*>(event);
            key->window = KeyWindowNow(key->window);
            if (key->window && g_pollDepth == 0)
                KeyboardBackTo(key->window);
        }
        return m_gate.Pass(event);
    }

    // The window system gave `window` the keyboard; null: it took the
    // keyboard from the program.
    void KeyboardGivenTo(QWindow* window)
    {
        m_keyboardInProgram = window != nullptr;
        if (!window)
            return;
        std::erase_if(m_keyboardWindows, [window](const QPointer<QWindow>& w) { return !w || w == window; });
        m_keyboardWindows.emplace_back(window);
        if (m_keyboardWindows.size() > 8)
            m_keyboardWindows.erase(m_keyboardWindows.begin());
    }

    // One event a pass, in every loop, as the user gives it.  A loop that
    // a delivered event's handler runs (a rubber band's, a dialog's) looks
    // at its end between two events: a gesture's loop ends after its
    // release, before the input after it, which then goes where it would
    // have gone had it come after the gesture, and a window is not closed
    // under a handler of its own.  What a delivery leaves for later (a
    // window closed once control is back in the event loop, a deferred
    // delete) runs before the next event, as it would before the user's
    // next input: a click after Ctrl+F4 meets the windows that are left,
    // not an X-Y plot that its field picture's close is taking with it.
    void Drain()
    {
        m_drainPosted = false;
        if (g_pollDepth > 0)
            return;  // the poll posts the drain again when it ends
        if (!m_queue.empty()) {
            DeliverNext();
            if (!m_queue.empty()) {
                // Behind what the delivery posted.
                QCoreApplication::removePostedEvents(this, DrainEvent());
                m_drainPosted = false;
                PostDrain();
            }
        }
        if (m_queue.empty() && m_filtering) {
            QCoreApplication::instance()->removeEventFilter(this);
            m_filtering = false;
        }
    }

    void DeliverNext()
    {
        Held held = std::move(m_queue.front());
        m_queue.pop_front();
        // Should this event open a dialog, the rest is delivered from the
        // dialog's event loop, before what the user does in it.
        if (!m_queue.empty())
            PostDrain();
        if (m_delivering && ClosesUnderALoop(held)) {
            m_closesAfterHandlers.push_back(std::move(held));
            return;
        }
        Deliver(held);
        if (!m_delivering)
            DeliverClosesAfterHandlers();
    }

    // A request to close a window in which a handler's gesture runs (its
    // band or tracker holds the mouse or keyboard), or behind a popup menu
    // that a handler opened: the window would go under that handler.  The
    // window system cannot even deliver it while the gesture holds the
    // input; one that came in a batch acts when the handler has returned.
    static bool ClosesUnderALoop(const Held& held)
    {
        QWindow* window = nullptr;
        if (held.raw && held.raw->type == QWindowSystemInterfacePrivate::Close)
            window = static_cast<const QWindowSystemInterfacePrivate::CloseEvent&>(*held.raw).window;
        else if (held.event && held.event->type() == QEvent::Close)
            window = qobject_cast<QWindow*>(held.target.data());
        if (!window)
            return false;
        if (const QWidget* popup = QApplication::activePopupWidget())
            return popup->windowHandle() != window;
        for (const QWidget* grabber : {QWidget::mouseGrabber(), QWidget::keyboardGrabber()})
            if (grabber && grabber->window()->windowHandle() == window)
                return true;
        return false;
    }

    void DeliverClosesAfterHandlers()
    {
        while (!m_closesAfterHandlers.empty()) {
            const Held held = std::move(m_closesAfterHandlers.front());
            m_closesAfterHandlers.pop_front();
            Deliver(held);
        }
    }

    void Deliver(const Held& held)
    {
        if (held.raw) {
            // Marks the delivery: what the windows make of the event goes on.
            static const QEvent fromWindowSystem(QEvent::None);
            Delivering(fromWindowSystem, [&] { Pass(held.raw.get()); });
            return;
        }
        QObject* target = ReceiverNow(held);
        if (!target)
            return;
        if (IsKey(*held.event) && target->isWindowType())
            KeyboardBackTo(static_cast<QWindow*>(target));
        const std::unique_ptr<QEvent> remade = held.place ? Remade(*held.event, *held.place) : nullptr;
        QEvent* event = remade ? remade.get() : held.event.get();
        Delivering(*event, [&] {
            if (!TakenAsShortcut(target, *event))
                QCoreApplication::sendEvent(target, event);
        });
    }

    // Runs `send` with `event` as the one being delivered, since this pass.
    template <class Send>
    void Delivering(const QEvent& event, Send send)
    {
        const QEvent* outer = std::exchange(m_delivering, &event);
        const quint64 outerPass = std::exchange(m_deliveringPass, m_passes);
        send();
        m_delivering = outer;
        m_deliveringPass = outerPass;
    }

    // Whether a shortcut takes a held key press, as it would have taken it
    // had the key come now: in the window that is active now, unless the
    // widget with the focus keeps the key for itself.
    static bool TakenAsShortcut(QObject* target, const QEvent& event)
    {
        if (event.type() != QEvent::KeyPress || !target->isWindowType())
            return false;
        const auto& key = static_cast<const QKeyEvent&>(event);
        return qt_sendShortcutOverrideEvent(target, key.timestamp(), key.key(), key.modifiers(), key.text(),
                                            key.isAutoRepeat(), key.count());
    }

    // Keys go where the window system would send them now: to a popup or
    // a modal dialog that earlier input opened meanwhile (an Open button
    // clicked, then the name typed), not to the window now behind it, which
    // the dialog blocks; else as KeyWindowNow says.  Clicks find their way
    // themselves: the window passes them on to an open popup, and a blocked
    // one drops them, as the window system would.  A request to close a
    // window that a dialog blocks is dropped, as the window system's is.
    QObject* ReceiverNow(const Held& held) const
    {
        if (IsKey(*held.event)) {
            QWidget* now = QApplication::activePopupWidget();
            if (!now)
                now = QApplication::activeModalWidget();
            if (QWindow* window = now ? now->window()->windowHandle() : nullptr)
                return window;
            if (held.target && !held.target->isWindowType())
                return held.target;
            return KeyWindowNow(static_cast<QWindow*>(held.target.data()));
        }
        if (!held.target || !held.target->isWindowType())
            return held.target;
        auto* target = static_cast<QWindow*>(held.target.data());
        if (held.event->type() == QEvent::Close)
            return BlockedByModal(target) ? nullptr : target;
        return target;
    }

    // The window system gave a key to the window that had the keyboard
    // when it was typed.  A key for a window that a modal dialog now blocks
    // goes to the dialog (an Open button clicked, then the name typed).
    // Should the window have gone since (a dialog that an earlier key
    // closed, a menu), the key goes where the window system gives the
    // keyboard next: to the dialog that blocks the program, else to the
    // window that has the keyboard, else to the one that had it before.
    // Held, Ctrl+A and Delete typed after the Return that closes a sheet
    // were lost with the sheet.
    QWindow* KeyWindowNow(QWindow* addressed) const
    {
        QWindow* modal = QGuiApplication::modalWindow();
        if (addressed && addressed->isVisible())
            return modal && BlockedByModal(addressed) ? modal : addressed;
        if (modal)
            return modal;
        if (QWindow* focus = QGuiApplication::focusWindow(); focus && focus->isVisible())
            return focus;
        for (auto w = m_keyboardWindows.rbegin(); w != m_keyboardWindows.rend(); ++w)
            if (*w && (*w)->isVisible())
                return *w;
        return addressed;
    }

    // A held key may come after a dialog that the window system gave the
    // keyboard meanwhile has gone, and before the window system gives it
    // back to the window under the dialog, which it does a moment later: no
    // window is active then, so the key reached no shortcut, and the
    // window's focus widget as though it were active (the third of three
    // Selection Properties typed ahead stayed open, Alt+Return having
    // missed its shortcut and Return opening it from the model window,
    // where nothing typed for it came).  The key's window takes the
    // keyboard first, as the window system is about to give it.  Not when
    // the window system took the keyboard from the program (the user went
    // to another program).
    void KeyboardBackTo(QWindow* window)
    {
        const bool keyboardGone = m_keyboardInProgram && (m_keyboardWindows.empty() || !m_keyboardWindows.back() ||
                                                           !m_keyboardWindows.back()->isVisible());
        if (!keyboardGone || QApplication::activeWindow() || QApplication::activePopupWidget() ||
            !window->isVisible() || BlockedByModal(window))
            return;
        QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
            window, Qt::ActiveWindowFocusReason);
    }

    static bool IsKey(const QEvent& event)
    {
        return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease;
    }

    static bool BlockedByModal(const QWindow* window)
    {
        const QWindow* modal = QGuiApplication::modalWindow();
        if (!modal)
            return false;
        for (const QWindow* w = window; w; w = w->transientParent())
            if (w == modal)
                return false;  // the dialog itself, or a window it owns
        if (modal->modality() == Qt::ApplicationModal)
            return true;
        for (const QWindow* owner = modal->transientParent(); owner; owner = owner->transientParent())
            if (owner == window)
                return true;
        return false;
    }

    Gate m_gate;
    std::deque<Held> m_queue;
    std::deque<Held> m_closesAfterHandlers;  // close requests that wait for the handlers now running
    const QEvent* m_delivering = nullptr;
    quint64 m_passes = 0;           // passes of the event loop begun
    quint64 m_deliveringPass = 0;   // ... when that delivery began
    bool m_drainPosted = false;
    bool m_filtering = false;
    // The windows that the window system gave the keyboard, the last one
    // last (they may have gone since).
    std::vector<QPointer<QWindow>> m_keyboardWindows;
    // False once the window system took the keyboard from the program.
    bool m_keyboardInProgram = false;
};

// While Esc is polled during long work on the interface thread, pending
// events are processed so the window repaints and Esc can be seen.  Esc is
// the one input the poll takes: every other key, click, mouse move, wheel
// turn, shortcut and close request is held (HeldInput) and delivered, in its
// order, when no poll runs.  So no command starts in the middle of the work,
// and nothing is lost either: a release that comes during a drawing still
// reaches the scroll bar or the rubber band whose press started it.
//
// When the work is a drawing (a long picture polls Esc from inside its
// paint event, or a view draws at once), the windows' repaints wait until
// the poll is over too: a repaint run inside the drawing would draw over the
// half-made picture, or find the document busy drawing and be refused, and
// the damage of other widgets (a menu closed over the side bar) would be
// lost on the way.  The held requests are posted again, so nothing goes
// unpainted.  Timers wait for the drawing's end as well, with the input: a
// scroll bar's auto-repeat or a band's auto-scroll that ran inside the
// drawing would move the picture under the part still being drawn.
//
// A worker's call (the message box of a solve, RunOnInterfaceThread) that
// arrives during the poll waits for its end as well: inside the poll no
// input would reach the box, and inside a paint it could not even be drawn.
class EscFilter : public QObject {
public:
    // `takeEsc` false: Esc is held with the rest (the look after a
    // drawing's end, which nothing stops any more).
    EscFilter(bool drawing, bool takeEsc) : m_drawing(drawing), m_takeEsc(takeEsc) {}
    ~EscFilter() override
    {
        for (Held& held : m_heldPaints) {
            if (!held.target)
                continue;
            if (held.event)
                QCoreApplication::postEvent(held.target, held.event.release());
            else if (auto* widget = qobject_cast<QWidget*>(held.target.data()))
                widget->update();
        }
    }

    bool escSeen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            // A widget closed by code that runs in the poll is not closed
            // under the work's feet (the window system's request to close a
            // window is held with the input).
            if (!watched->isWindowType())
                return true;
            break;
        case QEvent::ShortcutOverride:
            if (IsKeyForShortcuts(watched, *event)) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (m_takeEsc && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                escSeen = true;
                return true;
            }
            break;
        case QEvent::Timer:
            // A drawing's poll runs no timer (LookAtQueue); should a tick
            // come all the same, it waits with the input.  Outside a drawing
            // timers run, but behind input that is held already.
            if (!m_drawing && HeldInput::Get().Empty())
                return false;
            HeldInput::Get().Hold(watched, *event);
            return true;
        case QEvent::Paint:
        case QEvent::UpdateLater:
        case QEvent::UpdateRequest:
        case QEvent::Expose:
            if (!m_drawing)
                return false;
            HoldPaint(watched, event->type());
            return true;
        default:
            break;
        }
        if (!IsInput(watched, *event))
            return QObject::eventFilter(watched, event);
        // The first receiver holds it (the window, for what the window
        // system delivers): sent there again, it takes the way it would have
        // taken now, to the widget that has the mouse grab or the focus then.
        HeldInput::Get().Hold(watched, *event);
        return true;
    }

private:
    // Update requests are posted anew; direct and delayed repaints of a
    // widget become updates.  A paint addressed to a window rather than a
    // widget comes from the window system (part of the window was
    // uncovered, as when a menu closes over it): it stands for an expose,
    // and an exposed window is shown again whole from what it holds, or the
    // uncovered part would keep what covered it.
    void HoldPaint(QObject* target, QEvent::Type type)
    {
        std::unique_ptr<QEvent> again;
        if (auto* window = qobject_cast<QWindow*>(target)) {
            if (type == QEvent::Paint || type == QEvent::Expose)
                again = std::make_unique<QExposeEvent>(QRegion(QRect(QPoint(), window->size())));
            else
                again = std::make_unique<QEvent>(type);
        } else if (type == QEvent::UpdateRequest) {
            again = std::make_unique<QEvent>(type);
        }
        for (const Held& held : m_heldPaints)
            if (held.target == target && (held.event ? held.event->type() : QEvent::None) ==
                                             (again ? again->type() : QEvent::None))
                return;  // once is enough
        m_heldPaints.push_back({target, std::move(again), std::nullopt, nullptr});
    }

    bool m_drawing;
    bool m_takeEsc;
    // What is done when the poll is over: the event posted to the target
    // again, or (no event) the widget updated.
    std::vector<Held> m_heldPaints;
};

// Drawings made at once, outside a paint event, now running (interface thread).
int g_drawingsNow = 0;

// Whether a widget is inside its paint event now.
bool SomeWidgetPainting()
{
    const QWidgetList widgets = QApplication::allWidgets();
    return std::any_of(widgets.begin(), widgets.end(),
                       [](const QWidget* w) { return w->testAttribute(Qt::WA_WState_InPaintEvent); });
}

QMessageBox::StandardButton ButtonOf(int answer)
{
    switch (answer) {
    case AnswerOk: return QMessageBox::Ok;
    case AnswerCancel: return QMessageBox::Cancel;
    case AnswerAbort: return QMessageBox::Abort;
    case AnswerRetry: return QMessageBox::Retry;
    case AnswerIgnore: return QMessageBox::Ignore;
    case AnswerYes: return QMessageBox::Yes;
    case AnswerNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

int AnswerOf(int button)
{
    switch (button) {
    case QMessageBox::Ok: return AnswerOk;
    case QMessageBox::Cancel: return AnswerCancel;
    case QMessageBox::Abort: return AnswerAbort;
    case QMessageBox::Retry: return AnswerRetry;
    case QMessageBox::Ignore: return AnswerIgnore;
    case QMessageBox::Yes: return AnswerYes;
    case QMessageBox::No: return AnswerNo;
    default: return AnswerCancel;
    }
}

// The buttons of a button set, in the order they are shown.
std::vector<int> AnswersOf(unsigned flags)
{
    switch (flags & 0xF) {
    case MbOkCancel: return {AnswerOk, AnswerCancel};
    case MbAbortRetryIgnore: return {AnswerAbort, AnswerRetry, AnswerIgnore};
    case MbYesNoCancel: return {AnswerYes, AnswerNo, AnswerCancel};
    case MbYesNo: return {AnswerYes, AnswerNo};
    case MbRetryCancel: return {AnswerRetry, AnswerCancel};
    default: return {AnswerOk};
    }
}

QMessageBox::Icon IconOf(unsigned flags)
{
    switch (flags & 0xF0) {
    case MbIconError: return QMessageBox::Critical;
    case MbIconQuestion: return QMessageBox::Question;
    case MbIconWarning: return QMessageBox::Warning;
    case MbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

std::string MessageBoxCaption()
{
    std::string caption = LoadString(IDS_APP_TITLE);
    return caption.empty() ? std::string("Vellumet") : caption;
}

bool OnInterfaceThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

namespace {

// A call that a worker hands to the interface thread and waits for.
struct InterfaceCall {
    std::function<void()> fn;
    std::promise<void> done;
};

// The calls that arrived while Esc was polled (interface thread): the
// interface is in the middle of its own work then, with every input
// swallowed, so a question asked now could never be answered.  They run
// once the poll is over.
std::vector<std::shared_ptr<InterfaceCall>>* g_heldCalls = nullptr;

void PostInterfaceCall(std::shared_ptr<InterfaceCall> call)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call] {
            if (g_heldCalls) {
                g_heldCalls->push_back(call);
                return;
            }
            call->fn();
            call->done.set_value();
        },
        Qt::QueuedConnection);
}

}  // namespace

void RunOnInterfaceThread(const std::function<void()>& fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (OnInterfaceThread() || !app) {
        fn();
        return;
    }
    // The worker waits until the call has run, or until it never will: a
    // call still queued when the program ends goes with its promise unkept.
    auto call = std::make_shared<InterfaceCall>();
    call->fn = fn;
    std::future<void> done = call->done.get_future();
    PostInterfaceCall(std::move(call));
    done.wait();
}

namespace {

// Runs what BeforeEachPress was given when a press reaches its window, the
// first receiver of all input, before the window hands it on: a key's
// shortcut is looked for, and a click's widget found, after that.  Live,
// in a batch or held by a drawing, a press reaches its window once the
// input before it has been handled.
class PressWatch : public QObject {
public:
    static PressWatch& Get()
    {
        static QPointer<PressWatch> watch;
        if (!watch) {
            watch = new PressWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
        return *watch;
    }

    void Add(QObject* owner, std::function<void()> fn) { m_calls.emplace_back(owner, std::move(fn)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWindowType() && IsPress(*event)) {
            std::erase_if(m_calls, [](const auto& call) { return !call.first; });
            const auto calls = m_calls;  // a call may add to the list
            for (const auto& [owner, fn] : calls)
                if (owner)
                    fn();
        }
        return false;
    }

private:
    using QObject::QObject;

    // A key press (the window is asked first whether it keeps the key from
    // the shortcuts), a mouse press, a wheel turn or a context-menu key.
    static bool IsPress(const QEvent& event)
    {
        switch (event.type()) {
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }

    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_calls;
};

}  // namespace

void BeforeEachPress(QObject* owner, std::function<void()> fn)
{
    PressWatch::Get().Add(owner, std::move(fn));
}

// Pictures measure text with the real fonts from the moment the desktop
// backend is in place (a batch run keeps the engine's estimate).
QtUi::QtUi()
{
    InstallQtTextMeasurer();
    // Input from the window system goes through the held queue from now on.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        (void)HeldInput::Get();
}
QtUi::~QtUi() = default;

int QtUi::MessageBox(const std::string& text, unsigned flags)
{
    if (OnInterfaceThread())
        return MessageBoxHere(text, flags);
    int answer = DefaultAnswer(flags);
    RunOnInterfaceThread([&] { answer = MessageBoxHere(text, flags); });
    return answer;
}

int QtUi::MessageBoxHere(const std::string& text, unsigned flags)
{
    QWidget* owner = m_owner ? m_owner.data() : QApplication::activeWindow();
    QMessageBox box(IconOf(flags), QString::fromStdString(MessageBoxCaption()), QString::fromStdString(text),
                    QMessageBox::NoButton, owner);
    const std::vector<int> answers = AnswersOf(flags);
    for (int a : answers)
        box.addButton(ButtonOf(a));
    std::size_t def = 0;
    if (flags & MbDefButton2)
        def = 1;
    else if (flags & MbDefButton3)
        def = 2;
    if (def < answers.size())
        box.setDefaultButton(ButtonOf(answers[def]));
    // Esc and the window's close button answer Cancel where the set has it,
    // else (OK alone) OK, as the platform's boxes do.
    for (int a : answers)
        if (a == AnswerCancel || (answers.size() == 1 && a == AnswerOk))
            box.setEscapeButton(ButtonOf(a));
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == nullptr)
        return answers.size() == 1 ? answers[0] : AnswerCancel;
    return AnswerOf(box.standardButton(clicked));
}

void QtUi::SetStatusText(const std::string& text)
{
    if (!m_statusSink)
        return;
    if (OnInterfaceThread()) {
        m_statusSink(text);
        return;
    }
    // A worker does not wait for a status text.
    auto sink = m_statusSink;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [sink, text] { sink(text); }, Qt::QueuedConnection);
}

namespace {

// Whether the drawing now running looked at the event queue.
bool g_lookedInDrawing = false;

// One look at the event queue with the poll's rules in force; true when
// Esc was taken.
//
// The look takes what has arrived with no timer's tick: in one pass of the
// event loop the ticks that are due go before the window system's input,
// so a scroll bar's auto-repeat, due during a long strip, went before the
// release that came long before it and stepped once more.  A drawing's look
// runs no timer at all: ticks wait for the drawing's end, in the event loop,
// behind the input held here.  Any other look then runs the timers, after
// the input that came before them.
bool LookAtQueue(bool drawing, bool takeEsc)
{
    if (drawing && g_drawingsNow > 0)
        g_lookedInDrawing = true;
    std::vector<std::shared_ptr<InterfaceCall>> held;
    std::vector<std::shared_ptr<InterfaceCall>>* outer = std::exchange(g_heldCalls, &held);
    bool escSeen = false;
    {
        EscFilter filter(drawing, takeEsc);
        ++g_pollDepth;
        g_drawingPolls += drawing ? 1 : 0;
        QCoreApplication::instance()->installEventFilter(&filter);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers, 10);
        if (!drawing)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::instance()->removeEventFilter(&filter);
        g_drawingPolls -= drawing ? 1 : 0;
        --g_pollDepth;
        escSeen = filter.escSeen;
    }
    g_heldCalls = outer;
    HeldInput::Get().PollEnded();
    for (std::shared_ptr<InterfaceCall>& call : held)
        PostInterfaceCall(std::move(call));
    return escSeen;
}

}  // namespace

bool QtUi::EscPressed()
{
    if (!OnInterfaceThread() || !QCoreApplication::instance())
        return false;
    // Polled from inner loops: look at the event queue at most every 20 ms.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastEscPoll < std::chrono::milliseconds(20))
        return false;
    m_lastEscPoll = now;
    const bool painting =
        g_drawingsNow > 0 || (qobject_cast<QApplication*>(QCoreApplication::instance()) && SomeWidgetPainting());
    return LookAtQueue(painting, true);
}

DrawingScope::DrawingScope()
{
    ++g_drawingsNow;
}

DrawingScope::~DrawingScope()
{
    // A drawing that looked at the queue looks once more at its end, for
    // the input that came in since: in the event loop a tick due meanwhile
    // would go before it.  (Not while an error passes: the look runs events.)
    if (--g_drawingsNow == 0 && std::exchange(g_lookedInDrawing, false) && std::uncaught_exceptions() == 0)
        (void)LookAtQueue(true, false);
}

void QtUi::BeginWaitCursor()
{
    if (!OnInterfaceThread() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (m_waitDepth++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUi::EndWaitCursor()
{
    if (!OnInterfaceThread() || !qobject_cast<QApplication*>(QCoreApplication::instance()) || m_waitDepth == 0)
        return;
    if (--m_waitDepth == 0)
        QApplication::restoreOverrideCursor();
}

void QtUi::Idle()
{
    // Only the interface thread may run its event loop; a worker has nothing to pump.
    if (OnInterfaceThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

QString FilterSuffix(const QString& nameFilter)
{
    const qsizetype open = nameFilter.lastIndexOf(u'(');
    const qsizetype close = nameFilter.lastIndexOf(u')');
    const QString patterns = open >= 0 && close > open ? nameFilter.mid(open + 1, close - open - 1) : nameFilter;
    const QString first = patterns.split(u' ', Qt::SkipEmptyParts).value(0);
    if (!first.startsWith(QLatin1String("*.")))
        return {};
    const QString suffix = first.mid(2);
    for (const QChar c : suffix)
        if (c == u'*' || c == u'?' || c == u'[' || c == u'.')
            return {};
    return suffix;
}

namespace {

// Qt's own file dialog, which completes the typed name with the extension of
// the type selected at the moment the user accepts, before it looks for the
// file (open) or asks whether to replace it (save).
class CompletingFileDialog : public QFileDialog {
public:
    CompletingFileDialog(QWidget* owner, const FileDialogRequest& request, const QString& path)
        : QFileDialog(owner, QString::fromStdString(request.title), path, QString::fromStdString(request.filter)),
          // An open dialog looks only for the selected type's files.
          m_fallback(request.open ? QString() : QString::fromStdString(request.defaultExt)),
          m_refuseName(request.open ? nullptr : request.refuseName)
    {
        // The platform's native dialogs ask about replacing a file before the
        // name is completed; this one completes it first.
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!request.overwritePrompt)
            setOption(QFileDialog::DontConfirmOverwrite);
        const QStringList filters = nameFilters();
        if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
            selectNameFilter(filters[request.filterIndex - 1]);
        FollowSelectedType();
        // While the user types, the dialog marks the existing file the name
        // stands for: that of the type now selected.
        QObject::connect(this, &QFileDialog::filterSelected, this, [this] { FollowSelectedType(); });
        // The dialog looks for a file among those its folder list shows; the
        // list takes a new type's files in after the type changes, when it
        // sorts itself again.  Then the name is judged once more.
        if (auto* files = findChild<QFileSystemModel*>())
            QObject::connect(files, &QAbstractItemModel::layoutChanged, this, [this] { JudgeName(); });
    }

    // 1-based index of the selected type; 0 when none is.
    int SelectedType() const { return static_cast<int>(nameFilters().indexOf(selectedNameFilter())) + 1; }

    void accept() override
    {
        FollowSelectedType();
        // A refused name keeps the dialog, before Qt asks about replacing it.
        if (m_refuseName) {
            const QStringList chosen = selectedFiles();
            if (!chosen.isEmpty() && !chosen.first().isEmpty() && m_refuseName(chosen.first().toStdString()))
                return;
        }
        QFileDialog::accept();
    }

    // The name box's completion list stays up after Return in the box has
    // ended the dialog, until the dialog is deleted.  The window system
    // activates the window under the dialog as soon as the dialog is hidden,
    // and Qt drops an activation that comes while a popup is up: the main
    // window stayed inactive, and the problem the dialog opened got the
    // keyboard without its focus (no current row, no focus frame).  The list
    // goes with the dialog.
    void done(int result) override
    {
        for (const QCompleter* completer : findChildren<QCompleter*>())
            if (QAbstractItemView* list = completer->popup(); list && list->isVisible())
                list->hide();
        QFileDialog::done(result);
    }

private:
    // The default suffix follows the selected type; the name is judged anew
    // with it.
    void FollowSelectedType()
    {
        const QString before = defaultSuffix();
        const QString suffix = FilterSuffix(selectedNameFilter());
        setDefaultSuffix(suffix.isEmpty() ? m_fallback : suffix);
        if (defaultSuffix() != before)
            JudgeName();
    }

    // Qt's dialog enables its Open (Save) button for the completed name when
    // the name or the file mode changes, not when the suffix or the listed
    // files do: an open dialog kept Open greyed for the proposed "acwire"
    // (judged before any suffix was set) and for a name typed before the type
    // that completes it was chosen.  Setting the file mode again, unchanged,
    // makes it judge the name now.
    void JudgeName() { setFileMode(fileMode()); }

    QString m_fallback;
    std::function<bool(const std::string&)> m_refuseName;
};

}  // namespace

bool QtUi::RunFileDialog(std::string& path, FileDialogRequest& request)
{
    if (OnInterfaceThread())
        return FileDialogHere(path, request);
    bool ok = false;
    RunOnInterfaceThread([&] { ok = FileDialogHere(path, request); });
    return ok;
}

bool QtUi::FileDialogHere(std::string& path, FileDialogRequest& request)
{
    QWidget* owner = m_owner ? m_owner.data() : QApplication::activeWindow();
    CompletingFileDialog dialog(owner, request, QString::fromStdString(path));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    path = chosen.first().toStdString();
    if (const int type = dialog.SelectedType(); type > 0)
        request.filterIndex = type;
    return true;
}

}  // namespace fw
