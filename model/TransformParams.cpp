/*
 * Carries transformation settings from one dialog to the next: a new object copies the shared
 * last-used record, the installed editor changes that copy, and only an accepted edit is written
 * back.
 */
#include "model/TransformParams.h"

#include "foundation/NumericHelpers.h"

namespace {

CTransformParams::Editor& InstalledEditor()
{
    static CTransformParams::Editor editor;
    return editor;
}

}  // namespace

CTransformSettings& CTransformParams::LastUsed()
{
    static CTransformSettings last;
    return last;
}

CTransformParams::CTransformParams(int mode_, int unit_, int modelClass_, bool polar_)
    : CTransformSettings(LastUsed()), mode(mode_), unit(unit_), modelClass(modelClass_), polar(polar_ ? 1 : 0)
{
}

void CTransformParams::SetEditor(Editor editor) { InstalledEditor() = std::move(editor); }

bool CTransformParams::DoesSomething() const
{
    // A kind that the current mode does not offer answers false, as scaling does under Duplicate
    // even with factor 2.
    switch (Kind()) {
    case TK_DISPLACEMENT:
        return vector.x != 0.0f || vector.y != 0.0f;
    case TK_ROTATION:
        return angle != 0.0;
    case TK_SCALING:
        return mode == 1 && factor != 1.0;
    case TK_SYMMETRY:
        return mode == 0;
    default:
        return false;
    }
}

int CTransformParams::Edit()
{
    if (!InstalledEditor() || !InstalledEditor()(*this))
        return 0;
    // The cast keeps only the shared part, without mode, unit, class and polar. An accepted edit
    // is remembered even when it changes nothing and 0 is returned.
    LastUsed() = static_cast<const CTransformSettings&>(*this);
    return DoesSomething() ? 1 : 0;
}

void CTransformParams::UpdateSineCosine()
{
    const double a = Kind() == TK_SYMMETRY ? lineAngle : angle;
    sine = SinDeg(a);
    cosine = CosDeg(a);
}
