// Esc polled from inside a paint event (a long picture): the events of the
// poll run, but the window is not painted again from inside its paint; the
// repaint asked meanwhile comes afterwards.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/qt/QtUi.h"
#include "ui/dialogs/DialogTestSupport.h"
#include "ui/platform/QtWarnings.h"

namespace {

// A picture whose window is damaged while it draws (a menu closed over
// it, the windows tiled) and that polls Esc, as the drawing routines do.
class PollingPicture : public QWidget {
public:
    PollingPicture(fw::QtUi& ui, QWidget* window) : QWidget(window), m_ui(ui) {}
    int paints = 0;
    int nestedPaints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_inPaint)
            ++nestedPaints;
        m_inPaint = true;
        ++paints;
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (paints == 1) {
            window()->update();
            (void)m_ui.EscPressed();
        }
        m_inPaint = false;
    }

private:
    fw::QtUi& m_ui;
    bool m_inPaint = false;
};

TEST(EscPoll, APaintThatPollsEscIsNotPaintedAgainFromInside)
{
    QtWarnings warnings;
    fw::QtUi ui;
    {
        QWidget window;
        window.resize(300, 200);
        PollingPicture picture(ui, &window);
        picture.setGeometry(50, 50, 200, 100);
        window.show();
        for (int i = 0; i < 5 && picture.paints < 2; ++i)
            dialogtest::Pump();
        EXPECT_EQ(picture.nestedPaints, 0);
        // The window's repaint asked during the first paint still came.
        EXPECT_GE(picture.paints, 2);
    }
    EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined();
}

}  // namespace
