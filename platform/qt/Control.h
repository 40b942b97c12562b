// Control: a C++ object that takes over one control of a dialog, page or
// sheet after the control was made from the template (a float edit, a
// file-name edit, a markup caption).  The widget stays the one the template
// made, in its place in the window order; the Control object sees its
// notifications first (and may keep them from the host), its events before
// the widget does, and answers for its text.
//
//   CFloatEdit m_editFrequency{&m_fFrequency, 0};
//   ...
//   m_editFrequency.SubclassDlgItem(1004, *this);   // in OnInitDialog
//
// A Control detaches itself when it is destroyed; when the host goes first
// the Control is detached by it.  Interface thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/qt/ControlHost.h"

class QEvent;
class QWidget;

namespace fw {

class Control {
public:
    Control() = default;
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // Takes over the first control with `id` of `host`; false when there is
    // none or this object already holds one.
    bool SubclassDlgItem(int id, ControlHost& host);
    // Takes over a control widget of a host.
    bool SubclassWindow(QWidget* widget);
    void UnsubclassWindow();

    bool IsAttached() const { return m_widget != nullptr; }
    QWidget* GetWidget() const { return m_widget; }
    ControlHost* GetHost() const { return m_host; }
    int GetDlgCtrlID() const;

    // The text through this control's own answer (OnGetText/OnSetText).
    std::string GetWindowText() const;
    void SetWindowText(std::string_view text);
    bool HasFocus() const;
    void SetFocus();
    bool IsWindowEnabled() const;
    void EnableWindow(bool enable);
    bool IsWindowVisible() const;
    void ShowWindow(bool show);
    // Asks for a repaint.
    void Invalidate();
    // The control's dialog code (ControlHost::GetDialogCode).
    unsigned GetDialogCode() const;

protected:
    // Called once the control is taken over (the widget and host are set).
    virtual void PreSubclassWindow() {}
    // A notification of this control, before the host sees it; true keeps it
    // from the host.
    virtual bool OnReflect(Notify code);
    // An event of the widget before the widget handles it; true consumes it
    // (painting the control oneself, for instance).
    virtual bool OnEvent(QEvent* event);
    // After the widget took (true) or lost the focus and the host was told.
    virtual void OnFocusChanged(bool gained);
    // Setting and reading the text: true when handled here.
    virtual bool OnSetText(std::string_view text);
    virtual bool OnGetText(std::string& text) const;

private:
    friend class ControlHost;
    QWidget* m_widget = nullptr;
    ControlHost* m_host = nullptr;
};

// An edit control (a one-line or multiline edit, or the edit of a combo box).
class Edit : public Control {
public:
    // Selects from `start` to `end` (characters); end -1 selects to the end;
    // start -1 removes the selection.
    void SetSel(int start, int end);
    // Start and end of the selection (both the cursor position when none).
    void GetSel(int& start, int& end) const;
    void ReplaceSel(std::string_view text);
    // Brings the cursor into view.
    void ScrollCaret();
    void SetReadOnly(bool readOnly);
    void LimitText(int maxChars);
};

}  // namespace fw
