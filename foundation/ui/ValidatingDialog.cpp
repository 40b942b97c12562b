// The invalid-field protocol and the validating dialog base.
#include "foundation/ui/ValidatingDialog.h"

#include <QPushButton>

#include "foundation/NumberFormat.h"
#include "platform/core/Ui.h"
#include "platform/qt/Control.h"
#include "resources/ids/CommandsPlatform.h"

// ---------------------------------------------------------------------------
// CValidation

CValidation::CValidation(fw::ControlHost& host) : m_validationHost(host) {}

CValidation::~CValidation() = default;

void CValidation::BindValidationHandlers(std::function<void(int)> clicked, std::function<void()> help)
{
    // The host searches the latest binding first: Help is bound last so the
    // click range does not take the Help button.
    fw::ControlHost& h = m_validationHost;
    h.OnNotifyRange(fw::Notify::ListSelChange, 0, 65535, [this](int id) { OnSelChange(id); });
    h.OnNotifyRange(fw::Notify::ComboSelChange, 0, 65535, [this](int id) { OnSelChange(id); });
    h.OnNotifyRange(fw::Notify::ButtonClicked, 0, 65535, std::move(clicked));
    h.OnNotifyRange(fw::Notify::ButtonSetFocus, 0, 65535, [this](int id) { OnButtonSetFocus(id); });
    h.OnNotifyRange(fw::Notify::EditKillFocus, 0, 65535, [this](int id) { OnEditKillFocus(id); });
    h.OnNotifyRange(fw::Notify::EditSetFocus, 0, 65535, [this](int id) { OnEditSetFocus(id); });
    h.OnNotify(fw::Notify::ButtonClicked, ID_HELP, std::move(help));
}

int CValidation::ResolveId(int id) const { return id == -1 ? m_validationHost.FocusedId() : id; }

void CValidation::ReportInvalid()
{
    QWidget* field = m_validationHost.GetDlgItem(m_nInvalidId);
    // The focus first: the box takes the focus from the field while it is up
    // (clearing m_bWarned through OnEditKillFocus) and gives it back.
    m_validationHost.GotoDlgCtrl(field);
    if (!m_bWarned)
        fw::ShowMessage(m_strInvalid, fw::MbOk | fw::MbIconWarning);
    // Set only after the box has closed: the box takes the focus and so zeroes the flag, and a
    // value set earlier would be lost, making the next OK warn again.
    m_bWarned = 1;
}

void CValidation::OnEditSetFocus(int id)
{
    id = ResolveId(id);
    // The comparison with m_nInvalidId lets the focus come back. With 1004 invalid, entering 1005
    // reports and moves the focus to 1004, whose own focus event then stops here instead of
    // reporting again.
    if (id != fw::IdCancel && m_bInvalid && id != m_nInvalidId)
        ReportInvalid();
}

void CValidation::OnEditKillFocus(int id)
{
    id = ResolveId(id);
    // Only leaving the invalid field rearms the warning; another edit losing the focus leaves
    // m_bWarned as it is.
    if (id == m_nInvalidId)
        m_bWarned = 0;
}

void CValidation::OnButtonSetFocus(int id)
{
    id = ResolveId(id);
    // Unlike OnEditSetFocus, this makes no exception for m_nInvalidId: while a field is invalid,
    // the focus event of a button other than Cancel reports.
    if (id != fw::IdCancel && m_bInvalid) {
        ReportInvalid();
        m_validationHost.UpdateData(false);
    }
}

// Stores the controls even while m_bInvalid is set.
void CValidation::OnSelChange(int) { m_validationHost.UpdateData(true); }

// ---------------------------------------------------------------------------
// CValidatingDialog

CValidatingDialog::CValidatingDialog(int templateId, QWidget* parent)
    : fw::Dialog(templateId, parent), CValidation(static_cast<fw::ControlHost&>(*this))
{
    BindValidationHandlers([this](int id) { OnButtonClicked(id); }, [this] { OnHelp(); });
}

CValidatingDialog::CValidatingDialog(fw::DialogTemplate tmpl, QWidget* parent)
    : fw::Dialog(std::move(tmpl), parent), CValidation(static_cast<fw::ControlHost&>(*this))
{
    BindValidationHandlers([this](int id) { OnButtonClicked(id); }, [this] { OnHelp(); });
}

CValidatingDialog::~CValidatingDialog() = default;

bool CValidatingDialog::OnInitDialog()
{
    m_markupControls.SubclassAll(*this);
    fw::Dialog::OnInitDialog();
    // The base's result is dropped here, whereas CValidatingPage::OnInitDialog passes its own on.
    return true;
}

void CValidatingDialog::OnOK()
{
    // Relies on the flag the change handlers left; the fields are not checked again here, as
    // CValidatingPage::OnKillActive does.
    if (m_bInvalid) {
        ReportInvalid();
        return;
    }
    fw::Dialog::OnOK();
}

// The click range bound in the constructor also covers OK and Cancel, so they are dispatched here.
// OnOK is virtual, so a derived dialog's override runs, and this handler stores nothing itself for
// either button.
void CValidatingDialog::OnButtonClicked(int id)
{
    id = ResolveId(id);
    if (id == fw::IdCancel)
        OnCancel();
    else if (id == fw::IdOk)
        OnOK();
    else
        UpdateData(true);
}

void CValidatingDialog::OnHelp() { OnCommandHelp(); }

// ---------------------------------------------------------------------------
// Dialog helpers

void SetDefaultButton(fw::Dialog& dialog, int newId)
{
    // Must be read before SetDefID replaces it.
    const int oldId = dialog.GetDefID();
    dialog.SetDefID(newId);
    if (auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(newId)))
        button->setDefault(true);
    // Without the second test, asking for the button that is already the default (old 1, new 1)
    // would take away the look just given to it.
    if (oldId != 0 && oldId != newId)
        if (auto* old = qobject_cast<QPushButton*>(dialog.GetDlgItem(oldId)))
            old->setDefault(false);
}

void SetDlgItemListItem(fw::ControlHost& dialog, int itemId, int index)
{
    dialog.SetDlgItemText(itemId, LoadListItem(itemId, index));
}

void ExpandItemCoordNames(fw::ControlHost& dialog, int itemId, int modelClass, int polar)
{
    if (!dialog.GetDlgItem(itemId))
        return;
    const std::string caption = dialog.GetDlgItemText(itemId);
    // Works on the caption as it stands now: once the placeholders are replaced, a later call for
    // another model class finds none left to expand.
    dialog.SetDlgItemText(itemId, ExpandCoordNames(caption, modelClass, polar, 0));
}
