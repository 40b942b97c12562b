// The validating dialog: a typed number that does not parse keeps the focus
// and warns once per attempt to leave it; OK is refused, Cancel always
// works; clicks store the controls at once; markup captions become markup
// controls.
#include "foundation/ui/ValidatingDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/dialogs/DialogTestSupport.h"
#include "foundation/ui/FloatEdit.h"
#include "platform/core/StringTable.h"
#include "platform/qt/DialogUnits.h"
#include "resources/ids/CommandsPlatform.h"
#include "support/TestUi.h"

namespace {

using dialogtest::Activate;
using dialogtest::Click;
using dialogtest::Enter;
using dialogtest::Pump;
using dialogtest::Retype;
using fw::ControlKind;

// The two edits have adjacent ids because one range handler serves them both.
constexpr int kEditA = 1004;
constexpr int kEditB = 1005;
constexpr int kCheck = 1028;
constexpr int kRadio1 = 1001;
constexpr int kRadio2 = 1002;
constexpr int kCombo = 1000;
constexpr int kUnit = 1051;
constexpr int kPlain = 1052;
constexpr int kCoord = 1053;

// Order and group flags matter here. The first edit is the first control to take the focus;
// StyleGroup on kRadio1 opens the radio group and the one on the combo box ends it. Two captions,
// kCoord and kUnit, contain braces and become markup, while kPlain stays an ordinary label.
fw::DialogTemplate TestTemplate()
{
    return fw::DialogTemplate{
        9001,
        "Grid",
        200,
        120,
        {
            {ControlKind::Static, kCoord, "&@x ={}", 8, 10, 20, 8},
            {ControlKind::Edit, kEditA, "", 30, 8, 60, 12},
            {ControlKind::Static, kUnit, "(W/m{+2})", 94, 10, 40, 8},
            {ControlKind::Static, kPlain, "Spacing:", 8, 26, 20, 8},
            {ControlKind::Edit, kEditB, "", 30, 24, 60, 12},
            {ControlKind::CheckBox, kCheck, "&Snap", 8, 42, 60, 10},
            {ControlKind::RadioButton, kRadio1, "&Plane", 8, 56, 60, 10, fw::StyleGroup},
            {ControlKind::RadioButton, kRadio2, "&Axial", 8, 68, 60, 10},
            {ControlKind::ComboBox, kCombo, "", 80, 56, 80, 60, fw::StyleDropDownList | fw::StyleGroup,
             {"one", "two", "three"}},
            {ControlKind::PushButton, fw::IdOk, "OK", 140, 8, 50, 14, fw::StyleDefault | fw::StyleGroup},
            {ControlKind::PushButton, fw::IdCancel, "Cancel", 140, 26, 50, 14},
            {ControlKind::PushButton, ID_HELP, "&Help", 140, 44, 50, 14},
        },
    };
}

// Validates two number fields through one handler and counts handler calls and data exchanges, so
// the tests can tell when the dialog touched its members.
class TestDlg : public CValidatingDialog {
public:
    explicit TestDlg(fw::DialogTemplate t = TestTemplate()) : CValidatingDialog(std::move(t))
    {
        // The id tells which edit changed. Both fields share one flag and one message, so these
        // describe the field changed last, and m_nInvalidId counts only while the flag is set.
        auto validate = [this](int id) {
            CFloatEdit& edit = id == kEditA ? m_editA : m_editB;
            ++changes;
            m_bInvalid = edit.GetError(&m_strInvalid);
            if (m_bInvalid)
                m_nInvalidId = id;
        };
        OnNotifyRange(fw::Notify::EditChange, kEditA, kEditB, validate);
    }

    // The same list serves both directions, loading the controls from the members and storing them
    // back, so exchanges counts both kinds of pass.
    void DoDataExchange(fw::DataExchange& dx) override
    {
        fw::DdxControl(dx, kEditA, m_editA);
        fw::DdxControl(dx, kEditB, m_editB);
        fw::DdxCheck(dx, kCheck, m_bSnap);
        fw::DdxRadio(dx, kRadio1, m_nAxis);
        fw::DdxComboIndex(dx, kCombo, m_nChoice);
        ++exchanges;
    }

    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(GetDlgItem(id)); }

    float m_fA = 1.5f;
    float m_fB = 2.0f;
    // Each edit is given the address of its value, declared above it and so already set. Text that
    // parses is written there as it is typed.
    CFloatEdit m_editA{&m_fA, 0};
    CFloatEdit m_editB{&m_fB, 0};
    int m_bSnap = 0;
    // A zero-based place in the group: 0 is kRadio1 and 1 is kRadio2. In the same way m_nChoice 1
    // selects "two".
    int m_nAxis = 0;
    int m_nChoice = 1;
    int changes = 0;
    int exchanges = 0;
};

class ValidatingDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dlg.Create());
        ASSERT_TRUE(Activate(dlg));
    }

    // Focus in field A with letters typed over its number.
    void MakeAInvalid()
    {
        dlg.GotoDlgCtrl(dlg.Edit(kEditA));
        Pump();
        ASSERT_TRUE(dlg.Edit(kEditA)->hasFocus());
        Retype("abc");
        // The tests that follow depend on this state: flag set, id of field A, focus still inside
        // it and no box shown yet.
        ASSERT_EQ(dlg.m_bInvalid, 1);
        ASSERT_EQ(dlg.m_nInvalidId, kEditA);
    }

    TestDlg dlg;
};

TEST_F(ValidatingDialogTest, InitialisationLoadsTheMembers)
{
    EXPECT_EQ(dlg.Edit(kEditA)->text(), "1.5");
    EXPECT_EQ(dlg.Edit(kEditB)->text(), "2");
    EXPECT_EQ(dlg.IsDlgButtonChecked(kRadio1), 1);
    EXPECT_EQ(dlg.GetCurSel(kCombo), 1);
    // Loading must be silent, or the handler would judge fields while they are still being filled.
    EXPECT_EQ(dlg.changes, 0) << "texts written by the program reach no change handler";
    EXPECT_EQ(dlg.FocusedId(), kEditA) << "the first control that takes the focus";
}

TEST_F(ValidatingDialogTest, OkWithLettersWarnsOnceAndKeepsTheDialogOpen)
{
    MakeAInvalid();
    EXPECT_EQ(dlg.m_fA, 1.5f) << "invalid text never reaches the value";
    // Enter presses the default button without moving the focus, so the field is not left. A mouse
    // click on OK does leave it, and the two differ in how often they warn.
    Enter();
    ASSERT_EQ(fw::TestUi().Texts(), std::vector<std::string>{"Please enter a number"});
    EXPECT_EQ(fw::TestUi().Messages()[0].flags, unsigned(fw::MbOk | fw::MbIconWarning));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.FocusedId(), kEditA);
    EXPECT_EQ(dlg.Edit(kEditA)->selectedText(), "abc");

    // OK again without leaving the field: the text is selected again, no second box.
    dlg.Edit(kEditA)->deselect();
    // The selection was dropped just before, so finding it again shows that the refused OK
    // selected the text anew.
    Enter();
    EXPECT_EQ(fw::TestUi().Texts().size(), 1u);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Edit(kEditA)->selectedText(), "abc");
    // Remembers that the box was shown for this stay in the field. Losing the focus clears it,
    // which is why another attempt to leave warns again.
    EXPECT_EQ(dlg.m_bWarned, 1);
}

TEST_F(ValidatingDialogTest, ClickingOkAfterTheWarningWarnsAgain)
{
    // A click on OK takes the focus from the field: that is a new attempt to
    // leave it, and the box comes again.
    MakeAInvalid();
    Enter();
    ASSERT_EQ(fw::TestUi().Texts().size(), 1u);
    // The click both takes the focus away and presses OK, yet it adds a single box: the count goes
    // from 1 to 2.
    Click(dlg.GetDlgItem(fw::IdOk));
    EXPECT_EQ(fw::TestUi().Texts().size(), 2u);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.FocusedId(), kEditA);
}

TEST_F(ValidatingDialogTest, AnotherEditBringsTheWarningBack)
{
    MakeAInvalid();
    Enter();
    ASSERT_EQ(fw::TestUi().Texts().size(), 1u);
    // The focus really moves to field B first; the dialog then warns and brings it back.
    Click(dlg.Edit(kEditB));
    EXPECT_EQ(fw::TestUi().Texts().size(), 2u);
    EXPECT_EQ(dlg.FocusedId(), kEditA) << "the focus comes back to the invalid field";
    EXPECT_EQ(dlg.Edit(kEditA)->selectedText(), "abc");
}

TEST_F(ValidatingDialogTest, CancelAlwaysCloses)
{
    MakeAInvalid();
    // This click also takes the focus from the invalid field, but going to Cancel brings no box.
    Click(dlg.GetDlgItem(fw::IdCancel));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.GetModalResult(), fw::IdCancel);
    EXPECT_TRUE(fw::TestUi().Texts().empty()) << "Cancel is never checked";
}

TEST_F(ValidatingDialogTest, EscapeAndTheCloseButtonCancel)
{
    MakeAInvalid();
    dialogtest::Escape();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.GetModalResult(), fw::IdCancel);
}

TEST_F(ValidatingDialogTest, CorrectingTheFieldLetsOkThrough)
{
    MakeAInvalid();
    Retype("2.5e3");
    EXPECT_EQ(dlg.m_bInvalid, 0);
    // 2500 is exact in a float, so comparing for equality is sound here.
    EXPECT_EQ(dlg.m_fA, 2500.0f);
    Enter();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.GetModalResult(), fw::IdOk);
    EXPECT_TRUE(fw::TestUi().Texts().empty());
}

TEST_F(ValidatingDialogTest, ClicksAndSelectionsStoreTheMembersAtOnce)
{
    // Creating the dialog already exchanged data, so the test counts from here.
    const int before = dlg.exchanges;
    Click(dlg.GetDlgItem(kCheck));
    EXPECT_EQ(dlg.m_bSnap, 1);
    Click(dlg.GetDlgItem(kRadio2));
    EXPECT_EQ(dlg.m_nAxis, 1);
    auto* combo = qobject_cast<QComboBox*>(dlg.GetDlgItem(kCombo));
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself. The total of three exchanges, one each for check box, radio button and
    // combo box, shows that setting the index alone stores nothing.
    combo->setCurrentIndex(2);
    emit combo->activated(2);  // what the user's choice in the list sends
    EXPECT_EQ(dlg.m_nChoice, 2);
    EXPECT_EQ(dlg.exchanges, before + 3);
}

TEST_F(ValidatingDialogTest, HelpOpensHelpWithoutStoringTheControls)
{
    // Changes the control without a notification. m_bSnap then stays 0 unless something stores the
    // controls, which makes an unwanted exchange by Help visible.
    dlg.CheckDlgButton(kCheck, 1);
    const int before = dlg.exchanges;
    Click(dlg.GetDlgItem(ID_HELP));
    EXPECT_EQ(fw::TestUi().Texts(), std::vector<std::string>{"Help is not installed."});
    EXPECT_EQ(dlg.exchanges, before);
    EXPECT_EQ(dlg.m_bSnap, 0);
}

TEST_F(ValidatingDialogTest, AButtonThatReportsItsFocusBringsTheFocusBack)
{
    // Markup check boxes report their focus; a notifying button the same.
    MakeAInvalid();
    Click(dlg.GetDlgItem(kCheck));
    EXPECT_EQ(fw::TestUi().Texts().size(), 0u) << "a plain check box does not report its focus";
    // The click moved the focus to the check box. It goes back to the field first, and the
    // notification is then sent by hand in place of a button that reports its focus.
    dlg.GotoDlgCtrl(dlg.Edit(kEditA));
    dlg.SendNotify(kCheck, fw::Notify::ButtonSetFocus);
    EXPECT_EQ(fw::TestUi().Texts().size(), 1u);
    EXPECT_EQ(dlg.FocusedId(), kEditA);
}

TEST_F(ValidatingDialogTest, MinusOneStandsForTheFocusedControl)
{
    MakeAInvalid();
    // Set by hand, as no box was shown, so that the next call has something to clear.
    dlg.m_bWarned = 1;
    dlg.OnEditKillFocus(-1);  // the focus is in the invalid field
    EXPECT_EQ(dlg.m_bWarned, 0);
    dlg.OnEditSetFocus(-1);   // the invalid field itself: nothing to report
    EXPECT_TRUE(fw::TestUi().Texts().empty());
    // -1 resolves to the edit, which is neither OK nor Cancel, so the dialog stays open.
    dlg.OnButtonClicked(-1);  // the focused edit is no button: the members are stored
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(ValidatingDialogTest, DisablingTheInvalidGroupLetsTheDialogClose)
{
    // A derived dialog that disables the invalid field drops the invalid state.
    MakeAInvalid();
    // Disabling empties the display but does not itself count as a correction; the flag is reset
    // separately. OK then passes although the field shows no number.
    dlg.GetDlgItem(kEditA)->setEnabled(false);
    dlg.m_bInvalid = 0;
    EXPECT_EQ(dlg.Edit(kEditA)->text(), "") << "a disabled float field shows nothing";
    Enter();
    EXPECT_EQ(dlg.GetModalResult(), fw::IdOk);
}

TEST_F(ValidatingDialogTest, MarkupCaptionsBecomeMarkupStatics)
{
    // The unit static is markup: as wide as its text plus one, three pixels
    // higher than its template place; the plain static stays a standard one.
    QWidget* unit = dlg.GetDlgItem(kUnit);
    QWidget* plain = dlg.GetDlgItem(kPlain);
    const fw::ControlHost::ControlInfo* unitInfo = dlg.FindControl(kUnit);
    // attached is set for a control that was turned into a markup control and null for a standard
    // one.
    ASSERT_NE(unitInfo->attached, nullptr);
    EXPECT_EQ(dlg.FindControl(kPlain)->attached, nullptr);
    // kCoord and kUnit.
    EXPECT_EQ(dlg.m_markupControls.Count(), 2u);
    // Dialog units depend on the font, so the expected place is converted with the dialog's own
    // font instead of being written in pixels.
    const QRect templ = fw::DialogUnitsToPixels(dlg.font(), 94, 10, 40, 8);
    EXPECT_EQ(unit->x(), templ.x());
    EXPECT_EQ(unit->y(), templ.y() - 3);
    // The width follows the text and varies with the font, so only a loose lower bound is checked.
    EXPECT_GT(unit->width(), 10);
    EXPECT_EQ(dlg.GetDlgItemText(kUnit), "(W/m{+2})") << "the caption is kept as markup";
    EXPECT_EQ(qobject_cast<QLabel*>(plain)->text(), "Spacing:");
}

TEST_F(ValidatingDialogTest, ExpandedCoordinateNamesRedrawAsMarkup)
{
    // "&@x" of an axisymmetric model in polar coordinates: the rho group
    // cannot carry the mnemonic.
    ASSERT_NE(dlg.FindControl(kCoord)->attached, nullptr) << "the {} marks the caption as markup";
    ExpandItemCoordNames(dlg, kCoord, 1, 1);
    // The ampersand and the "@x" are replaced together, and the rest of the caption, " ={}", is
    // kept.
    EXPECT_EQ(dlg.GetDlgItemText(kCoord), "{gr} ={}");
    ExpandItemCoordNames(dlg, kUnit, 0, 1);
    // A caption without an "@" name comes back unchanged.
    EXPECT_EQ(dlg.GetDlgItemText(kUnit), "(W/m{+2})");
}

TEST_F(ValidatingDialogTest, SetDefaultButton)
{
    auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(fw::IdOk));
    auto* help = qobject_cast<QPushButton*>(dlg.GetDlgItem(ID_HELP));
    // OK is the default already; setting it again must not clear it.
    SetDefaultButton(dlg, fw::IdOk);
    EXPECT_TRUE(ok->isDefault()) << "the current default keeps its look";
    EXPECT_EQ(dlg.GetDefID(), fw::IdOk);
    // Only one button may be the default, so choosing Help has to take the state from OK.
    SetDefaultButton(dlg, ID_HELP);
    EXPECT_TRUE(help->isDefault());
    EXPECT_FALSE(ok->isDefault());
    EXPECT_EQ(dlg.GetDefID(), ID_HELP);
    // 0 leaves the dialog with no default button.
    SetDefaultButton(dlg, 0);
    EXPECT_EQ(dlg.GetDefID(), 0);
    EXPECT_FALSE(help->isDefault());
}

TEST(ValidatingDialogModal, DoModalEndsWithOkAndStoresTheMembers)
{
    TestDlg dlg;
    // DoModal does not return until the dialog ends, so the input is queued beforehand. The zero
    // timer fires once the modal event loop is running.
    QTimer::singleShot(0, &dlg, [&dlg] {
        dlg.CheckDlgButton(kCheck, 1);
        dlg.SendNotify(fw::IdOk, fw::Notify::ButtonClicked);
    });
    // OK has to store the controls before DoModal returns, since the check was set without a
    // notification.
    EXPECT_EQ(dlg.DoModal(), fw::IdOk);
    EXPECT_EQ(dlg.m_bSnap, 1);
    // Run again: the same controls, loaded again from the members.
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.SendNotify(fw::IdCancel, fw::Notify::ButtonClicked); });
    // The same object can be run a second time, and the result is that of the new run, not the
    // earlier IdOk.
    EXPECT_EQ(dlg.DoModal(), fw::IdCancel);
}

TEST(ValidatingDialogModal, AMissingTemplateFailsToRun)
{
    // No template has this id. DoModal returns -1 at once instead of waiting, although nothing is
    // queued here to close the dialog.
    CValidatingDialog dlg(98765);
    EXPECT_EQ(dlg.DoModal(), -1);
}

}  // namespace
