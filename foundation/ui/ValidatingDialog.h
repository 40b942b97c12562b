// The validating dialog base: every dialog of the program but the About
// box, Batch Solve and the solving progress window derives from
// CValidatingDialog (property pages from CValidatingPage, which shares the
// protocol through CValidation).
//
// The invalid-field protocol.  The derived dialog decides in its change
// handlers whether a field is invalid:
//
//   OnNotify(fw::Notify::EditChange, 1004, [this] {
//       m_bInvalid = m_editFrequency.GetError(&m_strInvalid);
//       if (m_bInvalid) m_nInvalidId = 1004;
//   });
//
// While m_bInvalid is set, moving the focus to another edit or to a button
// other than Cancel that reports its focus (notifying buttons, markup check
// boxes and radio buttons) brings it back to the invalid field with its text
// selected, and OK (or leaving a page) is refused the same way.  The warning
// box shows m_strInvalid once per attempt to leave the field: m_bWarned is
// set by every report and cleared whenever the invalid field loses the
// focus, so pressing OK again while the focus stays in the field only
// selects its text again.  Cancel is never checked.
//
// Both bases also turn every control whose caption holds a '{' into a markup
// control when the dialog is initialised, bind the Help button (ID_HELP),
// and store the controls into the members (UpdateData(true)) on every click
// of a button but Cancel and on every change of a combo or list selection.
#pragma once

#include <functional>
#include <string>

#include "foundation/ui/MarkupControls.h"
#include "platform/qt/Dialog.h"

// The members and handlers of the protocol, shared by dialogs and pages.
class CValidation {
public:
    virtual ~CValidation();

    int m_bInvalid = 0;        // the field m_nInvalidId holds invalid text
    int m_nInvalidId = -1;     // the control id of that field
    std::string m_strInvalid;  // the warning for it
    int m_bWarned = 0;         // warned, and the field has not lost the focus since
    CMarkupControls m_markupControls;

    // Puts the focus into the invalid field with its whole text selected,
    // warns unless warned already, and remembers the warning.  Pages whose
    // invalid field is the edit of a combo box override it.
    virtual void ReportInvalid();

    // The range handlers; an id of -1 stands for the control with the focus
    // (0 when none has it).
    void OnEditSetFocus(int id);
    void OnEditKillFocus(int id);
    void OnButtonSetFocus(int id);
    void OnSelChange(int id);

protected:
    explicit CValidation(fw::ControlHost& host);
    // Binds the protocol's handlers on the host; `clicked` is the host's
    // button-click handler, `help` its Help.
    void BindValidationHandlers(std::function<void(int)> clicked, std::function<void()> help);
    int ResolveId(int id) const;

    fw::ControlHost& m_validationHost;
};

class CValidatingDialog : public fw::Dialog, public CValidation {
public:
    explicit CValidatingDialog(int templateId, QWidget* parent = nullptr);
    explicit CValidatingDialog(fw::DialogTemplate tmpl, QWidget* parent = nullptr);
    ~CValidatingDialog() override;

    // Markup controls first, then the platform's initialisation (which loads
    // the members into the controls).  Always true.
    bool OnInitDialog() override;
    // Refused while a field is invalid (ReportInvalid; the dialog stays open).
    void OnOK() override;
    // Cancel for id 2, OK for id 1, otherwise the controls into the members.
    void OnButtonClicked(int id);
    void OnHelp();
};

// Makes `newId` the dialog's default button (0: none) and gives the old
// default, when it is another existing button, the plain push-button look.
void SetDefaultButton(fw::Dialog& dialog, int newId);

// Rewrites the caption of item `itemId` with its coordinate placeholders
// ("@x", "@y", "@z", "@m") expanded for the model class (0 plane-parallel,
// 1 axisymmetric) and coordinates (0 Cartesian, 1 polar), length unit 0.
// Called after the base's OnInitDialog, so a markup caption is redrawn.
void ExpandItemCoordNames(fw::ControlHost& dialog, int itemId, int modelClass, int polar);

// Sets the text of item `itemId` to line `index` of the string-table entry
// with the same id (LoadListItem).
void SetDlgItemListItem(fw::ControlHost& dialog, int itemId, int index);
