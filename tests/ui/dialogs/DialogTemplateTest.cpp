// Dialog templates: the script reader (strict, with file and line in every
// complaint), the registry, and controls made in dialog units.
#include "platform/qt/DialogTemplate.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/DialogUnits.h"

namespace {

using fw::ControlKind;

// A small script is parsed into dialog templates, and the same text later feeds a live dialog, so
// the reader and the control maker are checked against one source. The parse test uses both
// dialogs of the script, and the live test builds the second. The refusal table covers scripts
// that must throw, and the registry test works on templates built in code. Tests with a live
// dialog create its window first, as the controls are looked up only after that.
const char* const kScript = R"(# the solving progress window
dialog 1004 186 82 ""
  static   1005  8 14 172  8 ""
  progress 1003  7 32 172 13
  static   1092  7  3 172  8 "" hidden
  button   2   129 61  50 14 "Cancel" default
end

dialog 1075 260 140 "Edit New \"Problem\" Parameters"
  combo 1000 8 8 100 60 droplist group
    item "Electrostatics"
    item @3027
  radio 1001 8 30 60 10 "&Plane-parallel" group
  radio 1002 8 42 60 10 "&Axisymmetric"
  static -1 8 60 60 8 @1101 noprefix
  custom 1050 8 80 100 40 "" class=GraphCtrl border
end
)";

TEST(DialogTemplate, ScriptReadsEveryField)
{
    // Dialogs and controls keep the order of the script and are indexed from zero, so
    // t[0].controls[3] is the Cancel button on the fourth control line. The leading comment and
    // the blank line between the dialogs add nothing to the result.
    const std::vector<fw::DialogTemplate> t = fw::ParseDialogScript(kScript, "test.dlg");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].id, 1004);
    EXPECT_EQ(t[0].cx, 186);
    EXPECT_EQ(t[0].cy, 82);
    ASSERT_EQ(t[0].controls.size(), 4u);
    // The script puts the rectangle before the caption, the constructor puts it after: "129 61 50
    // 14" is x, y, width and height. Comparing whole controls checks every field that their
    // equality covers.
    const fw::ControlTemplate expected(ControlKind::PushButton, 2, "Cancel", 129, 61, 50, 14, fw::StyleDefault);
    EXPECT_EQ(t[0].controls[3], expected);
    EXPECT_EQ(t[0].controls[2].style, unsigned(fw::StyleHidden));
    EXPECT_EQ(t[0].controls[1].kind, ControlKind::ProgressBar);

    EXPECT_EQ(t[1].caption.Resolve(), "Edit New \"Problem\" Parameters");
    const fw::ControlTemplate& combo = t[1].controls[0];
    // The flags droplist and group end up as two bits of one style word. The whole word is
    // compared, so an unexpected extra flag fails as well.
    EXPECT_EQ(combo.style, unsigned(fw::StyleDropDownList | fw::StyleGroup));
    ASSERT_EQ(combo.items.size(), 2u);
    // An item written as @3027 keeps its string number, and its text comes from the string table
    // only when Resolve is called.
    EXPECT_EQ(combo.items[1].GetStringId(), 3027);
    EXPECT_EQ(combo.items[1].Resolve(), "None");
    EXPECT_EQ(t[1].controls[3].id, fw::IdStatic);
    EXPECT_EQ(t[1].controls[3].caption.Resolve(), "Browse Files");
    EXPECT_EQ(t[1].controls[4].className, "GraphCtrl");
    EXPECT_EQ(t[1].FindControl(1002)->caption.Resolve(), "&Axisymmetric");
}

TEST(DialogTemplate, BadScriptsAreRefusedWithTheirLine)
{
    // The expected message holds the whole text: the name passed to the reader, the line counted
    // from 1, then the complaint. A missing 'end' is reported at the last line read, so the
    // two-line script of dialog 1 gives "bad.dlg:2".
    struct Row {
        const char* script;
        const char* message;
    };
    const Row rows[] = {
        {"static 1 0 0 1 1", "bad.dlg:1: a control outside a dialog"},
        {"dialog 1 10 10 \"\"\n  static 1 0 0 1 1", "bad.dlg:2: missing 'end' of dialog 1"},
        {"dialog 1 10 10 \"\"\n  slider 1 0 0 1 1\nend", "bad.dlg:2: unknown control kind 'slider'"},
        {"dialog 1 10 10 \"\"\n  static 1 0 0 1 1 \"a\" shiny\nend", "bad.dlg:2: unknown flag 'shiny'"},
        {"dialog 1 10 10 \"\"\n  static 1 0 0 -1 1\nend", "bad.dlg:2: a negative size"},
        {"dialog 1 10 10 \"\"\n  static x 0 0 1 1\nend", "bad.dlg:2: bad number 'x'"},
        {"dialog 1 10 10 \"\"\n  static 1 0 0 1\nend", "bad.dlg:2: a control needs an id and a rectangle"},
        {"dialog 1 10 10 \"\"\n  static 1 0 0 1 1 \"open\nend", "bad.dlg:2: a text without its closing quote"},
        {"dialog 1 10 10 \"\"\n  item \"x\"\nend", "bad.dlg:2: 'item' before any control"},
        {"dialog 1 10 10 \"\"\n  static 1 0 0 1 1\n  item \"x\"\nend", "bad.dlg:3: 'item' after a control that holds no list"},
        {"dialog 1 10 10 \"\"\n  custom 1 0 0 1 1\nend", "bad.dlg:2: a custom control needs class=Name"},
        {"dialog 1 10 10 \"\"\ndialog 2 10 10 \"\"", "bad.dlg:2: 'dialog' inside a dialog (missing 'end')"},
        {"end", "bad.dlg:1: 'end' without a dialog"},
        {"dialog 1 10 10 \"a\\q\"\nend", "bad.dlg:1: unknown escape \\q"},
        {"dialog 1 10 10 @x\nend", "bad.dlg:1: bad number 'x'"},
    };
    for (const Row& row : rows) {
        try {
            fw::ParseDialogScript(row.script, "bad.dlg");
            // Reached only if the parser did not throw. ADD_FAILURE does not stop the loop, so the
            // remaining rows are still tried.
            ADD_FAILURE() << "accepted: " << row.script;
        } catch (const fw::TextError& e) {
            EXPECT_EQ(e.Message(), row.message) << row.script;
        }
    }
}

TEST(DialogTemplate, RegistryFindsByIdAndLaterRegistrationsWin)
{
    fw::RegisterDialogTemplate(fw::DialogTemplate{9401, "First", 10, 10, {}});
    ASSERT_NE(fw::FindDialogTemplate(9401), nullptr);
    EXPECT_EQ(fw::FindDialogTemplate(9401)->caption.Resolve(), "First");
    // The template is looked up again after the second registration; no pointer from an earlier
    // lookup is used past this call.
    fw::RegisterDialogTemplate(fw::DialogTemplate{9401, "Second", 10, 10, {}});
    EXPECT_EQ(fw::FindDialogTemplate(9401)->caption.Resolve(), "Second");
    EXPECT_EQ(fw::FindDialogTemplate(9402), nullptr);
}

TEST(DialogTemplate, ControlsAreMadeInDialogUnitsAndWindowOrder)
{
    std::vector<fw::DialogTemplate> t = fw::ParseDialogScript(kScript, "test.dlg");
    fw::Dialog dlg(t[1]);
    ASSERT_TRUE(dlg.CreateDialogWindow());
    EXPECT_EQ(dlg.windowTitle(), "Edit New \"Problem\" Parameters");
    // The expected size is worked out from the dialog's own font, so the test holds for whatever
    // font the platform supplies. Fixed pixel numbers would tie it to one machine.
    EXPECT_EQ(dlg.size(), fw::DialogUnitsToPixels(dlg.font(), 0, 0, 260, 140).size());
    const auto& controls = dlg.Controls();
    // Five controls: the two 'item' lines filled the combo box and made no controls of their own.
    ASSERT_EQ(controls.size(), 5u);
    EXPECT_EQ(controls[1].id, 1001);
    // Window order follows script order, so the control after radio button 1001 is 1002.
    EXPECT_EQ(dlg.NextControl(controls[1].widget), controls[2].widget);
    EXPECT_EQ(dlg.GetDlgItem(1002)->geometry(), fw::DialogUnitsToPixels(dlg.font(), 8, 42, 60, 10));
    auto* combo = qobject_cast<QComboBox*>(dlg.GetDlgItem(1000));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), "None");
    EXPECT_EQ(dlg.GetDialogCode(dlg.GetDlgItem(1001)), unsigned(fw::DlgcButton | fw::DlgcRadioButton));
    EXPECT_EQ(dlg.GetDialogCode(dlg.GetDlgItem(fw::IdStatic)), unsigned(fw::DlgcStatic));
    EXPECT_EQ(dlg.GetDialogCode(dlg.GetDlgItem(1050)), 0u);

    // The radio buttons form one group: checking one unchecks the other.
    dlg.CheckDlgButton(1001, 1);
    // Going through Qt's click rather than CheckDlgButton exercises the exclusion a user would
    // see. GetCheckedRadioButton returns the id of the checked button in the range, or 0 when
    // there is none.
    qobject_cast<QRadioButton*>(dlg.GetDlgItem(1002))->click();
    EXPECT_EQ(dlg.IsDlgButtonChecked(1001), 0);
    EXPECT_EQ(dlg.GetCheckedRadioButton(1001, 1002), 1002);
    dlg.CheckDlgButton(1002, 0);
    EXPECT_EQ(dlg.GetCheckedRadioButton(1001, 1002), 0) << "the program may clear the whole group";
}

TEST(DialogTemplate, SortedListsAndItemData)
{
    fw::Dialog dlg(fw::DialogTemplate{
        9403, "Lists", 100, 100, {{ControlKind::ListBox, 1043, "", 4, 4, 90, 60, fw::StyleSort}}});
    ASSERT_TRUE(dlg.CreateDialogWindow());
    // AddString returns where the sorted list put the line. "motor" goes to 0, "Beam" sorts before
    // it and takes 0, and "coil" falls between them at 1, leaving Beam, coil, motor.
    EXPECT_EQ(dlg.AddString(1043, "motor"), 0);
    EXPECT_EQ(dlg.AddString(1043, "Beam"), 0);
    EXPECT_EQ(dlg.AddString(1043, "coil"), 1);
    // Item data belongs to a line by its position, here "coil" at 1. It is set after the last
    // insertion, so the position no longer shifts.
    dlg.SetItemData(1043, 1, 42);
    EXPECT_EQ(dlg.GetItemText(1043, 1), "coil");
    EXPECT_EQ(dlg.GetItemData(1043, 1), 42);
    EXPECT_EQ(dlg.GetItemText(1043, 7), "");
    int changes = 0;
    dlg.OnNotify(fw::Notify::ListSelChange, 1043, [&changes] { ++changes; });
    dlg.SetCurSel(1043, 2);
    EXPECT_EQ(dlg.GetCurSel(1043), 2);
    EXPECT_EQ(changes, 0) << "the program's choice is no user's selection change";
    // An index past the last line clears the selection, which then reads as -1.
    dlg.SetCurSel(1043, 9);
    EXPECT_EQ(dlg.GetCurSel(1043), -1);
}

TEST(DialogTemplate, DataExchangeRefusesABadInteger)
{
    struct IntDlg : fw::Dialog {
        IntDlg() : fw::Dialog(fw::DialogTemplate{9404, "Ints", 100, 40, {{ControlKind::Edit, 1010, "", 4, 4, 40, 12}}}) {}
        // One DdxText line serves both directions: it shows the value when the dialog is made and
        // reads it back on UpdateData(true).
        void DoDataExchange(fw::DataExchange& dx) override { fw::DdxText(dx, 1010, value); }
        int value = 12;
    } dlg;
    ASSERT_TRUE(dlg.CreateDialogWindow());
    // No UpdateData call came before this, so creating the window has already shown the initial
    // value.
    EXPECT_EQ(dlg.GetDlgItemText(1010), "12");
    dlg.SetDlgItemText(1010, " -7 ");
    EXPECT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.value, -7);
    // The whole text must be a number. The leading 7 is not taken on its own; the exchange fails
    // and the value stays at -7.
    dlg.SetDlgItemText(1010, "7x");
    EXPECT_FALSE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.value, -7);
}

}  // namespace
