// The solving progress window.
#include "platform/qt/QtProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "platform/core/Application.h"
#include "platform/core/Frame.h"
#include "platform/core/StringTable.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/QtUi.h"

namespace fw {

namespace {

// One control of the layout: place in dialog units, visible in the one-bar layout.
struct Place {
    int x, y, w, h;
};
// The places of the two layouts overlap: kMainBar and kLowerLine both start at y 32. ShowState
// therefore shows either the one-bar set or the two-bar set, while the time line and the button
// lie below both.
constexpr Place kStatusLine{8, 14, 172, 8};
constexpr Place kMainBar{7, 32, 172, 13};
constexpr Place kUpperLine{7, 3, 172, 8};
constexpr Place kUpperBar{7, 14, 172, 13};
constexpr Place kLowerLine{7, 32, 172, 8};
constexpr Place kLowerBar{7, 43, 172, 13};
constexpr Place kTimeLine{7, 63, 95, 9};
constexpr Place kCancel{129, 61, 50, 14};
// This leaves a margin of 7 units beyond the button: 129 + 50 + 7 = 186 across and 61 + 14 + 7 =
// 82 down. Moving the button means changing these too.
constexpr int kWidth = 186, kHeight = 82;

}  // namespace

QtProgressWindow::QtProgressWindow(Progress& progress, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_progress(progress)
{
    setObjectName(QStringLiteral("SolveProgress"));
    const QFont f = font();
    auto place = [&](QWidget* w, const Place& p) { w->setGeometry(DialogUnitsToPixels(f, p.x, p.y, p.w, p.h)); };

    // The order must follow the line indices of Progress, since ShowState picks labels and texts
    // by those indices.
    const Place linePlaces[Progress::LineCount] = {kStatusLine, kUpperLine, kLowerLine, kTimeLine};
    for (int i = 0; i < Progress::LineCount; ++i) {
        m_lines[i] = new QLabel(this);
        m_lines[i]->setObjectName(QStringLiteral("ProgressLine%1").arg(i));
        place(m_lines[i], linePlaces[i]);
        // Texts are laid out to fit their line; a long one is cut, never wrapped.
        m_lines[i]->setMinimumHeight(m_lines[i]->fontMetrics().height());
        m_lines[i]->resize(m_lines[i]->width(), std::max(m_lines[i]->height(), m_lines[i]->fontMetrics().height()));
    }
    const Place barPlaces[Progress::BarCount] = {kMainBar, kUpperBar, kLowerBar};
    for (int i = 0; i < Progress::BarCount; ++i) {
        m_bars[i] = new QProgressBar(this);
        m_bars[i]->setObjectName(QStringLiteral("ProgressBar%1").arg(i));
        m_bars[i]->setRange(0, 100);
        m_bars[i]->setValue(0);
        m_bars[i]->setTextVisible(false);
        place(m_bars[i], barPlaces[i]);
    }
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    // Push buttons in a QDialog are auto-default, so Enter would press Cancel; with this off the
    // key goes on to keyPressEvent, which swallows it.
    m_cancel->setAutoDefault(false);
    place(m_cancel, kCancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_progress.RequestCancel(); });

    setFixedSize(DialogUnitsToPixels(f, 0, 0, kWidth, kHeight).size());
    // Hides one of the two overlapping layouts before the window is first shown.
    ShowState(Progress::State{});
}

// Applies a whole snapshot, so a skipped earlier one does no harm. It touches widgets and must run
// on the interface thread.
void QtProgressWindow::ShowState(const Progress::State& state)
{
    setWindowTitle(QString::fromStdString(state.caption));
    for (int i = 0; i < Progress::LineCount; ++i)
        m_lines[i]->setText(QString::fromStdString(state.lines[i]));
    // QProgressBar ignores a value outside its range and would keep the old one; clamped, 130
    // shows as a full bar.
    for (int i = 0; i < Progress::BarCount; ++i)
        m_bars[i]->setValue(std::clamp(state.bars[i], 0, 100));
    m_lines[Progress::StatusLine]->setVisible(!state.twoBars);
    m_bars[Progress::MainBar]->setVisible(!state.twoBars);
    m_lines[Progress::UpperLine]->setVisible(state.twoBars);
    m_lines[Progress::LowerLine]->setVisible(state.twoBars);
    m_bars[Progress::UpperBar]->setVisible(state.twoBars);
    m_bars[Progress::LowerBar]->setVisible(state.twoBars);
}

void QtProgressWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Enter is accepted without effect, so that a stray key press does not stop a solve.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    case Qt::Key_Escape:
        m_progress.RequestCancel();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void QtProgressWindow::closeEvent(QCloseEvent* event)
{
    // The window stays until the solve ends; closing it asks to stop.
    m_progress.RequestCancel();
    event->ignore();
}

// QDialog::reject would hide the dialog; without the call to the base the window stays while the
// request is pending.
void QtProgressWindow::reject() { m_progress.RequestCancel(); }

QtProgress::QtProgress(const std::string& elapsedPattern, Clock clock) : Progress(std::move(clock))
{
    SetElapsedPattern(elapsedPattern);
    RunOnInterfaceThread([this] {
        // A window of the main window (centred on the screen), whatever
        // window happens to be active; a top-level one without a main window.
        QWidget* parent = nullptr;
        // The cast gives null when there is no main frame or it is not a widget, and the window
        // then has no parent.
        if (const Application* app = GetApp())
            parent = dynamic_cast<QWidget*>(app->GetMainFrame());
        auto* window = new QtProgressWindow(*this, parent);
        // Closing must not delete the window, because the destructor of QtProgress does that.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r = window->frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            window->move(r.topLeft());
        }
        window->show();
        *m_window = window;
    });
}

QtProgress::~QtProgress()
{
    // The window is deleted where widgets may be touched. If it is already gone, data() gives null
    // and the delete does nothing.
    RunOnInterfaceThread([window = m_window] { delete window->data(); });
}

void QtProgress::OnChanged()
{
    // One copy of the state is taken here and used on either path, so a queued update shows the
    // values of this moment.
    const State state = GetState();
    if (OnInterfaceThread()) {
        if (QtProgressWindow* window = m_window->data())
            window->ShowState(state);
        return;
    }
    // The window is looked up when the call arrives: it may be gone by then.
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is nothing to post the call to, and the update is
    // dropped.
    if (!app)
        return;
    // The call runs in the thread of the application object and the solving thread does not wait
    // for it. The lambda holds the state by value and does not use this object.
    QMetaObject::invokeMethod(
        app,
        [window = m_window, state] {
            if (QtProgressWindow* w = window->data())
                w->ShowState(state);
        },
        Qt::QueuedConnection);
}

void QtProgress::Pump()
{
    // When the solve runs on the interface thread, this lets the window repaint and Cancel be
    // noticed, for about 20 ms at most. Other event handlers can run inside the call, so callers
    // must be ready for that. On another thread it does nothing.
    if (OnInterfaceThread() && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace fw
