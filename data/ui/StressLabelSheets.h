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
// the user did not type keeps its stored float (the page's converted
// fields), and the force along a fixed direction is stored as 0.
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

// --- blocks ------------------------------------------------------------------
//
// The block sheet edits one record on three pages: Elasticity (Young's
// moduli, Poisson's ratios, the shear modulus), Loads (thermal expansion,
// the temperature difference and the reference temperature it counts from,
// the body force) and Allowable Stresses; the Cartesian / Polar choice of the
// material axes sits on the sheet beside OK.  Each page has its own
// Anisotropic box, decided from the whole record (BlockPropsSAAnisotropic)
// whenever the page is created or shown again; while isotropic, a page's
// fields along the three axes are linked, and on the Elasticity page E, nu and
// G are coupled (G = E / (2 (1 + nu))).  Without all three Young's moduli
// the other pages are disabled and the block has no properties.
//
// The pages edit the record's floats in place; a value the user did not type
// (nor change through a link or the coupling) keeps its stored float.

class CBlockLabelSheetSA;

// What the three pages share: the sheet, the anisotropy decision and the
// captions relabelled by axes and model class.
class CBlockPageSA : public CLabelPage {
public:
    CBlockPageSA(int templateId, CBlockLabelSheetSA& sheet, std::vector<int> captionIds);
    // Decides Anisotropic from the record, then the platform's reload.
    bool OnSetActive() override;
    // A typed change of field `id`: marked, and checked when it has the focus.
    void OnFieldChange(int id);
    // The focus reached Anisotropic while a field is invalid: the invalid
    // state is dropped when clearing Anisotropic would link or recompute
    // that field (m_dropIds); otherwise the base reports it.
    void OnAnisotropicSetFocus();
    // Every field of `group` marked typed.
    void MarkGroupTyped(const CFloatEditGroup& group);
    // Whether Ex, Ey and Ez are all set.
    bool HasElasticity() const;

    int m_bAnisotropic;

protected:
    void DecideAnisotropic();
    void RelabelCaptions();

    CBlockLabelSheetSA& m_sheet;
    std::vector<int> m_captionIds;
    std::vector<int> m_dropIds;
};

class CElasticityPage : public CBlockPageSA {
public:
    explicit CElasticityPage(CBlockLabelSheetSA& sheet);
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    void OnModulusChange(int id);
    void OnPoissonChange(int id);
    void OnShearChange();

    CFloatEditGroup m_groupE;
    CFloatEditGroup m_groupNu;
    CFloatEdit m_editG;

private:
    // G from the focused modulus and ratio, shown.
    void CoupleShearModulus();
};

class CLoadsPage : public CBlockPageSA {
public:
    explicit CLoadsPage(CBlockLabelSheetSA& sheet);
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    void OnExpansionChange(int id);

    CFloatEditGroup m_groupAlpha;
    CFloatEdit m_editDeltaT;
    CFloatEdit m_editReferenceT;
    CFloatEdit m_editForce[6];  // fx0, fxx, fxy, fy0, fyx, fyy in window order
};

class CAllowableStressPage : public CBlockPageSA {
public:
    explicit CAllowableStressPage(CBlockLabelSheetSA& sheet);
    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    void OnStressChange(int id);

    CFloatEditGroup m_groupTension;
    CFloatEditGroup m_groupCompression;
    CFloatEdit m_editShearPositive;
    CFloatEdit m_editShearNegative;
};

class CBlockLabelSheetSA : public CLabelPropSheet {
public:
    CBlockLabelSheetSA(const CLabelItem& label, const CBlockPropsSA& old, int modelClass);
    // The modal loop; then untyped values get their stored floats back, and
    // the shear allowables are cleared unless the Allowable Stresses page is
    // anisotropic (also after Cancel).
    int DoModal() override;
    // Makes the Cartesian / Polar buttons beside OK.
    bool OnInitDialog() override;
    void CreateCoordinateButtons();
    // Either button clicked: the axes, both checks, and the active page
    // reloaded (its captions follow the axes).
    void OnCoordinateClicked(int id);
    // The focus reached either button while the active page has an invalid
    // field: it is reported.
    void OnCoordinateSetFocus();

    const CBlockPropsSA m_old;
    CBlockPropsSA m_props;
    int m_nModelClass;
    CElasticityPage m_pageElasticity;
    CLoadsPage m_pageLoads;
    CAllowableStressPage m_pageAllowable;

private:
    CBlockPageSA* ActivePage() const;
};

int EditBlockLabelSA(CDataDoc& doc, CLabelItem& label, int modelClass);
