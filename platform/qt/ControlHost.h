// ControlHost: what dialogs, property pages and property sheets share - the
// controls made from a template (in window order, by id), notifications by
// control id, the texts and states of controls, focus moves, and data
// exchange between controls and members.
//
// Notifications.  Every control reports what happens to it as (control id,
// Notify code), synchronously and in the order the user caused it (a click
// on a button: first ButtonSetFocus if the button notifies, then
// ButtonClicked).  A notification goes first to the Control object attached
// to the control, if any (Control::OnReflect; it may keep it from the host),
// then to the host's handlers, searched from the latest binding back, so a
// derived class binds after its base and overrides it; the first handler
// whose code and id range match takes it.  What no handler takes goes to
// OnUnhandledNotify (a dialog: OK and Cancel).
//
//   OnNotify(Notify::EditChange, 1004, [this] { OnFrequencyChange(); });
//   OnNotifyRange(Notify::ButtonClicked, 1108, 1124, [this](int id) { OnOptionClicked(id); });
//
// Texts are UTF-8.  Everything here runs on the interface thread.
#pragma once

#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/DialogTemplate.h"

class QEvent;
class QObject;
class QWidget;

namespace fw {

class Control;
class DataExchange;

enum class Notify : int {
    ButtonClicked,
    ButtonDoubleClicked,
    ButtonSetFocus,   // buttons with StyleNotify (and controls that send it themselves)
    ButtonKillFocus,
    EditChange,       // the text changed (typed or set by the program)
    EditSetFocus,
    EditKillFocus,
    ComboSelChange,   // the user chose another line
    ComboEditChange,  // the user edited the text of an editable combo box
    ComboSetFocus,
    ComboKillFocus,
    ComboDropDown,
    ComboCloseUp,
    ListSelChange,    // the user chose another line
    ListDoubleClick,
    ListSetFocus,
    ListKillFocus,
    ListCheckChange,  // a check box of a check list box
    StaticClicked,    // statics with StyleNotify
    TreeSelChange,
    TreeDoubleClick,
    User = 1000,      // codes of custom controls start here
};

// What a control is, for walks over a dialog's controls (bit masks).
enum DialogCode : unsigned {
    DlgcWantArrows = 0x1,
    DlgcHasSetSel = 0x8,
    DlgcDefPushButton = 0x10,
    DlgcUndefPushButton = 0x20,
    DlgcRadioButton = 0x40,
    DlgcWantChars = 0x80,
    DlgcStatic = 0x100,
    DlgcButton = 0x2000,
};

// Builds the widget of a custom control class (a static placeholder when no
// class of that name is registered).
using ControlFactory = std::function<QWidget*(QWidget* parent)>;
void RegisterControlClass(const std::string& className, ControlFactory factory);

class ControlHost {
public:
    struct ControlInfo {
        int id = IdStatic;
        ControlKind kind = ControlKind::Static;
        unsigned style = 0;
        QWidget* widget = nullptr;
        Control* attached = nullptr;  // the Control object that subclasses it, if any
        bool hasFocus = false;        // the last focus change the host heard of
    };

    // `self` is the host's own widget (the dialog or page), the parent of its controls.
    explicit ControlHost(QWidget& self);
    virtual ~ControlHost();
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    QWidget& HostWidget() const { return m_self; }
    // The host of a control widget (or of any widget inside one); null when none.
    static ControlHost* Of(const QWidget* widget);

    // --- controls ---
    // Makes the controls of `tmpl` (in its order) with the host's font.
    void CreateControls(const DialogTemplate& tmpl);
    // One more control, at the end of the window order; `rect` in dialog
    // units unless `pixels`.
    QWidget* CreateControl(const ControlTemplate& control, bool pixels = false);
    const std::vector<ControlInfo>& Controls() const { return m_controls; }
    // The first control with the id; null when none.
    QWidget* GetDlgItem(int id) const;
    const ControlInfo* FindControl(int id) const;
    const ControlInfo* FindControl(const QWidget* widget) const;
    // The id of the control that is or holds `widget`; 0 when none of ours.
    int GetDlgCtrlID(const QWidget* widget) const;
    // The control after `widget` in window order; null at the end.
    QWidget* NextControl(const QWidget* widget) const;
    // The control's kind as a DialogCode mask (0 for unknown widgets).
    unsigned GetDialogCode(const QWidget* widget) const;
    // The dialog code of any control widget, through its host (0 when none).
    static unsigned DialogCodeOf(const QWidget* widget);

    // --- texts and states ---
    // A control's text: what its attached Control answers, else the widget's
    // own text (a combo box: the text of its edit or chosen line).
    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, std::string_view text);
    std::string GetWindowText(QWidget* widget) const;
    void SetWindowText(QWidget* widget, std::string_view text);
    // The widget's own text, without asking an attached Control.
    static std::string DefWindowText(const QWidget* widget);
    static void DefSetWindowText(QWidget* widget, std::string_view text);

    // 0 unchecked, 1 checked, 2 indeterminate.
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;
    // Checks `checkId` and unchecks the other radio buttons with ids first..last.
    void CheckRadioButton(int firstId, int lastId, int checkId);
    // The checked radio button with an id in first..last; 0 when none.
    int GetCheckedRadioButton(int firstId, int lastId) const;
    void EnableDlgItem(int id, bool enable);
    void ShowDlgItem(int id, bool show);

    // --- combo and list boxes (by control id; lines from 0, -1 = none) ---
    int AddString(int id, std::string_view text);  // sorted lists insert in order; the line's index
    int InsertString(int id, int index, std::string_view text);
    void ResetContent(int id);
    int GetCount(int id) const;
    int GetCurSel(int id) const;
    void SetCurSel(int id, int index);  // reports no selection change (as the user's choice would)
    std::string GetItemText(int id, int index) const;
    void SetItemData(int id, int index, std::intptr_t data);
    std::intptr_t GetItemData(int id, int index) const;
    // Check list boxes.
    void SetItemCheck(int id, int index, bool check);
    bool GetItemCheck(int id, int index) const;

    // --- focus ---
    // The id of the control that has the focus (0 when none of ours).
    int FocusedId() const;
    QWidget* FocusedControl() const;
    // Moves the focus to `widget` and selects an edit's whole text.
    void GotoDlgCtrl(QWidget* widget);
    // The next or previous tab stop in window order (wrapping).
    void NextDlgCtrl(bool previous = false);

    // --- notifications ---
    void OnNotify(Notify code, int id, std::function<void()> handler);
    void OnNotifyRange(Notify code, int firstId, int lastId, std::function<void(int id)> handler);
    // Delivers a notification from control `id` (what controls do when
    // something happens to them; also for tests and derived controls).
    void SendNotify(int id, Notify code);

    // --- data exchange ---
    // Loads the controls from the members (false) or stores them into the
    // members (true).  False when a value was refused (the user was told and
    // the focus is in the field).
    bool UpdateData(bool saveAndValidate = true);
    virtual void DoDataExchange(DataExchange& dx);

    // --- attached controls (Control.h calls these) ---
    void AttachControl(Control& control, QWidget* widget);
    void DetachControl(Control& control);

protected:
    // A notification that no handler took.
    virtual void OnUnhandledNotify(int id, Notify code);
    // Lays the controls out again after the host's font changed (the
    // template rectangles are kept).
    void ApplyTemplateGeometry();

private:
    struct Handler {
        Notify code;
        int first, last;
        std::function<void(int)> fn;
    };
    class Filter;
    friend class Filter;

    QWidget* MakeWidget(const ControlTemplate& control);
    QWidget* AddControl(const ControlTemplate& control, bool pixels);
    // Radio groups, mnemonics of statics and the tab order, after adding controls.
    void FinishControls();
    void PlaceControl(std::size_t index);
    void Connect(ControlInfo& info);
    bool FilterEvent(QObject* watched, QEvent* event);
    void UpdateRadioGroups();
    void UpdateBuddies();
    ControlInfo* FindInfo(const QWidget* widget);

    QWidget& m_self;
    std::unique_ptr<Filter> m_filter;
    std::vector<ControlInfo> m_controls;
    std::vector<std::optional<QRect>> m_templateRects;  // dialog units, parallel to m_controls; none: placed in pixels
    std::vector<Handler> m_handlers;
    int m_programmaticSelection = 0;  // > 0 while the program sets a list's selection
};

}  // namespace fw
