// Markup controls in a live dialog: they stay the controls they replace,
// size themselves to their text, and keep the states of their template.
//
// With VELLUMET_GRAB_DIR set, the dialog is also saved as a picture there
// (markup-dialog.png) for a look at it.
#include "foundation/ui/MarkupControls.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include <cstdlib>

#include <gtest/gtest.h>

#include "ui/dialogs/DialogTestSupport.h"
#include "foundation/ui/FloatEdit.h"
#include "foundation/ui/ValidatingDialog.h"
#include "platform/qt/DialogUnits.h"
#include "support/TestUi.h"

namespace {

using dialogtest::Activate;
using dialogtest::Click;
using dialogtest::Pump;
using fw::ControlKind;

// A dialog whose captions contain markup in braces is created live, and the tests look at the
// controls through the dialog, through Qt and as painted pictures. Creating the dialog attaches
// markup controls to the captions with a brace, while the list and the float edit are attached by
// hand in OnInitDialog. The fixture creates and activates a new dialog for every test, so focus
// events, clicks and widths start afresh. Sizes are compared with each other or with converted
// dialog units, as they depend on the font.
constexpr int kSigma = 1050, kUnit = 1051, kEdit = 1004, kCheck = 1028, kRadio = 1101, kRadio2 = 1102;
constexpr int kButton = 1060, kDefault = 1061, kList = 1070, kRadiation = 1080;

// A brace in the caption is what marks a control for markup, so "OK {}" carries an empty pair just
// to be taken over, while "Cancel" has none. The two disabled controls and the default button are
// there to show that these states survive.
fw::DialogTemplate MarkupTemplate()
{
    return fw::DialogTemplate{
        9301,
        "Heat Flux",
        240,
        150,
        {
            {ControlKind::GroupBox, fw::IdStatic, "Boundary", 4, 2, 232, 66},
            {ControlKind::CheckBox, kCheck, "&J{-o} =", 10, 14, 40, 10},
            {ControlKind::Edit, kEdit, "", 60, 12, 60, 12},
            {ControlKind::Static, kUnit, "(W/m{+2})", 124, 14, 40, 8},
            {ControlKind::Static, kSigma, "{gs}{-x}{++} =", 10, 32, 40, 8},
            {ControlKind::RadioButton, kRadio, "{ge}{-{gq}}", 60, 30, 40, 10, fw::StyleGroup},
            {ControlKind::RadioButton, kRadio2, "{gm}{-r}", 110, 30, 40, 10, fw::StyleDisabled},
            {ControlKind::CheckBox, kRadiation, "&Radiation: F{-n} = {gb}·k{-sb}·(T{+4} - T{-o}{+4})", 10, 48, 220, 10},
            {ControlKind::ListBox, kList, "", 8, 72, 100, 40},
            {ControlKind::PushButton, kButton, "{gD}T", 120, 76, 40, 14, fw::StyleDisabled},
            {ControlKind::PushButton, kDefault, "OK {}", 180, 76, 50, 14, fw::StyleDefault},
            {ControlKind::PushButton, fw::IdCancel, "Cancel", 180, 94, 50, 14},
        },
    };
}

// Logs the focus changes of buttons as "+id" and "-id" in the order they arrive, and counts the
// clicks of kButton. The handlers are set in the constructor, before the window exists, so nothing
// that happens during creation is missed.
class MarkupDlg : public CValidatingDialog {
public:
    MarkupDlg() : CValidatingDialog(MarkupTemplate())
    {
        OnNotifyRange(fw::Notify::ButtonSetFocus, 0, 65535, [this](int id) { focusEvents.push_back(std::string(1, '+').append(std::to_string(id))); });
        OnNotifyRange(fw::Notify::ButtonKillFocus, 0, 65535, [this](int id) { focusEvents.push_back(std::string(1, '-').append(std::to_string(id))); });
        OnNotify(fw::Notify::ButtonClicked, kButton, [this] { ++buttonClicks; });
    }
    bool OnInitDialog() override
    {
        CValidatingDialog::OnInitDialog();
        // The list is attached before its lines are added, and the base class has done its own
        // set-up by then.
        m_list.SubclassDlgItem(kList, *this);
        for (const char* line : {"|E|", "E{-x}", "{gf} (Wb)", "B{-y}{+2}"})
            AddString(kList, line);
        m_edit.SubclassDlgItem(kEdit, *this);
        return true;
    }

    float m_fValue = 25.0f;
    // Takes the address of m_fValue, which is therefore declared before it and lives longer.
    CFloatEdit m_edit{&m_fValue, 0};
    CMarkupListBox m_list;
    std::vector<std::string> focusEvents;
    int buttonClicks = 0;
};

class MarkupControlsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dlg.Create());
        ASSERT_TRUE(Activate(dlg));
    }
    MarkupDlg dlg;
};

TEST_F(MarkupControlsTest, EveryCaptionWithABraceIsTakenOver)
{
    for (int id : {kCheck, kUnit, kSigma, kRadio, kRadio2, kRadiation, kButton, kDefault})
        EXPECT_NE(dlg.FindControl(id)->attached, nullptr) << id;
    EXPECT_EQ(dlg.FindControl(fw::IdCancel)->attached, nullptr);
    EXPECT_EQ(dlg.FindControl(fw::IdStatic)->attached, nullptr) << "a group box stays a group box";
    // The eight controls checked above and no more: the edit and the list, attached by hand, are
    // not counted here.
    EXPECT_EQ(dlg.m_markupControls.Count(), 8u);
    // The text comes back as written, with its braces and ampersand, not as it is drawn.
    EXPECT_EQ(dlg.GetDlgItemText(kCheck), "&J{-o} =");
}

TEST_F(MarkupControlsTest, AStaticMovesUpAndFitsItsText)
{
    QWidget* unit = dlg.GetDlgItem(kUnit);
    const QRect templ = fw::DialogUnitsToPixels(dlg.font(), 124, 14, 40, 8);
    // The static keeps its left edge and sits three pixels above the place its template gives.
    EXPECT_EQ(unit->pos(), QPoint(templ.x(), templ.y() - 3));
    const int before = unit->width();
    dlg.SetDlgItemText(kUnit, "(W/m{+2}) per kelvin");
    EXPECT_GT(unit->width(), before);
    EXPECT_EQ(dlg.GetDlgItemText(kUnit), "(W/m{+2}) per kelvin");
    // The new text is kept by the attached markup control, so it has to be read through
    // GetDlgItemText; the QLabel still returns the first caption.
    EXPECT_EQ(qobject_cast<QLabel*>(unit)->text(), "(W/m{+2})") << "the window keeps its template caption";
}

TEST_F(MarkupControlsTest, ACheckBoxStillChecksAndReportsItsFocus)
{
    auto* box = qobject_cast<QCheckBox*>(dlg.GetDlgItem(kCheck));
    // Click moves the focus to the box before it presses, which logs "+1028". Moving on to the
    // edit logs "-1028". The edit is no button and adds nothing, so the list holds exactly these
    // two.
    Click(box);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(dlg.IsDlgButtonChecked(kCheck), 1);
    dlg.GotoDlgCtrl(dlg.GetDlgItem(kEdit));
    Pump();
    const std::vector<std::string> expected = {"+1028", "-1028"};
    EXPECT_EQ(dlg.focusEvents, expected);
}

TEST_F(MarkupControlsTest, AMarkupButtonKeepsItsDisabledAndDefaultStates)
{
    auto* disabled = qobject_cast<QPushButton*>(dlg.GetDlgItem(kButton));
    auto* def = qobject_cast<QPushButton*>(dlg.GetDlgItem(kDefault));
    EXPECT_FALSE(disabled->isEnabled());
    // Both ways in are tried: mouse events sent to the widget, and Qt's own click().
    Click(disabled);
    disabled->click();
    EXPECT_EQ(dlg.buttonClicks, 0) << "a button disabled in its template cannot be clicked";
    EXPECT_TRUE(def->isDefault());
    EXPECT_EQ(dlg.GetDlgItemText(kDefault), "OK {}");
}

TEST_F(MarkupControlsTest, ALongerCaptionWidensAButtonAShorterOneDoesNotShrinkIt)
{
    QWidget* button = dlg.GetDlgItem(kDefault);
    const int width = button->width();
    dlg.SetDlgItemText(kDefault, "A much longer caption {}");
    const int wider = button->width();
    EXPECT_GT(wider, width);
    // Far shorter than the caption before it, yet the width stays at the widest reached so far.
    dlg.SetDlgItemText(kDefault, "{}");
    EXPECT_EQ(button->width(), wider);
}

TEST_F(MarkupControlsTest, DisabledControlsPaintEmbossedAndRepaintWhenEnabled)
{
    // Painting a disabled radio button and enabling it must work without a
    // trace of the disabled look: compare with a fresh enabled paint.
    QWidget* radio = dlg.GetDlgItem(kRadio2);
    const QImage disabledLook = radio->grab().toImage();
    radio->setEnabled(true);
    Pump();
    const QImage enabledLook = radio->grab().toImage();
    EXPECT_NE(disabledLook, enabledLook);
    // The second disabled picture must equal the first pixel for pixel, which shows that the
    // enabled paint in between left nothing behind.
    radio->setEnabled(false);
    Pump();
    EXPECT_EQ(radio->grab().toImage(), disabledLook);
}

TEST_F(MarkupControlsTest, ListLinesAreAsHighAsTheirMarkup)
{
    auto* list = qobject_cast<QListWidget*>(dlg.GetDlgItem(kList));
    ASSERT_EQ(list->count(), 4);
    // Every line, with or without scripts, is one markup line high.
    const int h0 = list->visualItemRect(list->item(0)).height();
    const int h3 = list->visualItemRect(list->item(3)).height();
    EXPECT_EQ(h0, h3);
    // Higher than a plain line of the same font, which leaves room for the raised and lowered
    // scripts.
    EXPECT_GT(h0, QFontMetrics(list->font()).height());
}

TEST_F(MarkupControlsTest, TheDialogReadsWell)
{
    // Nothing lies over a control: at its middle the window finds the
    // control itself (sized to their texts, markup controls grow).
    for (const fw::ControlTemplate& c : MarkupTemplate().controls) {
        // The group box encloses other controls, so its middle may belong to one of them. Here it
        // is at 120, 35 in dialog units, inside the template rectangle of kRadio2 (110 to 150
        // across, 30 to 40 down).
        if (c.kind == ControlKind::GroupBox)
            continue;
        QWidget* w = dlg.GetDlgItem(c.id);
        ASSERT_NE(w, nullptr) << c.id;
        QWidget* hit = dlg.childAt(w->mapTo(&dlg, w->rect().center()));
        // childAt returns the innermost widget, which for the list may be a child inside it, so a
        // descendant counts as a hit too.
        EXPECT_TRUE(hit == w || w->isAncestorOf(hit))
            << c.id << " lies under " << (hit ? hit->metaObject()->className() : "nothing");
    }
    // Every enabled markup caption is drawn: dark text on the light window,
    // right of the image of a check box or radio button, within the control.
    const QImage image = dlg.grab().toImage();
    // kRadio2 is left out because it is disabled and painted in another way.
    for (int id : {kCheck, kUnit, kSigma, kRadio, kRadiation}) {
        QWidget* w = dlg.GetDlgItem(id);
        const bool button = id != kUnit && id != kSigma;
        // For check boxes and radio buttons the first 18 pixels are cut off, as the dark lines of
        // their image would otherwise be counted as text.
        const QRect r = QRect(w->mapTo(&dlg, QPoint(0, 0)), w->size()).adjusted(button ? 18 : 0, 0, 0, 0);
        int dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(image.pixel(x, y)) < 110)
                    ++dark;
        // A low bar on purpose: it tells drawn text from an empty area without depending on the
        // font's exact shapes.
        EXPECT_GT(dark, 6) << id;
    }
    // Without the variable no file is written, and the result of saving has no effect on the test.
    if (const char* dir = std::getenv("VELLUMET_GRAB_DIR"))
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/markup-dialog.png"));
}

}  // namespace
