// The heat-transfer edge and block label sheets (heat-transfer vertices use
// the shared vertex page, LabelPropSheet.h).
//
// The edge page is an option page of five options: a prescribed
// temperature, any combination of heat flux, convection and radiation, or
// equal temperature.  Temperature and Equal Temperature exclude every other
// option; the three flux kinds exclude only those two.  The radiative
// coefficient is shown as the emissivity beta (stored as beta times
// 5.6703e-8), a and b per model unit.
//
// The block page follows the material scheme of the electrostatic page, with
// the conductivity given as a constant or as the curve lambda(T) (Nonlinear)
// and the volume power as a constant or the curve q(T).  The curves are the
// old record's, edited in place by the curve editor
// (CMaterialCurve::Edit); Cancel after an edit asks before they are dropped.
#pragma once

#include "data/ui/BlockLabelSheets.h"
#include "data/ui/LabelPropSheet.h"

class CEdgeLabelSheetHT;

class CEdgeLabelPageHT : public COptionPage {
public:
    explicit CEdgeLabelPageHT(CEdgeLabelSheetHT& sheet);
    bool OnInitDialog() override;
    // The parse of every field, and the ranges of alpha (not negative) and
    // beta (0 to 1).
    void OnFieldChange(int id) override;

    CFloatEdit m_editT0;
    CFloatEdit m_editA;
    CFloatEdit m_editB;
    CFloatEdit m_editFlux;
    CFloatEdit m_editConvT0;
    CFloatEdit m_editAlpha;
    CFloatEdit m_editRadT0;
    CFloatEdit m_editBeta;

protected:
    void ClearOthers(int index) override;

private:
    CEdgeLabelSheetHT& m_sheet;
};

class CEdgeLabelSheetHT : public CLabelPropSheet {
public:
    CEdgeLabelSheetHT(const CLabelItem& label, const CEdgePropsHT& old, int modelClass, int unit);
    // The modal loop, then the mode and flags from the checks, a and b per
    // metre and beta times the Stefan-Boltzmann constant (values not typed
    // keep their stored floats).
    int DoModal() override;

    const CEdgePropsHT m_old;
    CEdgePropsHT m_props;
    CEdgeLabelPageHT m_page;
    int m_nModelClass;
    double m_dUnitLength;
};

class CBlockLabelSheetHT;

class CBlockLabelPageHT : public CMaterialPage {
public:
    explicit CBlockLabelPageHT(CBlockLabelSheetHT& sheet);
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    // Cancel: asks before edited curves are dropped.
    bool OnQueryCancel() override;

    void OnConductivityChange(int id);
    void OnSourceChange();
    void OnCurveOptionClicked(int id);
    void OnEditCurve(int id);
    void OnCurveButtonSetFocus(int id);
    void OnCurveButtonKillFocus();

    CFloatEditGroup& m_groupLambda;
    CFloatEdit m_editSource;
    int* m_pAxes;
    int* m_pNonlinear;
    int* m_pSourceOfT;

private:
    // Makes `id` (a curve button, or the sheet's OK) the button Enter presses.
    void SetDefault(int id);
    bool HasMaterial();

    CBlockLabelSheetHT& m_sheet;
};

class CBlockLabelSheetHT : public CLabelPropSheet {
public:
    // `old` keeps the curves, which the page edits in place.
    CBlockLabelSheetHT(const CLabelItem& label, CBlockPropsHT& old, int modelClass);
    // The modal loop, then the conductivities into m_props.
    int DoModal() override;

    CBlockPropsHT m_props;  // the scalar fields; its curves stay empty
    float m_lambda[2];      // the conductivities the fields show, copied into m_props on closing
    CMaterialCurve* m_pConductivityCurve;
    CMaterialCurve* m_pSourceCurve;
    int m_nModelClass;
    CBlockLabelPageHT m_page;
};

int EditEdgeLabelHT(CDataDoc& doc, CLabelItem& label, int modelClass, int unit);
int EditBlockLabelHT(CDataDoc& doc, CLabelItem& label, int modelClass);
