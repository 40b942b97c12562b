// The Contour Editing dialog driven as a user would, offscreen: the start
// point, lines and arcs of the typed angle, Delete Last refilling the
// fields, a point that closes the part ending the dialog, the question on
// closing after a lone start point, refused angle texts and polar entry.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "postproc/PictureWorld.h"
#include "platform/core/ScriptedUi.h"
#include "postproc/windows/ContourEditDlg.h"
#include "resources/ids/ContourEditIds.h"
#include "ui/dialogs/DialogTestSupport.h"

using namespace picturetest;

namespace {

using dialogtest::Pump;

class Host : public CContourEditHost {
public:
    explicit Host(ShowDoc& doc) : doc(doc) {}
    ShowDoc& ContourDocument() override { return doc; }
    CFieldDrawView* ContourDrawView() override { return nullptr; }
    fw::Pen ContourPen() const override { return fw::Pen::Solid(fw::kBlack); }
    void ContourChanged() override { ++changes; }
    CContour& EditedContour() override { return contour; }
    double PickTolerance() const override { return 0.01; }
    double AuxPickTolerance() const override { return 0.01; }
    double ArcAngle() const override { return angle; }
    void SetArcAngle(double degrees) override { angle = degrees; }
    void EndPickMode() override { ++pickEnded; }

    ShowDoc& doc;
    CContour contour;
    double angle = 0.0;
    int changes = 0, pickEnded = 0;
};

class ContourEditDlgTest : public testing::Test {
public:
    void SetUp() override
    {
        ui = &fw::InstallScriptedUi();
        results = std::make_unique<Results>(ProblemElectrostatics, Square(2, 0, 0, 4),
                                            [](float x, float y) { return std::vector<float>{x + y, -1, -1}; });
        host = std::make_unique<Host>(*results->doc);
    }
    std::unique_ptr<CContourEditDlg> Open()
    {
        auto dlg = std::make_unique<CContourEditDlg>(*host);
        EXPECT_TRUE(dlg->CreateDialogWindow());
        dialogtest::Activate(*dlg);
        return dlg;
    }
    static void TypeInto(fw::Dialog& dlg, int id, const std::string& text)
    {
        dlg.GotoDlgCtrl(dlg.GetDlgItem(id));
        Pump();
        dialogtest::Retype(text);
        Pump();
    }
    static void Click(fw::Dialog& dlg, int id) { dialogtest::Click(dlg.GetDlgItem(id)); }
    void AddPoint(fw::Dialog& dlg, const char* a, const char* b)
    {
        TypeInto(dlg, IDC_CONTOUR_FIRST, a);
        TypeInto(dlg, IDC_CONTOUR_SECOND, b);
        Click(dlg, fw::IdOk);
    }

    fw::ScriptedUi* ui = nullptr;
    std::unique_ptr<Results> results;
    std::unique_ptr<Host> host;
};

TEST_F(ContourEditDlgTest, StartPointLinesArcsAndClosing)
{
    auto dlg = Open();
    EXPECT_EQ(dlg->GetDlgItemText(fw::IdOk), "Set Start Point");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_CONTOUR_FIRST_UNIT), "(m)");
    AddPoint(*dlg, "1", "1");
    EXPECT_EQ(dlg->GetDlgItemText(fw::IdOk), "Add Line");
    ASSERT_EQ(host->contour.m_nParts, 1);
    AddPoint(*dlg, "3", "1");
    CContourPart* p = host->contour.FirstPart();
    ASSERT_EQ(p->SegmentCount(), 1);   // the start point gave way to the line
    EXPECT_EQ(p->m_pFirst->Start().x, 1.0f);
    EXPECT_EQ(host->contour.m_nLastAction, kActionLine);
    // The same point again adds nothing.
    Click(*dlg, fw::IdOk);
    EXPECT_EQ(p->SegmentCount(), 1);

    // A quarter arc counter-clockwise, typed with the degree sign.
    TypeInto(*dlg, IDC_CONTOUR_ANGLE, "90\xC2\xB0");
    AddPoint(*dlg, "3", "3");
    ASSERT_EQ(p->SegmentCount(), 2);
    const CContourSegment* arc = p->GetLastSegment();
    EXPECT_FALSE(arc->IsClockwise());
    EXPECT_NEAR(arc->cx, 2.0, 1e-6);
    EXPECT_NEAR(arc->cy, 2.0, 1e-6);

    // Delete Last takes the arc away and refills the fields from the new end.
    Click(*dlg, IDC_CONTOUR_DELETE_LAST);
    EXPECT_EQ(p->SegmentCount(), 1);
    EXPECT_EQ(dlg->m_fFirst, 3.0f);
    EXPECT_EQ(dlg->m_fSecond, 1.0f);

    TypeInto(*dlg, IDC_CONTOUR_ANGLE, "0");
    AddPoint(*dlg, "3", "3");
    // The first point again closes the part and ends the dialog.
    AddPoint(*dlg, "1", "1");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(p->IsClosed());
    EXPECT_NEAR(host->contour.m_dArea, 2.0, 1e-6);
    EXPECT_EQ(host->pickEnded, 1);
    EXPECT_EQ(host->angle, 0.0);   // handed back
}

TEST_F(ContourEditDlgTest, ClosingAfterALoneStartPointAsks)
{
    auto dlg = Open();
    AddPoint(*dlg, "1", "2");
    ui->PushAnswer(fw::AnswerYes);
    Click(*dlg, fw::IdCancel);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text,
              "You have not enter ending point of the line.\nDo you want to continue adding of lines?");
    EXPECT_TRUE(dlg->isVisible()) << "Yes keeps adding";
    EXPECT_EQ(host->contour.m_nParts, 1);
    ui->PushAnswer(fw::AnswerNo);
    Click(*dlg, fw::IdCancel);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(host->contour.m_nParts, 0) << "No empties the contour";
}

TEST_F(ContourEditDlgTest, AngleTextsAndPolarEntry)
{
    struct Case {
        const char* text;
        bool valid;
        double degrees;
    };
    const Case cases[] = {
        {"-45\xC2\xB0", true, -45}, {"450", true, 90}, {"90a", false, 0}, {"90\xC2\xB0x", false, 0}, {"nan", false, 0},
    };
    auto dlg = Open();
    bool warned = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TypeInto(*dlg, IDC_CONTOUR_ANGLE, c.text);
        EXPECT_EQ(dlg->m_bInvalid != 0, !c.valid);
        if (c.valid) {
            EXPECT_EQ(dlg->m_dArcAngle, c.degrees);
        } else {
            ui->Clear();
            Click(*dlg, fw::IdOk);
            // Warned once while the focus stays in the field.
            ASSERT_EQ(ui->Messages().size(), warned ? 0u : 1u);
            if (!warned) {
                EXPECT_EQ(ui->Messages()[0].text, "Please enter a number");
            }
            warned = true;
            EXPECT_EQ(host->contour.m_nParts, 0) << "nothing added";
        }
    }
    TypeInto(*dlg, IDC_CONTOUR_ANGLE, "180");
    Click(*dlg, fw::IdCancel);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(host->angle, 180.0);

    // Polar: radius 2 at 90 degrees is (0, 2).
    results->doc->SetPolar(1);
    auto polar = Open();
    EXPECT_EQ(polar->GetDlgItemText(IDC_CONTOUR_SECOND_UNIT), "(deg)");
    AddPoint(*polar, "2", "90");
    ASSERT_EQ(host->contour.m_nParts, 1);
    const CContourSegment* s = host->contour.FirstPart()->m_pFirst;
    EXPECT_EQ(s->x0, 0.0f);
    EXPECT_EQ(s->y0, 2.0f);
    Click(*polar, IDC_CONTOUR_DIRECTION);   // refills the fields
    EXPECT_EQ(polar->m_fFirst, 2.0f);
    EXPECT_EQ(polar->m_fSecond, 90.0f);
}

TEST_F(ContourEditDlgTest, EveryControlShowsItsWholeText)
{
    // The buttons with their longest captions ("Set Start Point"), the arc
    // angle box with its longest entry, the labels and the unit captions of
    // the widest unit: nothing is cut off, and no control overlaps another.
    results->doc->SetLengthUnit(7);  // micron
    auto dlg = Open();
    QComboBox* box = dlg->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    int longest = 0;
    for (int i = 0; i < box->count(); ++i)
        longest = std::max(longest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QSize needed =
        box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(longest, box->fontMetrics().height()), box);
    EXPECT_GE(box->width(), needed.width()) << "the arc angle box cuts its entries";

    std::vector<QWidget*> controls;
    for (QWidget* w : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            controls.push_back(w);
    for (QWidget* w : controls) {
        const char* kind = w->metaObject()->className();
        // (Markup captions size themselves to what they draw.)
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        } else if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().contains(QLatin1Char('{'))) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
        EXPECT_TRUE(dlg->rect().contains(w->geometry())) << kind;
        for (QWidget* other : controls) {
            if (other != w && !qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(other)) {
                EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                    << kind << " overlaps " << other->metaObject()->className();
            }
        }
    }
    // The Add button with its other caption fits as well.
    Click(*dlg, fw::IdOk);
    EXPECT_EQ(dlg->GetDlgItemText(fw::IdOk), "Add Line");
    auto* add = qobject_cast<QAbstractButton*>(dlg->GetDlgItem(fw::IdOk));
    ASSERT_NE(add, nullptr);
    EXPECT_GE(add->width(), add->sizeHint().width());
}

}  // namespace
