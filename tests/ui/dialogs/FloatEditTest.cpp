// Float edits, linked groups and control groups in a live dialog.
#include "foundation/ui/FloatEdit.h"

#include <QLineEdit>
#include <QPushButton>

#include <cmath>

#include <gtest/gtest.h>

#include "ui/dialogs/DialogTestSupport.h"
#include "foundation/ui/ControlGroup.h"
#include "platform/qt/Dialog.h"

namespace {

using dialogtest::Activate;
using dialogtest::Pump;
using dialogtest::Retype;
using fw::ControlKind;

// Edits 1500-1502 (a group), 1510-1512 (one per mode), a check box, a
// static, a button and a last edit.
fw::DialogTemplate EditsTemplate()
{
    // The order of this list is the sibling order that the control-group test walks: after check
    // box 1028 come 1060, 1061, 1070 and finally 1080, which must stay last. The ids 1500 to 1502
    // must stay consecutive, as an edit group is given only its first and last id.
    return fw::DialogTemplate{
        9002,
        "Edits",
        200,
        120,
        {
            {ControlKind::Edit, 1500, "", 8, 8, 40, 12},
            {ControlKind::Edit, 1501, "", 52, 8, 40, 12},
            {ControlKind::Edit, 1502, "", 96, 8, 40, 12},
            {ControlKind::Edit, 1510, "", 8, 24, 40, 12},
            {ControlKind::Edit, 1511, "", 52, 24, 40, 12},
            {ControlKind::Edit, 1512, "", 96, 24, 40, 12},
            {ControlKind::CheckBox, 1028, "&Anisotropic", 8, 40, 60, 10},
            {ControlKind::Static, 1060, "E =", 8, 56, 20, 8},
            {ControlKind::Edit, 1061, "", 30, 54, 40, 12},
            {ControlKind::PushButton, 1070, "Go", 80, 54, 40, 14},
            {ControlKind::Edit, 1080, "", 8, 80, 40, 12},
        },
    };
}

// Counts the edit changes that reach the dialog, whatever the control's id. The tests compare the
// count before and after an action to tell typed changes, which must arrive, from texts set by the
// program, which must not.
class EditsDlg : public fw::Dialog {
public:
    EditsDlg() : fw::Dialog(EditsTemplate())
    {
        OnNotifyRange(fw::Notify::EditChange, 0, 65535, [this](int) { ++parentChanges; });
    }
    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(GetDlgItem(id)); }

    int parentChanges = 0;
};

class FloatEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dlg.Create());
        ASSERT_TRUE(Activate(dlg));
    }
    // A failed ASSERT in a helper leaves only the helper, not the calling test, so the test would
    // go on with the focus elsewhere.
    void Focus(int id)
    {
        dlg.GotoDlgCtrl(dlg.GetDlgItem(id));
        Pump();
        ASSERT_TRUE(dlg.GetDlgItem(id)->hasFocus());
    }

    EditsDlg dlg;
};

TEST_F(FloatEditTest, ZeroIsShownByMode)
{
    // The middle value is negative zero, which must be shown as "None" like any other zero and not
    // as "-0".
    float values[3] = {0, -0.0f, 0};
    CFloatEdit plain(&values[0], 0), none(&values[1], 1), empty(&values[2], 2);
    ASSERT_TRUE(plain.SubclassDlgItem(1510, dlg));
    ASSERT_TRUE(none.SubclassDlgItem(1511, dlg));
    ASSERT_TRUE(empty.SubclassDlgItem(1512, dlg));
    EXPECT_EQ(dlg.Edit(1510)->text(), "0");
    EXPECT_EQ(dlg.Edit(1511)->text(), "None");
    EXPECT_EQ(dlg.Edit(1512)->text(), "");
    // The edit holds a pointer to the float, so a value changed in code shows only after
    // UpdateText. Six digits in exponent form would be 1.23457e+06, eleven characters long, so the
    // rounded 1234570 is shown instead.
    values[1] = 1234567.0f;
    none.UpdateText();
    EXPECT_EQ(dlg.Edit(1511)->text(), "1234570") << "at most eight characters, six digits";
    EXPECT_EQ(dlg.parentChanges, 0) << "the program's texts do not reach the dialog";
}

struct TypedRow {
    const char* text;
    int mode;
    bool valid;
    float value;  // the value after typing (the old 7 when invalid)
};

// The limits are those of a float. 1e39 is above its largest value of about 3.4e38, and 1e-46
// would round to zero although zero was not typed. 1e-45 still rounds to the smallest float above
// zero, and 0e-50 is a real zero. Blank text and "none" count as zero in modes 1 and 2 but are
// refused in mode 0.
const TypedRow kTyped[] = {
    {"2.5", 0, true, 2.5f},
    {"  2.5  ", 0, true, 2.5f},
    {"2.5e3", 0, true, 2500.0f},
    {"-1e-3", 0, true, -0.001f},
    {"2.5 mm", 0, false, 7.0f},
    {"2,5", 0, false, 7.0f},
    {"", 0, false, 7.0f},
    {"None", 0, false, 7.0f},
    {"nan", 0, false, 7.0f},
    {"inf", 0, false, 7.0f},
    {"0x10", 0, false, 7.0f},
    {"1e39", 0, false, 7.0f},
    {"1e-46", 0, false, 7.0f},  // not zero, yet too small for a float
    {"-1e-46", 0, false, 7.0f},
    {"1e-46", 1, false, 7.0f},  // nor is it "None"
    {"0e-50", 0, true, 0.0f},
    {"1e-45", 0, true, 1e-45f},
    {"none", 1, true, 0.0f},
    {"NONE", 2, true, 0.0f},
    {"", 1, true, 0.0f},
    {"   ", 2, true, 0.0f},
    {"3", 1, true, 3.0f},
    {"Nonesuch", 1, false, 7.0f},
};

TEST_F(FloatEditTest, TypingParsesEveryChange)
{
    for (const TypedRow& row : kTyped) {
        // Each row starts again from 7, so a refused text is recognized by the 7 still being
        // there.
        float value = 7.0f;
        CFloatEdit edit(&value, row.mode);
        ASSERT_TRUE(edit.SubclassDlgItem(1080, dlg));
        Focus(1080);
        const int before = dlg.parentChanges;
        // The text must arrive as one change. Typed key by key, "2.5 mm" would pass through the
        // valid "2.5" and leave 2.5 in the value instead of the old 7.
        dialogtest::Paste(row.text);
        EXPECT_EQ(edit.GetError() == 0, row.valid) << '"' << row.text << "\" mode " << row.mode;
        EXPECT_EQ(value, row.value) << '"' << row.text << "\" mode " << row.mode;
        if (std::string(row.text) != "") {
            EXPECT_GT(dlg.parentChanges, before) << "typed changes reach the dialog";
        }
        std::string message;
        EXPECT_EQ(edit.GetError(&message), row.valid ? 0 : 1);
        EXPECT_EQ(message, row.valid ? "" : "Please enter a number");
        // The edit object lives for one row while control 1080 outlives it, so it lets go of the
        // control before the next row attaches a new one.
        edit.UnsubclassWindow();
    }
}

TEST_F(FloatEditTest, ProgramTextClearsTheInvalidFlagWithoutParsing)
{
    float value = 1.23456789f;
    CFloatEdit edit(&value, 0);
    ASSERT_TRUE(edit.SubclassDlgItem(1080, dlg));
    Focus(1080);
    Retype("x");
    ASSERT_EQ(edit.m_bInvalid, 1);
    const int before = dlg.parentChanges;
    edit.UpdateText();  // with the focus in the field
    EXPECT_EQ(edit.m_bInvalid, 0);
    EXPECT_EQ(dlg.Edit(1080)->text(), "1.23457");
    // Reading the shown text back would store 1.23457 and lose the later digits.
    EXPECT_EQ(value, 1.23456789f) << "the six digits shown are not read back into the value";
    EXPECT_EQ(dlg.parentChanges, before);
}

TEST_F(FloatEditTest, ADisabledFieldIsEmpty)
{
    float value = 4.0f;
    CFloatEdit edit(&value, 0);
    ASSERT_TRUE(edit.SubclassDlgItem(1080, dlg));
    // Disabling empties the field only. The empty text is not parsed as input, and the float
    // behind it is left alone.
    edit.EnableWindow(false);
    EXPECT_EQ(dlg.Edit(1080)->text(), "");
    // Changed while the field is disabled, to show that enabling takes the current value and not
    // the text from before.
    value = 5.0f;
    edit.EnableWindow(true);
    EXPECT_EQ(dlg.Edit(1080)->text(), "5");
    EXPECT_EQ(value, 5.0f);
}

TEST_F(FloatEditTest, GroupsStartLinkedOnEqualValues)
{
    float same[3] = {3, 3, 3};
    float other[3] = {3, 4, 3};
    // Whether a group is linked is decided in the constructor from the values alone, before any
    // control is attached.
    EXPECT_EQ(CFloatEditGroup(1500, 1502, same).m_bLinked, 1);
    EXPECT_EQ(CFloatEditGroup(1500, 1502, other).m_bLinked, 0);
    // Without an array the group keeps values of its own, one for each id: 1502 - 1500 + 1 = 3.
    // They are all zero, hence equal, so the group starts linked.
    CFloatEditGroup own(1500, 1502);
    EXPECT_EQ(own.m_bLinked, 1);
    EXPECT_EQ(own.m_bOwnValues, 1);
    EXPECT_EQ(own.m_nCount, 3);
    EXPECT_EQ(own.Value(2), 0.0f) << "the group's own values start at zero";
}

TEST_F(FloatEditTest, TypingIntoALinkedGroupCopiesToTheOthers)
{
    float values[3] = {3, 3, 3};
    // The array must hold a float for each id in the range, here three. It belongs to the test,
    // and the group writes into it.
    CFloatEditGroup group(1500, 1502, values);
    group.SubclassAll(dlg);
    EXPECT_EQ(dlg.Edit(1502)->text(), "3");
    Focus(1501);
    // The group records the focused edit by its index, so id 1501 is 1.
    EXPECT_EQ(group.m_nFocused, 1);
    Retype("5");
    EXPECT_EQ(dlg.Edit(1500)->text(), "5");
    EXPECT_EQ(dlg.Edit(1502)->text(), "5");
    EXPECT_EQ(values[0], 5.0f);
    EXPECT_EQ(values[1], 5.0f);
    EXPECT_EQ(values[2], 5.0f);
    // The "5" is accepted first, then "q" spoils the text. The invalid flag spreads to all three
    // edits, while the values keep the last accepted 5.
    Retype("5q");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(group.GetEdit(i).m_bInvalid, 1) << i;
        EXPECT_EQ(values[i], 5.0f) << i;
    }
}

TEST_F(FloatEditTest, AnUnlinkedGroupKeepsItsEditsApart)
{
    float values[2] = {3, 4};
    CFloatEditGroup group(1500, 1501, values);
    group.SubclassAll(dlg);
    Focus(1500);
    Retype("6");
    EXPECT_EQ(values[0], 6.0f);
    EXPECT_EQ(values[1], 4.0f);
    EXPECT_EQ(dlg.Edit(1501)->text(), "4");
    // Linking copies the first edit's text and value to the others.
    group.SetLinked(1);
    EXPECT_EQ(dlg.Edit(1501)->text(), "6");
    EXPECT_EQ(values[1], 6.0f);
}

TEST_F(FloatEditTest, ControlGroupsWalkSiblingsUpToTheStop)
{
    QWidget* check = dlg.GetDlgItem(1028);
    // After the check box: static, edit; the button ends the group.
    CControlGroup group(check, fw::DlgcButton);
    EXPECT_EQ(group.ContainsId(1060), 1);
    EXPECT_EQ(group.ContainsId(1061), 1);
    EXPECT_EQ(group.ContainsId(1070), 0);
    EXPECT_EQ(group.ContainsId(1028), 0) << "the first control is never a member";
    // The search passes over the static 1060 and returns the first member whose dialog code has
    // the wanted bit.
    EXPECT_EQ(group.FindByDlgCode(fw::DlgcHasSetSel), dlg.GetDlgItem(1061));
    group.EnableAndShow(false);
    EXPECT_FALSE(dlg.GetDlgItem(1061)->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(1061)->isHidden());
    EXPECT_TRUE(dlg.GetDlgItem(1070)->isVisible());
    group.EnableAndShow(true);
    EXPECT_TRUE(dlg.GetDlgItem(1061)->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(1061)->isVisible());
    // Enable changes only the enabled state, and the check box in front of the group is not
    // touched.
    group.Enable(0);
    EXPECT_FALSE(dlg.GetDlgItem(1060)->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(1028)->isEnabled());

    // Bounded by a last control; empty when first and last coincide; the
    // last child of the dialog has no group after it.
    CControlGroup toStatic(dlg, 1028, 0, 1060);
    // A last control given by id belongs to the group itself, whereas the control that matches a
    // stop code does not.
    EXPECT_EQ(toStatic.ContainsId(1060), 1);
    EXPECT_EQ(toStatic.ContainsId(1061), 0);
    EXPECT_EQ(CControlGroup(dlg, 1028, 0, 1028).ContainsId(1060), 0);
    EXPECT_EQ(CControlGroup(dlg, 1080, 0).ContainsId(1080), 0);
    // With every bit set in the mask, a null result shows that there is no member to match at all.
    EXPECT_EQ(CControlGroup(dlg, 1080, 0).FindByDlgCode(~0u), nullptr);
}

}  // namespace
