// The validating property page base.
#include "foundation/ui/ValidatingPage.h"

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
    if (m_bInvalid) {
        ReportInvalid();
        return false;
    }
    return fw::PropertyPage::OnKillActive();
}

void CValidatingPage::OnButtonClicked(int id)
{
    if (ResolveId(id) != fw::IdCancel)
        UpdateData(true);
}

void CValidatingPage::OnHelp() { OnCommandHelp(); }
