// The magnetostatic block label sheet.
//
// The record stores reluctivities 1/mu, the coercive force as two
// components and, for a nonlinear material, the magnetisation curve H(B);
// the page shows permeabilities (relative to mu0, or on Absolute in H/m),
// the coercive force as magnitude and direction in degrees, and the curve
// through the curve editor (Edit B-H Curve, CMaterialCurve::Edit), which
// changes the working record's curve in place.  The material scheme is the
// one of the other block pages (CMaterialPage): "None" in the first field
// is a block without material.  Values the user did not change keep their
// stored floats (LabelSheetRules.h).
#pragma once

#include "data/ui/BlockLabelSheets.h"
#include "data/ui/LabelPropSheet.h"

// What the magnetostatic page shows of a block record.
struct CShownBlockMS {
    int nonlinear = 0;
    int axes = 0;
    float mu[2] = {0, 0};  // relative permeabilities on opening
    float J = 0;
    float hcMagnitude = 0;  // A/m
    float hcDirection = 0;  // degrees
};

// The conversions of the page (mu0 = 4 pi 1e-7): relative permeabilities
// from reluctivities (both zero stay zero), and the coercive force as
// magnitude and direction.
CShownBlockMS ShownFromStoredMS(const CBlockPropsMS& stored);
// The permeability standing for a reluctivity, relative or absolute; a
// reluctivity that is not positive gives vacuum (1, or mu0 on Absolute).
float PermeabilityOf(double nu, bool absolute);
// The reluctivity of a shown permeability; one that is not positive counts
// as vacuum.
float ReluctivityOf(double mu, bool absolute);

class CBlockLabelSheetMS;

class CBlockLabelPageMS : public CMaterialPage {
public:
    explicit CBlockLabelPageMS(CBlockLabelSheetMS& sheet);
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    // Cancel: asks before an edited curve is dropped.
    bool OnQueryCancel() override;

    void OnPermeabilityChange(int id);
    void OnFieldChange(int id);
    void OnNonlinearClicked();
    void OnEditCurve();
    void OnCurveButtonSetFocus();
    void OnCurveButtonKillFocus();

    CFloatEditGroup& m_groupMu;
    CFloatEdit m_editJ;
    CFloatEdit m_editHcMagnitude;
    CFloatEdit m_editHcDirection;
    int* m_pAxes;
    int* m_pNonlinear;
    CShownBlockMS* m_pShown;
    int m_nAbsolute = 0;  // 0 Relative, 1 Absolute

private:
    // Makes `id` (the curve button, or the sheet's OK) the button Enter presses.
    void SetDefault(int id);
    bool HasMaterial();
    // Both fields show the permeability of the curve's nominal reluctivity.
    void TakeCurvePermeability();

    CBlockLabelSheetMS& m_sheet;
    // The reluctivity Nonlinear gave the curve, and the permeability it came
    // from: turning Nonlinear off again shows that value unchanged.
    float m_fNominalSet = 0;
    float m_fMuBeforeCurve = 0;
};

class CBlockLabelSheetMS : public CLabelPropSheet {
public:
    // `work` keeps the curve, which the page edits in place.
    CBlockLabelSheetMS(const CLabelItem& label, CBlockPropsMS& work, int modelClass);
    // The modal loop, then the shown values back into m_props (untouched
    // values keep their stored floats).
    int DoModal() override;

    int m_nModelClass;
    const CBlockPropsMS& m_old;  // the working record as unpacked (its curve edited in place)
    CShownBlockMS m_shown;
    CShownBlockMS m_shownOpen;  // as shown at opening: the coercive force goes back as a pair
    CBlockPropsMS m_props;  // the seven plain fields as stored; its curve stays empty
    CMaterialCurve* m_pCurve;
    CBlockLabelPageMS m_page;
};

int EditBlockLabelMS(CDataDoc& doc, CLabelItem& label, int modelClass);
