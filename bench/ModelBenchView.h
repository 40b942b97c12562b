// A model window's drawing without a window: the view's mapping, fitted to
// a client area of `kWidth` x `kHeight` pixels, and what it draws into.
//
//   bench::ModelBenchView view(MVF_MESH);
//   view.Show(visible, doc.GetExtent());
//   view.Paint(doc, fw::Rect{0, 0, bench::ModelBenchView::kWidth, bench::ModelBenchView::kHeight});
#pragma once

#include "bench/DrawTarget.h"
#include "foundation/FloatMapping.h"
#include "model/ModelDoc.h"
#include "model/ModelDrawing.h"

namespace bench {

class ModelBenchView : public CModelDrawView {
public:
    static constexpr int kWidth = 1600;
    static constexpr int kHeight = 1000;

    explicit ModelBenchView(int viewFlags) : map(CFloatMapping::kFitIsotropic, 0.1, 0.9)
    {
        map.SetClientSize(kWidth, kHeight);
        target.surface.SetYUpMapping(0, kHeight - 1);
        m_nViewFlags = viewFlags;
    }
    void Show(const CRect2f& r, const CRect2f& extent)
    {
        map.SetVisibleRect(r, extent);
        m_fineGrid.SetSteps(1.0 / map.ScaleX(), 1.0 / map.ScaleY());
    }
    fw::DrawSurface& DrawDC() override { return target.surface; }
    const CFloatMapping& ViewMapping() const override { return map; }
    void InvalidateDrawn(const fw::Rect&) override {}
    void ShowWorldRect(const CRect2f& r) override { map.SetVisibleRect(r, r); }

    // A paint of the device rectangle `r` (y down), as the window paints
    // what a scroll uncovered: the clip is the rectangle.
    void Paint(CModelDoc& doc, const fw::Rect& r)
    {
        fw::DrawSurface& dc = target.surface;
        const int level = dc.Save();
        dc.SelectClipRegion(fw::Region(r));
        DrawModel(doc, *this);
        dc.Restore(level);
    }

    CFloatMapping map;
    DrawTarget target{kWidth, kHeight};
};

}  // namespace bench
