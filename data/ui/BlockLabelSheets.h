// The block label sheets of electrostatic and current-flow problems.  Both
// pages share one material scheme, which the heat-transfer page extends:
//
//  - two fields for the property along the two material axes, a linked
//    CFloatEditGroup in which zero shows as "None";
//  - "None" in the first field means the block has no material: the rest of
//    the page is disabled and OK writes nothing;
//  - Anisotropic unlinks the two fields;
//  - Cartesian / Polar relabel the fields by model class and axes.
//
// The electrostatic page shows the permittivity relative to eps0 (or, on
// Absolute, in F/m), the current-flow page the resistivity 1/sigma.  Values
// the user did not change keep their stored floats (LabelSheetRules.h).
#pragma once

#include "data/ui/LabelPropSheet.h"

// Enables the material's controls (everything after `lastFieldId`) or greys them.
void EnableMaterialControls(fw::ControlHost& page, int lastFieldId, bool enable);

class CBlockLabelSheetES;

class CBlockLabelPageES : public CLabelPage {
public:
    explicit CBlockLabelPageES(CBlockLabelSheetES& sheet);
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    void OnPermittivityChange(int id);
    void OnChargeChange();
    void OnAnisotropicSetFocus();

    CFloatEditGroup m_groupEps;  // over the sheet's shown values
    CFloatEdit m_editCharge;
    int* m_pAxes;
    int m_nAbsolute = 0;  // 0 Relative, 1 Absolute
    int m_bAnisotropic;

private:
    CBlockLabelSheetES& m_sheet;
};

class CBlockLabelSheetES : public CLabelPropSheet {
public:
    CBlockLabelSheetES(const CLabelItem& label, const CBlockPropsES& old, int modelClass);
    // The modal loop, then the shown permittivities back to absolute ones.
    int DoModal() override;

    const CBlockPropsES m_old;
    CBlockPropsES m_props;
    float m_shown[2];       // the permittivities as the fields show them
    float m_shownOpen[2];   // relative, as shown when the sheet opened
    int m_nModelClass;
    CBlockLabelPageES m_page;
};

class CBlockLabelSheetCF;

class CBlockLabelPageCF : public CLabelPage {
public:
    explicit CBlockLabelPageCF(CBlockLabelSheetCF& sheet);
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    void OnResistivityChange(int id);
    void OnAnisotropicSetFocus();

    CFloatEditGroup m_groupRho;
    int* m_pAxes;
    int m_bAnisotropic;

private:
    CBlockLabelSheetCF& m_sheet;
};

class CBlockLabelSheetCF : public CLabelPropSheet {
public:
    CBlockLabelSheetCF(const CLabelItem& label, const CBlockPropsCF& old, int modelClass);
    // The modal loop, then the resistivities back to conductivities.
    int DoModal() override;

    const CBlockPropsCF m_old;
    CBlockPropsCF m_props;
    float m_shown[2];      // resistivities
    float m_shownOpen[2];
    int m_nModelClass;
    CBlockLabelPageCF m_page;
};

int EditBlockLabelES(CDataDoc& doc, CLabelItem& label, int modelClass);
int EditBlockLabelCF(CDataDoc& doc, CLabelItem& label, int modelClass);
