// The Integral Calculator driven offscreen: the headings and the offered
// quantities, Calculate and double clicks (headings do nothing), one entry
// and one integration per quantity however often it is asked for, "*"
// stretching the value list, and Copy's clipboard text.
//
// With VELLUMET_GRAB_DIR set, the calculator is saved there as
// integral-calculator.png (normal) and integral-calculator-enlarged.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>

#include <cstdlib>

#include "postproc/PictureWorld.h"
#include "platform/core/ScriptedUi.h"
#include "postproc/core/Contour.h"
#include "postproc/windows/IntegralDlg.h"
#include "resources/ids/IntegralIds.h"
#include "ui/dialogs/DialogTestSupport.h"

using namespace picturetest;

namespace {

using dialogtest::Pump;

const CHitResult kNone{};

void Grab(QWidget& w, const char* name)
{
    if (const char* dir = std::getenv("VELLUMET_GRAB_DIR"))
        w.grab().save(QString::fromLocal8Bit(dir) + "/" + name);
}

class IntegralDlgTest : public testing::Test {
public:
    void SetUp() override
    {
        fw::InstallScriptedUi();
        // A uniform field E = (-1, 0) in a material of 1.
        results = std::make_unique<Results>(ProblemElectrostatics, Square(4, 0, 0, 1),
                                            [](float x, float) { return std::vector<float>{x, -1, 0}; });
    }
    void SetSquareContour(bool counterClockwise)
    {
        CContour& c = contour;
        c.Clear();
        std::vector<CPointF> p = {{0.2f, 0.2f}, {0.8f, 0.2f}, {0.8f, 0.8f}, {0.2f, 0.8f}};
        if (!counterClockwise)
            std::reverse(p.begin(), p.end());
        CContourPart* part = c.AddPart();
        for (std::size_t i = 0; i < p.size(); ++i)
            part->AddLineOrArc(p[i].x, p[i].y, kNone, p[(i + 1) % 4].x, p[(i + 1) % 4].y, kNone, 0);
        c.Recalculate();
    }
    std::unique_ptr<CIntegralDlg> Open()
    {
        auto dlg = std::make_unique<CIntegralDlg>(*results->doc, contour);
        EXPECT_TRUE(dlg->CreateDialogWindow());
        dialogtest::Activate(*dlg);
        return dlg;
    }
    static int Row(CIntegralDlg& dlg, const std::string& name)
    {
        QListWidget* list = dlg.QuantityList();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().trimmed().toStdString() == name)
                return i;
        return -1;
    }
    static std::vector<std::string> Names(CIntegralDlg& dlg)
    {
        std::vector<std::string> names;
        for (int i = 0; i < dlg.QuantityList()->count(); ++i)
            names.push_back(dlg.QuantityList()->item(i)->text().trimmed().toStdString());
        return names;
    }
    // Selects a quantity as the user would and clicks Calculate.
    static void Calculate(CIntegralDlg& dlg, const std::string& name)
    {
        const int row = Row(dlg, name);
        ASSERT_GE(row, 0) << name;
        dlg.QuantityList()->setCurrentRow(row);
        Pump();
        dialogtest::Click(dlg.GetDlgItem(IDC_INTEGRAL_CALCULATE));
        dlg.ValueList()->viewport()->repaint();   // the value is integrated when drawn
        Pump();
    }

    std::unique_ptr<Results> results;
    CContour contour;   // a field window's, as the calculator sees it
};

}  // namespace

TEST_F(IntegralDlgTest, QuantitiesUnderHeadingsAndWhatAClockwiseContourOffers)
{
    SetSquareContour(true);
    auto dlg = Open();
    const std::vector<std::string> names = Names(*dlg);
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(names[0], "Geometric Quantities");
    EXPECT_EQ(names[1], "Contour length");
    EXPECT_EQ(names[2], "Cross section area");
    EXPECT_EQ(names[3], "Volume");
    EXPECT_EQ(names[4], "Physical Quantities");
    EXPECT_EQ(names[5], "Electrical charge");
    EXPECT_NE(std::find(names.begin(), names.end(), "Stored energy"), names.end());
    // A heading disables Calculate, and a double click on it adds nothing.
    dlg->QuantityList()->setCurrentRow(0);
    Pump();
    EXPECT_FALSE(dlg->GetDlgItem(IDC_INTEGRAL_CALCULATE)->isEnabled());
    dlg->SendNotify(IDC_INTEGRAL_QUANTITIES, fw::Notify::ListDoubleClick);
    EXPECT_EQ(dlg->ValueList()->count(), 0);
    dlg->QuantityList()->setCurrentRow(1);
    Pump();
    EXPECT_TRUE(dlg->GetDlgItem(IDC_INTEGRAL_CALCULATE)->isEnabled());
    EXPECT_FALSE(dlg->GetDlgItem(IDC_INTEGRAL_COPY)->isEnabled());
    dlg.reset();

    // A single closed part running clockwise encloses no region.
    SetSquareContour(false);
    dlg = Open();
    const std::vector<std::string> cw = Names(*dlg);
    EXPECT_EQ(std::find(cw.begin(), cw.end(), "Cross section area"), cw.end());
    EXPECT_EQ(std::find(cw.begin(), cw.end(), "Stored energy"), cw.end());
    EXPECT_NE(std::find(cw.begin(), cw.end(), "Electrical charge"), cw.end());
}

TEST_F(IntegralDlgTest, CalculateAddsOneEntryPerQuantityAndCopiesItsText)
{
    SetSquareContour(true);
    auto dlg = Open();
    Calculate(*dlg, "Contour length");
    EXPECT_EQ(dlg->ValueList()->count(), 1);
    EXPECT_EQ(dlg->Computations(), 1);
    Calculate(*dlg, "Stored energy");
    Calculate(*dlg, "Electrical charge");
    EXPECT_EQ(dlg->ValueList()->count(), 3);
    // Asking again scrolls to the existing entry: no entry, no integration.
    const int before = dlg->Computations();
    Calculate(*dlg, "Contour length");
    EXPECT_EQ(dlg->ValueList()->count(), 3);
    EXPECT_EQ(dlg->Computations(), before);
    EXPECT_EQ(dlg->ValueList()->indexAt(QPoint(2, 2)).row(), 0);
    // A double click on a quantity calculates too.
    dlg->QuantityList()->setCurrentRow(Row(*dlg, "Cross section area"));
    Pump();
    dlg->SendNotify(IDC_INTEGRAL_QUANTITIES, fw::Notify::ListDoubleClick);
    EXPECT_EQ(dlg->ValueList()->count(), 4);
    EXPECT_EQ(dlg->ValueList()->indexAt(QPoint(2, 2)).row(), 3);
    Grab(*dlg, "integral-calculator.png");

    // Copy: nothing selected, an empty text; then the selected entry.
    EXPECT_FALSE(dlg->GetDlgItem(IDC_INTEGRAL_COPY)->isEnabled());
    dlg->ValueList()->setCurrentRow(0);
    Pump();
    EXPECT_TRUE(dlg->GetDlgItem(IDC_INTEGRAL_COPY)->isEnabled());
    dialogtest::Click(dlg->GetDlgItem(IDC_INTEGRAL_COPY));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Contour length\r\n\tL = 2.4 m\r\n");
    dlg->ValueList()->setCurrentRow(1);   // W = eps E^2 / 2 over 0.36 m^2
    EXPECT_EQ(dlg->CopyText(), "Stored energy\r\n\tW = 0.18 J\r\n");
    dlg->ValueList()->setCurrentRow(2);   // a uniform field: no charge inside
    EXPECT_EQ(dlg->CopyText(), "Electrical charge\r\n\tq = 0 C\r\n");
}

TEST_F(IntegralDlgTest, AClickOnACalculatedValueEnablesCopy)
{
    // As the user does it, with the mouse: a quantity, Calculate, then a
    // click on the value that appears; Copy takes it to the clipboard.
    SetSquareContour(true);
    auto dlg = Open();
    QListWidget* quantities = dlg->QuantityList();
    const int row = Row(*dlg, "Contour length");
    ASSERT_GE(row, 0);
    QWidget* copy = dlg->GetDlgItem(IDC_INTEGRAL_COPY);
    quantities->scrollToItem(quantities->item(row));
    const QRect item = quantities->visualItemRect(quantities->item(row));
    QWidget* hit = dialogtest::ClickInWindow(quantities->viewport(), item.center());
    EXPECT_EQ(hit, quantities->viewport());
    EXPECT_EQ(quantities->currentRow(), row);
    EXPECT_TRUE(dlg->GetDlgItem(IDC_INTEGRAL_CALCULATE)->isEnabled());
    EXPECT_FALSE(copy->isEnabled());
    dialogtest::ClickInWindow(dlg->GetDlgItem(IDC_INTEGRAL_CALCULATE));
    QListWidget* values = dlg->ValueList();
    ASSERT_EQ(values->count(), 1);
    const QRect value = values->visualItemRect(values->item(0));
    ASSERT_FALSE(value.isEmpty());
    EXPECT_EQ(dialogtest::ClickInWindow(values->viewport(), value.center()), values->viewport());
    EXPECT_EQ(values->currentRow(), 0);
    ASSERT_TRUE(copy->isEnabled());
    QApplication::clipboard()->clear();
    EXPECT_EQ(dialogtest::ClickInWindow(copy), copy);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Contour length\r\n\tL = 2.4 m\r\n");
}

TEST_F(IntegralDlgTest, TheStarStretchesTheValueListToTheQuantityList)
{
    SetSquareContour(true);
    auto dlg = Open();
    QListWidget* values = dlg->ValueList();
    const QRect normal = values->geometry();
    Calculate(*dlg, "Contour length");
    Calculate(*dlg, "Stored energy");
    dialogtest::Click(dlg->GetDlgItem(IDC_INTEGRAL_EXPAND));
    EXPECT_TRUE(dlg->IsExpanded());
    EXPECT_EQ(values->geometry().bottom(), dlg->QuantityList()->geometry().bottom());
    EXPECT_EQ(values->geometry().top(), normal.top());
    EXPECT_EQ(values->geometry().left(), normal.left());
    EXPECT_EQ(values->geometry().right(), normal.right());
    // Enlarged, Calculate also selects the entry.
    Calculate(*dlg, "Contour length");
    EXPECT_EQ(values->currentRow(), 0);
    EXPECT_TRUE(dlg->GetDlgItem(IDC_INTEGRAL_COPY)->isEnabled());
    Grab(*dlg, "integral-calculator-enlarged.png");
    dialogtest::Click(dlg->GetDlgItem(IDC_INTEGRAL_EXPAND));
    EXPECT_FALSE(dlg->IsExpanded());
    EXPECT_EQ(values->geometry(), normal);
}
