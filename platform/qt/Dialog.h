// Dialog: a dialog window built from a template (DialogTemplate.h), modal
// or modeless, with the usual keyboard: Enter presses the default button
// (OK when there is none; a focused push button presses itself), Esc and
// the window's close button act as Cancel.
//
//   class CGridDlg : public fw::Dialog {
//   public:
//       CGridDlg() : fw::Dialog(1080) { OnNotify(fw::Notify::EditChange, 1081, [this] { ... }); }
//       bool OnInitDialog() override { ...; return fw::Dialog::OnInitDialog(); }
//       void DoDataExchange(fw::DataExchange& dx) override { fw::DdxCheck(dx, 1082, m_bSnap); }
//   };
//   CGridDlg dlg;
//   if (dlg.DoModal() == fw::IdOk) ...
//
// A click on the button with id 1 (OK) runs OnOK, id 2 (Cancel) OnCancel,
// unless a bound handler takes the click first.  The controls and their
// Control objects exist from the window's creation (DoModal, Create) until
// the dialog object is destroyed; they are made once and reused when a
// modal dialog runs again.
#pragma once

#include <QDialog>

#include "platform/qt/ControlHost.h"
#include "platform/qt/DialogData.h"

namespace fw {

class Dialog : public QDialog, public ControlHost {
public:
    // The template is looked up when the window is made.
    explicit Dialog(int templateId, QWidget* parent = nullptr);
    explicit Dialog(DialogTemplate tmpl, QWidget* parent = nullptr);
    ~Dialog() override;

    int GetTemplateId() const { return m_templateId; }

    // Makes the window (first time: controls, then OnInitDialog), runs it
    // modally and answers what EndDialog was given; -1 when the template is
    // missing.  Without a parent the active window owns the dialog.
    virtual int DoModal();
    // Makes and shows the window without waiting (modeless); false when the
    // template is missing.
    bool Create();
    // Makes the window and runs OnInitDialog without showing it (once); what
    // DoModal and Create do first.  False when the template is missing.
    bool CreateDialogWindow();
    bool IsWindowCreated() const { return m_created; }

    // Ends the dialog with `result` (hides a modeless one).
    void EndDialog(int result);
    int GetModalResult() const { return m_modalResult; }

    // The default button's id (0 when none).
    int GetDefID() const { return m_defId; }
    // Makes `id` the default button (0: none), only the dialog's record and
    // the button's look; the old default keeps its look (see SetDefaultButton
    // of the validating dialogs for the full exchange).
    void SetDefID(int id);

    // Runs once when the window is made: the default loads the controls from
    // the members (UpdateData(false)).  True puts the focus into the first
    // control that takes it; false leaves the focus where the override put it.
    virtual bool OnInitDialog();
    // OK: stores the members (UpdateData(true)) and ends with IdOk unless a
    // value was refused.
    virtual void OnOK();
    // Cancel: ends with IdCancel.
    virtual void OnCancel();
    // The program's help for this dialog.
    void OnCommandHelp();

protected:
    void OnUnhandledNotify(int id, Notify code) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void accept() override;

private:
    const DialogTemplate* Template() const;

    int m_templateId = 0;
    DialogTemplate m_ownTemplate;
    bool m_hasOwnTemplate = false;
    bool m_created = false;
    int m_defId = 0;
    int m_modalResult = IdCancel;
};

// A modal window without an owner is owned by the active window (the main
// window), so it stays above it and centred on it.
void AdoptActiveWindowAsOwner(QWidget& window);

// The id of the default button a dialog or page template declares (0: none).
int DefaultButtonOf(const DialogTemplate& tmpl);

// Opens the program's help (the Help command of the application); without
// an application that takes it, says that help is not installed.
void ShowProgramHelp();

}  // namespace fw
