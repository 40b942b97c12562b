// The splash window.
#include "shell/ui/SplashWnd.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

// Read only by ShowSplashScreen, so switching it off later does not close a splash that is already
// up.
bool CSplashWnd::c_bShowSplashWnd = true;
CSplashWnd* CSplashWnd::c_pSplashWnd = nullptr;

CSplashWnd::CSplashWnd(QWidget* parent, QPixmap picture)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_bitmap(std::move(picture))
{
    setObjectName(QStringLiteral("SplashWnd"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(m_bitmap.size());
    // Centres on the area left free by task bars and the like. The fixed size must be set before,
    // since size() is used here.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    m_timer = startTimer(4000);
}

CSplashWnd::~CSplashWnd()
{
    // WA_DeleteOnClose destroys the window after close(), and clearing the pointer here keeps
    // Current() from returning a deleted object.
    if (c_pSplashWnd == this)
        c_pSplashWnd = nullptr;
}

void CSplashWnd::ShowSplashScreen(QWidget* parent)
{
    if (!c_bShowSplashWnd || c_pSplashWnd)
        return;
    QPixmap picture(QStringLiteral(":/images/splash.png"));
    if (picture.isNull())
        return;
    c_pSplashWnd = new CSplashWnd(parent, picture);
    c_pSplashWnd->show();
    // Paints at once instead of waiting for the event loop, which may not run while start-up is
    // busy.
    c_pSplashWnd->repaint();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_bitmap);
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return;
    // The first interval is 4 s, later ones 1 s: if start-up ends after 4.5 s, the tick at 4 s
    // re-arms the timer and the one at 5 s closes the window.
    killTimer(m_timer);
    if (m_bStartupDone)
        close();
    else
        m_timer = startTimer(1000);
}

// A click only hides the window; the object and its timer live on until a tick closes it.
void CSplashWnd::mousePressEvent(QMouseEvent*) { hide(); }
