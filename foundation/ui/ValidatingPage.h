// The validating property page base: the invalid-field protocol of
// CValidation (ValidatingDialog.h) on a property page.  A page with an
// invalid field cannot be left: switching tabs, OK, Apply, Back, Next and
// Finish report the field and keep the page.
//
// Leaving the page (and so OK) also checks every enabled, shown field that
// the page registered with AddFieldCheck once more, in window order, and
// reports the first failure the same warn-once way.  Pages drop the invalid
// state in some places (the focus on Anisotropic or on an option box) while
// the bad text or number is still in the field; the second look keeps it
// from being stored.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

    // A field's check: the warning for what the field holds now, or empty
    // when it is valid.
    using FieldCheck = std::function<std::string()>;
    void AddFieldCheck(int id, FieldCheck check);
    // Runs the checks of the enabled, shown fields in window order; the first
    // failure becomes the invalid field (m_bInvalid, m_nInvalidId,
    // m_strInvalid) and the answer is false.
    bool RecheckFields();

private:
    struct RegisteredCheck {
        int id;
        FieldCheck check;
    };
    std::vector<RegisteredCheck> m_fieldChecks;
};
