// The transformation dialog of Move Selection and Duplicate Selection: the
// kind (displacement, rotation, and scaling for Move or symmetry for
// Duplicate), then only the fields that kind uses - vector, point, angle,
// factor, line angle, copies.  In polar coordinates the vector and the point
// are entered as a length and an angle in degrees.  OK stores the fields
// back into the params (in Cartesian form, with the sine and cosine of the
// angle in use).
//
//   CTransformDlg dlg(params);
//   if (dlg.DoModal() == fw::IdOk) ...   // params hold the new settings
#pragma once

#include "foundation/ui/FloatEdit.h"
#include "foundation/ui/ValidatingDialog.h"

struct CTransformParams;

class CTransformDlg : public CValidatingDialog {
public:
    explicit CTransformDlg(CTransformParams& params, QWidget* parent = nullptr);
    ~CTransformDlg() override;

    bool OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    // Refused while a used field is invalid; else the fields go back into
    // the params and the dialog ends.
    void OnOK() override;
    // Shows and enables the fields of the chosen kind, and the group caption.
    void UpdateKindControls();

    // The fields, in the order of their edits.
    enum Field { VectorX, VectorY, PointX, PointY, Angle, Factor, LineAngle, Copies, FieldCount };
    float m_fields[FieldCount] = {};
    int m_nKind = 0;

private:
    void OnEditChange(int id);
    void OnKindClicked(int id);
    void StoreBack();
    static int EditId(int field);

    CTransformParams& m_params;
    CFloatEdit m_edits[FieldCount];
};

// Installs the dialog as the editor of CTransformParams.
void InstallTransformDialog();
