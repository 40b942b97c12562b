/*
 * Stores the extent before notifying the views, so GetExtent is already current.
 */
#include "foundation/FloatDoc.h"

void CFloatDoc::SetExtent(float x0, float y0, float x1, float y1)
{
    m_extent = CRect2f(x0, y0, x1, y1);
    UpdateAllViews(nullptr, kHintExtentChanged, nullptr);
}
