// CSplashWnd: the picture shown over the main window at start-up.  It closes
// itself at its first timer tick once start-up is done (4 s after it
// appeared; it waits a further second at a time while start-up goes on).
// A missing picture means no splash; start-up goes on.
#pragma once

#include <QPixmap>
#include <QWidget>

class CSplashWnd : public QWidget {
    Q_OBJECT

public:
    static void EnableSplashScreen(bool enable) { c_bShowSplashWnd = enable; }
    // Nothing when disabled or already shown.
    static void ShowSplashScreen(QWidget* parent);
    // The one splash window; null when none is shown.
    static CSplashWnd* Current() { return c_pSplashWnd; }
    void SetStartupDone(bool done) { m_bStartupDone = done; }

    ~CSplashWnd() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CSplashWnd(QWidget* parent, QPixmap picture);

    static bool c_bShowSplashWnd;
    static CSplashWnd* c_pSplashWnd;
    QPixmap m_bitmap;
    bool m_bStartupDone = true;
    int m_timer = 0;
};
