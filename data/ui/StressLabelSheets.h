// The stress-analysis vertex and edge label sheets.
//
// Each direction is switched by its own check box: a fixed vertex direction
// uses its displacement, a free one its elastic support (stiffness, offset)
// and its force; a prescribed edge direction uses its displacement line
// a + b x + c y, a free one its surface force, and the normal pressure counts
// unless both directions are prescribed.  The fields of a free direction
// stay editable; the fields a direction does not use are greyed.
//
// Lengths are shown in model units and stored in metres: the vertex
// displacements and offsets, the constant terms of the edge displacements
// (a) and the position terms of the pressure (P1, P2, per length).  A value
// the user did not type keeps its stored float (StoredFromShown), and the
// force along a fixed direction is stored as 0.
#pragma once

#include "data/StressProps.h"
#include "data/ui/LabelPropSheet.h"

class CVertexLabelSheetSA;
class CEdgeLabelSheetSA;

class CVertexLabelPageSA : public CLabelPage {
public:
    explicit CVertexLabelPageSA(CVertexLabelSheetSA& sheet);
    // Shows the displacements and offsets in model units.
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    // The focus reached a direction box while a field is invalid: the
    // invalid state is dropped when the field is one that the direction
    // does not use after the click (the displacement of a fixed direction,
    // the free fields of a free one); otherwise the base reports it.
    void OnDirectionSetFocus(int id);
    void OnFieldChange(int id);

    int* m_pAxes;
    int* m_pFixedX;
    int* m_pFixedY;
    CFloatEdit m_editDispX;
    CFloatEdit m_editDispY;
    CFloatEdit m_editForceX;
    CFloatEdit m_editForceY;
    CFloatEdit m_editStiffX;
    CFloatEdit m_editStiffY;
    CFloatEdit m_editOffsetX;
    CFloatEdit m_editOffsetY;
    // dx, dy, d0x, d0y as shown when the page opened (model units).
    float m_fShown[4] = {};

private:
    CVertexLabelSheetSA& m_sheet;
};

class CVertexLabelSheetSA : public CLabelPropSheet {
public:
    CVertexLabelSheetSA(const CLabelItem& label, const CVertexPropsSA& old, int modelClass, int unit);
    // The modal loop, then the lengths in metres again and the forces of
    // fixed directions zeroed (also after Cancel).
    int DoModal() override;

    const CVertexPropsSA m_old;
    CVertexPropsSA m_props;
    CVertexLabelPageSA m_page;
    int m_nModelClass;
    double m_dUnitLength;  // metres per model unit
    int m_nUnit;
};

class CEdgeLabelPageSA : public CLabelPage {
public:
    explicit CEdgeLabelPageSA(CEdgeLabelSheetSA& sheet);
    // Shows a in model units and P1, P2 per model unit.
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    // As on the vertex page: a prescribed direction drops an invalid field of
    // its displacement line, a free one its surface force field.
    void OnDirectionSetFocus(int id);
    void OnFieldChange(int id);

    int* m_pAxes;
    int* m_pFixedX;
    int* m_pFixedY;
    CFloatEdit m_editDispXA;
    CFloatEdit m_editDispXB;
    CFloatEdit m_editDispXC;
    CFloatEdit m_editDispYA;
    CFloatEdit m_editDispYB;
    CFloatEdit m_editDispYC;
    CFloatEdit m_editP0;
    CFloatEdit m_editP1;
    CFloatEdit m_editP2;
    CFloatEdit m_editForceX;
    CFloatEdit m_editForceY;
    // dispX a, dispY a, P1, P2 as shown when the page opened.
    float m_fShown[4] = {};

private:
    CEdgeLabelSheetSA& m_sheet;
};

class CEdgeLabelSheetSA : public CLabelPropSheet {
public:
    CEdgeLabelSheetSA(const CLabelItem& label, const CEdgePropsSA& old, int modelClass, int unit);
    // The modal loop, then the lengths in metres again and the surface
    // forces of prescribed directions zeroed (also after Cancel).
    int DoModal() override;

    const CEdgePropsSA m_old;
    CEdgePropsSA m_props;
    CEdgeLabelPageSA m_page;
    int m_nModelClass;
    double m_dUnitLength;
    int m_nUnit;
};

// The label operations of stress problems: 1 on OK, 0 on Cancel.
int EditVertexLabelSA(CDataDoc& doc, CLabelItem& label, int modelClass, int unit);
int EditEdgeLabelSA(CDataDoc& doc, CLabelItem& label, int modelClass, int unit);
