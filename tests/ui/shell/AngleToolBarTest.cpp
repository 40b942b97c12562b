// The arc-angle box: what typed texts become, and what the box shows then;
// leaving the box commits its angle, and its window goes down with the focus
// in the box without a call into the toolbar being destroyed.
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "shell/ui/AngleToolBar.h"
#include "ui/dialogs/DialogTestSupport.h"

namespace {

struct AngleCase {
    const char* typed;
    double angle;
    const char* shown;
};

TEST(AngleToolBar, TypedAnglesAreReadReducedAndShown)
{
    const AngleCase cases[] = {
        {"45\xC2\xB0", 45, "45\xC2\xB0"},
        {"45", 45, "45\xC2\xB0"},
        {" 45 \xC2\xB0 ", 45, "45\xC2\xB0"},
        {"450", 90, "Quarter arc (90\xC2\xB0)"},
        {"-90", -90, "-90\xC2\xB0"},
        {"720", 0, "Straight line (0\xC2\xB0)"},
        {"-360", 0, "Straight line (0\xC2\xB0)"},
        {"180", 180, "Half arc (180\xC2\xB0)"},
        {"12.5", 12.5, "12.5\xC2\xB0"},
        {"1e1", 10, "10\xC2\xB0"},
    };
    for (const AngleCase& c : cases) {
        CAngleToolBar bar("Model", 32821);
        bar.AngleBox()->setEditText(QString::fromUtf8(c.typed));
        bar.OnAngleKillFocus();
        EXPECT_DOUBLE_EQ(bar.GetAngle(), c.angle) << c.typed;
        EXPECT_EQ(bar.AngleBox()->currentText().toStdString(), c.shown) << c.typed;
    }
}

TEST(AngleToolBar, TextThatIsNoFiniteNumberKeepsTheAngle)
{
    for (const char* typed : {"abc", "", "45x", "45\xC2\xB0\xC2\xB0", "nan", "inf", "-inf", "0x10", "1e999", "4 5"}) {
        CAngleToolBar bar("Model", 32821);
        bar.SetAngle(30);
        bar.AngleBox()->setEditText(QString::fromUtf8(typed));
        bar.OnAngleKillFocus();
        EXPECT_DOUBLE_EQ(bar.GetAngle(), 30) << typed;
        EXPECT_EQ(bar.AngleBox()->currentText().toStdString(), "30\xC2\xB0") << typed;
    }
}

TEST(AngleToolBar, PickingAnEntrySetsItsAngle)
{
    CAngleToolBar bar("Postprocessor", 35499);
    EXPECT_EQ(bar.AngleBox()->count(), 4);
    EXPECT_FALSE(bar.AngleBox()->isEnabled());  // until a window enables its command
    bar.AngleBox()->setCurrentIndex(3);
    bar.OnAngleKillFocus();
    EXPECT_DOUBLE_EQ(bar.GetAngle(), 270);
}

// A main window with a view and the toolbar, the box placed on the toolbar
// as the main frame places it.  The main window lies in a window of its
// own, so it can go while the focus stays in the box: the window system
// too reports a closed window inactive only after the program has deleted
// it, the focus still in the box.
struct AngleWindow {
    AngleWindow()
    {
        main->setWindowFlags(Qt::Widget);
        view->setFocusPolicy(Qt::StrongFocus);
        main->setCentralWidget(view);
        bar->addWidget(bar->AngleBox());
        main->addToolBar(bar);
        bar->AngleBox()->setEnabled(true);
        main->setGeometry(0, 0, 400, 300);
        top.resize(400, 300);
    }
    QWidget top;
    QMainWindow* main = new QMainWindow(&top);
    QWidget* view = new QWidget;
    CAngleToolBar* bar = new CAngleToolBar("Model", 32821, main);
};

TEST(AngleToolBar, LeavingTheBoxCommitsAndItsWindowGoesDownWithTheFocusInIt)
{
    struct Case {
        const char* how;
        Qt::Key key;  // Qt::Key_unknown: a click in the view
        double angle;
    };
    // Esc empties the text, which keeps the angle before.
    const Case cases[] = {
        {"Return", Qt::Key_Return, 45},
        {"Esc", Qt::Key_Escape, 0},
        {"a click in the view", Qt::Key_unknown, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        AngleWindow w;
        CAngleComboBox* box = w.bar->AngleBox();
        ASSERT_TRUE(dialogtest::Activate(w.top));
        dialogtest::ClickInWindow(box->lineEdit());
        ASSERT_TRUE(box->hasFocus());
        dialogtest::Retype("45");
        if (c.key == Qt::Key_unknown)
            dialogtest::ClickInWindow(w.view);
        else
            QTest::keyClick(QApplication::focusWidget(), c.key);
        dialogtest::Pump();
        EXPECT_FALSE(box->hasFocus());
        EXPECT_DOUBLE_EQ(w.bar->GetAngle(), c.angle);

        // The focus back in the box (as when the window before it in the tab
        // chain closes), then the main window deleted: the box loses the
        // focus on its way out, after the toolbar's destructor has run.
        box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(box->hasFocus());
        dialogtest::Retype("30");
        delete w.main;
        dialogtest::Pump();
    }
}

}  // namespace
