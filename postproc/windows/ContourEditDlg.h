// Contour Editing: lines and arcs of the contour entered by their end
// points.  The first Add sets the start point (a degenerate segment that
// is not drawn); every later Add appends a line or an arc of the dialog's
// arc angle from the last end to the fields' point, and a point that closes
// the part ends the dialog.  Delete Last and Change Direction act as the
// field window's commands; Close asks before it drops a lone start point.
//
//   CContourEditDlg dlg(host);
//   dlg.DoModal();
#pragma once

#include "foundation/ui/FloatEdit.h"
#include "foundation/ui/ValidatingDialog.h"
#include "postproc/core/ContourCommands.h"

class QComboBox;

// What the dialog needs of the field window besides the commands' host.
class CContourEditHost : public CContourCommandHost {
public:
    virtual CContour& EditedContour() = 0;
    // The window's pick tolerances (vertices, auxiliary vertices), model units.
    virtual double PickTolerance() const = 0;
    virtual double AuxPickTolerance() const = 0;
    // The arc angle of new lines in degrees (the postprocessor's angle box).
    virtual double ArcAngle() const = 0;
    virtual void SetArcAngle(double degrees) = 0;
    // Switches contour picking off when it is on (a closed part ends it).
    virtual void EndPickMode() = 0;
};

class CContourEditDlg : public CValidatingDialog {
public:
    explicit CContourEditDlg(CContourEditHost& host, QWidget* parent = nullptr);
    ~CContourEditDlg() override;

    bool OnInitDialog() override;
    // Add: the start point, or the next line; nothing but the warning while a field is invalid.
    void OnOK() override;
    // Close: asks before a lone start point is dropped; hands the arc angle back.
    void OnCancel() override;
    void OnDeleteLast();
    void OnChangeDirection();
    void UpdateAddButton();

    float m_fFirst = 0;
    float m_fSecond = 0;
    CFloatEdit m_editFirst{&m_fFirst, 0};
    CFloatEdit m_editSecond{&m_fSecond, 0};
    double m_dArcAngle = 0.0;

private:
    void OnFieldChange(int id, const CFloatEdit& edit);
    void OnAngleSelChange();
    void OnAngleEditChange();
    void OnAngleKillFocus();
    void ShowAngle();
    // The fields from the end of the first part (0, 0 without one).
    void FillFields();
    bool Polar() const;
    QComboBox* AngleBox() const;

    CContourEditHost& m_host;
};
