// The settings of one Move Selection or Duplicate Selection: the kind of
// transformation, its vector, point, angles, factor and number of copies,
// and what the dialog needs to show them (unit, model class, polar form).
//
// The kinds, vector, point, angles, factor and copies of the last accepted
// dialog are kept for the rest of the run, one record shared by both
// commands: a new CTransformParams starts from them.
//
//   CTransformParams params(1, doc.m_nUnit, doc.m_nClass, doc.m_bPolar);
//   if (params.Edit() == 1)
//       ... params.moveKind, params.vector ...
#pragma once

#include <functional>

#include "foundation/Geometry.h"

// Kinds of transformation.
enum : int {
    TK_DISPLACEMENT = 0,
    TK_ROTATION = 1,
    TK_SCALING = 2,   // Move only
    TK_SYMMETRY = 3,  // Duplicate only
};

// The part of the settings kept from one dialog to the next.
struct CTransformSettings {
    int moveKind = TK_DISPLACEMENT;
    int duplicateKind = TK_DISPLACEMENT;
    CPointF vector;        // displacement, model units
    CPointF point;         // centre of rotation, reference point, point on the line
    double angle = 0.0;    // rotation, degrees
    double factor = 1.0;   // scaling
    double lineAngle = 0.0;  // symmetry line, degrees
    double sine = 0.0;     // of the line angle for symmetry, else of the rotation angle
    double cosine = 0.0;
    int copies = 1;
};

struct CTransformParams : CTransformSettings {
    // mode 0 Duplicate, 1 Move; the rest from the model document.
    CTransformParams(int mode, int unit, int modelClass, bool polar);

    int mode;
    int unit;
    int modelClass;
    int polar;

    // Runs the dialog (the installed editor).  On OK the settings become the
    // last-used ones; answers 1 when the transformation changes something
    // (DoesSomething), else 0 (Cancel, or no editor installed).
    int Edit();
    // Duplicate: displacement by a non-zero vector, rotation by a non-zero
    // angle, or symmetry.  Move: displacement by a non-zero vector, rotation
    // by a non-zero angle, or scaling by a factor other than 1.
    bool DoesSomething() const;

    // Sine and cosine (SinDeg, CosDeg) of the line angle when the kind in
    // use is symmetry, else of the rotation angle.
    void UpdateSineCosine();

    // The kind in use for the mode.
    int Kind() const { return mode == 1 ? moveKind : duplicateKind; }

    // The dialog of the user interface: edits the params, true on OK.
    using Editor = std::function<bool(CTransformParams& params)>;
    static void SetEditor(Editor editor);

    // The program-wide last-used settings.
    static CTransformSettings& LastUsed();
};
