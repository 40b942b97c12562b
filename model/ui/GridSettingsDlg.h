// Grid Settings: the model view's user grid - its two steps (linked unless
// Anisotropic is checked, so the vertical step follows the horizontal one)
// and its origin - whether it is shown and snapped to, and whether its steps
// follow the zoom.  While Show Grid is off every other control is disabled.
//
// Steps must be positive (drawing and snapping divide by them): a step of
// zero or less is refused like a text that is not a number - the warning,
// the focus back in the field, OK refused.
//
//   CGridSettingsDlg dlg(view);
//   if (dlg.DoModal() == fw::IdOk) view.ApplyGridSettings(dlg);
#pragma once

#include "foundation/ui/FloatEdit.h"
#include "foundation/ui/ValidatingDialog.h"

class CModelView;

class CGridSettingsDlg : public CValidatingDialog {
public:
    // The fields from the view's user grid, display bits and length unit.
    explicit CGridSettingsDlg(CModelView& view);
    ~CGridSettingsDlg() override;

    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    // Refused while a field is invalid or, with the grid shown, while a step
    // is not positive.  With the grid hidden a step that is not positive
    // goes back to the view's own.
    void OnOK() override;

    float m_steps[2] = {1, 1};
    float m_origin[2] = {0, 0};
    int m_nUnit = 0;
    int m_bShowGrid = 1;
    int m_bSnap = 1;
    int m_bAnisotropic = 0;
    int m_bScaleWithZoom = 1;
    CFloatEditGroup m_stepEdits;
    CFloatEdit m_editOriginX{&m_origin[0], 0};
    CFloatEdit m_editOriginY{&m_origin[1], 0};

private:
    void OnStepChange(int id);
    void OnOriginChange(int id, const CFloatEdit& edit);
    void OnShowGridClicked();
    void OnAnisotropicSetFocus();
    // The step field `id` made the invalid one when it is not positive.
    bool RefuseStep(int id);

    CModelView& m_view;
};
