// The validating property page base.
#include "foundation/ui/ValidatingPage.h"

#include <QWidget>

CValidatingPage::CValidatingPage(int templateId)
    : fw::PropertyPage(templateId), CValidation(static_cast<fw::ControlHost&>(*this))
{
    BindValidationHandlers([this](int id) { OnButtonClicked(id); }, [this] { OnHelp(); });
}

CValidatingPage::CValidatingPage(fw::DialogTemplate tmpl)
    : fw::PropertyPage(std::move(tmpl)), CValidation(static_cast<fw::ControlHost&>(*this))
{
    BindValidationHandlers([this](int id) { OnButtonClicked(id); }, [this] { OnHelp(); });
}

CValidatingPage::CValidatingPage() : CValidation(static_cast<fw::ControlHost&>(*this))
{
    BindValidationHandlers([this](int id) { OnButtonClicked(id); }, [this] { OnHelp(); });
}

CValidatingPage::~CValidatingPage() = default;

bool CValidatingPage::OnInitDialog()
{
    m_markupControls.SubclassAll(*this);
    return fw::PropertyPage::OnInitDialog();
}

bool CValidatingPage::OnKillActive()
{
    // RecheckFields runs only when no field is flagged yet; on failure it fills the members that
    // ReportInvalid reads next.
    if (m_bInvalid || !RecheckFields()) {
        ReportInvalid();
        return false;
    }
    return fw::PropertyPage::OnKillActive();
}

void CValidatingPage::OnButtonClicked(int id)
{
    // OK gets no special treatment, unlike in CValidatingDialog: its id stores the controls like
    // any other button.
    if (ResolveId(id) != fw::IdCancel)
        UpdateData(true);
}

void CValidatingPage::OnHelp() { OnCommandHelp(); }

void CValidatingPage::AddFieldCheck(int id, FieldCheck check) { m_fieldChecks.push_back({id, std::move(check)}); }

bool CValidatingPage::RecheckFields()
{
    // The order of Controls() decides which failure is reported, not the order of AddFieldCheck:
    // with checks added for 1005 then 1004, and 1004 first among the controls, 1004 is reported.
    for (const ControlInfo& control : Controls()) {
        // In Qt isHidden() is true only for a widget hidden itself, so fields are still checked
        // when merely their parent is not showing.
        if (!control.widget || !control.widget->isEnabled() || control.widget->isHidden())
            continue;
        for (const RegisteredCheck& field : m_fieldChecks) {
            if (field.id != control.id)
                continue;
            std::string warning = field.check();
            // An empty warning means the field passed; further checks registered for the same id
            // still run.
            if (warning.empty())
                continue;
            m_bInvalid = 1;
            m_nInvalidId = field.id;
            m_strInvalid = std::move(warning);
            return false;
        }
    }
    return true;
}
