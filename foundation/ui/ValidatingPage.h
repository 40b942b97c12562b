// The validating property page base: the invalid-field protocol of
// CValidation (ValidatingDialog.h) on a property page.  A page with an
// invalid field cannot be left: switching tabs, OK, Apply, Back, Next and
// Finish report the field and keep the page.
#pragma once

#include "foundation/ui/ValidatingDialog.h"
#include "platform/qt/PropertySheet.h"

class CValidatingPage : public fw::PropertyPage, public CValidation {
public:
    explicit CValidatingPage(int templateId);
    explicit CValidatingPage(fw::DialogTemplate tmpl);
    // For pages whose template is named later (Construct).
    CValidatingPage();
    ~CValidatingPage() override;

    // Markup controls first, then the platform's initialisation.
    bool OnInitDialog() override;
    // Refused (false) while a field is invalid, after reporting it.
    bool OnKillActive() override;
    // Every button but Cancel stores the controls into the members.
    void OnButtonClicked(int id);
    void OnHelp();
};
