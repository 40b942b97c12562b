// Adding New Vertices: two fields (x and y, or radius and angle in degrees
// when the model shows polar coordinates) and Add, which puts a vertex
// there through the geometry kernel - reusing a vertex within twice the
// model tolerance or splitting an edge through the point - and leaves the
// dialog open for the next one.  Close ends it.
//
//   CAddVerticesDlg dlg(view);
//   dlg.DoModal();
#pragma once

#include "foundation/Geometry.h"
#include "foundation/ui/FloatEdit.h"
#include "foundation/ui/ValidatingDialog.h"

class CModelView;

class CAddVerticesDlg : public CValidatingDialog {
public:
    explicit CAddVerticesDlg(CModelView& view);
    ~CAddVerticesDlg() override;

    bool OnInitDialog() override;
    // Add (id 1): the vertex at the fields' point; the dialog stays open.
    // Nothing but the warning while a field is invalid.
    void OnOK() override;

    // The model point of the fields: (a, b), or radius a at b degrees.
    static CPointF FieldPoint(float a, float b, bool polar);

    float m_fFirst = 0;
    float m_fSecond = 0;
    CFloatEdit m_editFirst{&m_fFirst, 0};
    CFloatEdit m_editSecond{&m_fSecond, 0};

private:
    void OnFieldChange(int id, const CFloatEdit& edit);

    CModelView& m_view;
};
