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

// The material scheme of a block page: the two fields 1022 and 1023 over
// `values` (linked when equal), Anisotropic, and the controls after
// `enableAfterId` that a material with a zero first value does not have.
class CMaterialPage : public CLabelPage {
public:
    // `warning`: the string id for a negative value, or a zero one along an
    // anisotropic axis.
    CMaterialPage(int templateId, float* values, int warning, int enableAfterId);

    // A typed change of either field: checks the field that has the focus
    // and enables or greys the material's controls by its value.
    void OnMaterialChange(int id);
    // The focus reached Anisotropic: an invalid second axis is let go (it
    // is about to be linked to the first); otherwise the base reports.
    void OnAnisotropicSetFocus();

    CFloatEditGroup m_group;
    int m_bAnisotropic;

private:
    int m_nEnableAfterId;
};

class CBlockLabelSheetES;

class CBlockLabelPageES : public CMaterialPage {
public:
    explicit CBlockLabelPageES(CBlockLabelSheetES& sheet);
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    void OnPermittivityChange(int id) { OnMaterialChange(id); }
    void OnChargeChange();

    CFloatEditGroup& m_groupEps;  // over the sheet's shown values
    CFloatEdit m_editCharge;
    int* m_pAxes;
    int m_nAbsolute = 0;  // 0 Relative, 1 Absolute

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
    float m_shown[2];  // the permittivities as the fields show them (relative when the sheet opens)
    int m_nModelClass;
    CBlockLabelPageES m_page;
};

class CBlockLabelSheetCF;

class CBlockLabelPageCF : public CMaterialPage {
public:
    explicit CBlockLabelPageCF(CBlockLabelSheetCF& sheet);
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    void OnResistivityChange(int id) { OnMaterialChange(id); }

    CFloatEditGroup& m_groupRho;
    int* m_pAxes;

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
    float m_shown[2];  // resistivities
    int m_nModelClass;
    CBlockLabelPageCF m_page;
};

int EditBlockLabelES(CDataDoc& doc, CLabelItem& label, int modelClass);
int EditBlockLabelCF(CDataDoc& doc, CLabelItem& label, int modelClass);
