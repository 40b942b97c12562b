// The arc-angle box: what typed texts become, and what the box shows then.
#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "shell/ui/AngleToolBar.h"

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

}  // namespace
