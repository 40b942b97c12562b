// A document whose contents live in float world coordinates (y up) and that
// knows their bounding rectangle, the extent.  The model document and the
// postprocessor's results documents derive from it; their float views zoom
// to the extent and scroll over it.
//
// Changing the extent tells every view with kHintExtentChanged, so views with
// scroll bars can update their ranges without repainting.
#pragma once

#include "foundation/Geometry.h"
#include "platform/core/Document.h"

class CFloatDoc : public fw::Document {
public:
    // The hint that SetExtent passes to the views (object: null).
    static constexpr long kHintExtentChanged = 1;

    CFloatDoc() = default;

    // World rectangle of the contents: (0, 0, 1, 1) until set.
    const CRect2f& GetExtent() const { return m_extent; }

    // Stores the extent as given (no normalising) and tells all views with
    // kHintExtentChanged.  Derived documents override it to keep values that
    // depend on the extent (the model's coincidence tolerance) in step.
    virtual void SetExtent(float x0, float y0, float x1, float y1);
    void SetExtent(const CRect2f& r) { SetExtent(r.x0, r.y0, r.x1, r.y1); }

private:
    CRect2f m_extent{0.0f, 0.0f, 1.0f, 1.0f};
};
