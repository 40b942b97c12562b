// The time-harmonic magnetics label sheets.  Quantities that vary in time
// are an amplitude and a phase in degrees.
//
// The vertex and edge pages are option pages (COptionPage) with a phase
// field beside each amplitude: a vertex holds a prescribed potential or a
// linear current, an edge a potential A0 + a x + b y (a and b shown per
// model unit), a tangential field, or zero normal flux.  Focusing any option
// box drops an invalid field.
//
// The block page follows the material scheme (CMaterialPage): the record
// stores reluctivities 1/mu, the page shows permeabilities relative to mu0
// (or, on Absolute, in H/m), "None" in the first field being a block without
// material.  The conductivity decides what the field source is: a current
// density or, for a conducting block, a voltage (per metre of length in
// plane-parallel problems), or the block's total current; the source's
// captions follow the conductivity as it is typed.  Values the user did not
// change keep their stored floats.
#pragma once

#include "data/HarmonicProps.h"
#include "data/ui/BlockLabelSheets.h"
#include "data/ui/LabelPropSheet.h"

class CVertexLabelSheetHE;
class CEdgeLabelSheetHE;
class CBlockLabelSheetHE;

class CVertexLabelPageHE : public COptionPage {
public:
    explicit CVertexLabelPageHE(CVertexLabelSheetHE& sheet);
    bool OnInitDialog() override;

    CFloatEdit m_editA0;
    CFloatEdit m_editPhaseA;
    CFloatEdit m_editJ;
    CFloatEdit m_editPhaseJ;

private:
    CVertexLabelSheetHE& m_sheet;
};

class CVertexLabelSheetHE : public CLabelPropSheet {
public:
    CVertexLabelSheetHE(const CLabelItem& label, const CVertexPropsHE& old, int modelClass);
    // The modal loop, then the mode from the option checks (also after Cancel).
    int DoModal() override;

    CVertexPropsHE m_props;
    CVertexLabelPageHE m_page;
    int m_nModelClass;
};

class CEdgeLabelPageHE : public COptionPage {
public:
    explicit CEdgeLabelPageHE(CEdgeLabelSheetHE& sheet);
    // Shows a and b per model unit.
    bool OnInitDialog() override;

    CFloatEdit m_editA0;
    CFloatEdit m_editA;
    CFloatEdit m_editB;
    CFloatEdit m_editPhaseA;
    CFloatEdit m_editHt;
    CFloatEdit m_editPhaseH;

private:
    CEdgeLabelSheetHE& m_sheet;
};

class CEdgeLabelSheetHE : public CLabelPropSheet {
public:
    CEdgeLabelSheetHE(const CLabelItem& label, const CEdgePropsHE& old, int modelClass, int unit);
    // The modal loop, then the mode from the checks and a, b per metre again.
    int DoModal() override;

    const CEdgePropsHE m_old;
    CEdgePropsHE m_props;
    CEdgeLabelPageHE m_page;
    int m_nModelClass;
    double m_dUnitLength;  // metres per model unit
};

class CBlockLabelPageHE : public CMaterialPage {
public:
    explicit CBlockLabelPageHE(CBlockLabelSheetHE& sheet);
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    void OnPermeabilityChange(int id) { OnMaterialChange(id); }
    // A typed conductivity: checked, and the source captions follow it.
    void OnConductivityChange();
    void OnFieldChange(int id);

    CFloatEditGroup& m_groupMu;  // over the sheet's shown permeabilities
    CFloatEdit m_editSigma;
    CFloatEdit m_editSource;
    CFloatEdit m_editPhase;
    int* m_pAxes;
    int* m_pSourceKind;  // the record's total-current flag
    int m_nAbsolute = 0;  // 0 Relative, 1 Absolute

private:
    void RelabelSource();

    CBlockLabelSheetHE& m_sheet;
};

class CBlockLabelSheetHE : public CLabelPropSheet {
public:
    CBlockLabelSheetHE(const CLabelItem& label, const CBlockPropsHE& old, int modelClass);
    // The modal loop, then the shown permeabilities back to reluctivities.
    int DoModal() override;

    const CBlockPropsHE m_old;
    CBlockPropsHE m_props;
    float m_shown[2];  // the permeabilities as the fields show them (relative when the sheet opens)
    int m_nModelClass;
    CBlockLabelPageHE m_page;
};

// The label operations of time-harmonic problems: 1 on OK, 0 on Cancel.
int EditVertexLabelHE(CDataDoc& doc, CLabelItem& label, int modelClass);
int EditEdgeLabelHE(CDataDoc& doc, CLabelItem& label, int modelClass, int unit);
int EditBlockLabelHE(CDataDoc& doc, CLabelItem& label, int modelClass);
