/*
 * Draws curve markers and the printed legend through a draw surface, using the current draw styles
 * or the screen's colour styles when none are set. PrintCurveLegend takes its pens and markers
 * from CurvePen and DrawCurveMarker by list position, the same slot that WalkPlotCurves gives its
 * sink, so a legend matches a plot of the same group. The drawing functions restore the surface
 * state they save.
 */
#include "postproc/core/XYPlotDrawing.h"

#include <algorithm>

#include "foundation/DrawStyles.h"
#include "foundation/MarkupText.h"
#include "postproc/core/ShowDoc.h"

fw::Pen CurvePen(int slot)
{
    const CDrawStyles* styles = g_pCurrentDrawStyles ? g_pCurrentDrawStyles : &ColorScreenDrawStyles();
    // Slots past the last ramp pen share that pen instead of reading outside the set.
    return styles->GetRampPen(std::clamp(slot, 0, CDrawStyles::kRampPenCount - 1));
}

void DrawCurveMarker(fw::DrawSurface& dc, int x, int y, int slot, bool yUp)
{
    const CDrawStyles* styles = g_pCurrentDrawStyles ? g_pCurrentDrawStyles : &ColorScreenDrawStyles();
    const fw::DeviceCaps caps = dc.Caps();
    // 1 mm (100 HIMETRIC) in the surface's pixels.
    const int cx = std::max(1, caps.dpiX * 100 / 2540);
    // At 96 dpi this is 9600 / 2540 = 3 pixels. The lower bound keeps a marker visible on very
    // coarse surfaces.
    int cy = std::max(1, caps.dpiY * 100 / 2540);
    const fw::Pen pen = CurvePen(slot);
    const int level = dc.Save();
    dc.SetPen(fw::Pen::Solid(fw::kBlack, std::max(1, pen.width)));
    if (!styles->IsMonochrome()) {
        dc.SetBrush(fw::Brush::Solid(pen.color));
        dc.Ellipse(fw::Rect{x - cx, y - cy, x + cx, y + cy});
        dc.Restore(level);
        return;
    }
    static const fw::Color fills[4] = {fw::kBlack, fw::Rgb(128, 128, 128), fw::Rgb(192, 192, 192), fw::kWhite};
    // Slot 6 takes fill 2, light grey, and shape 1, the square. The slot must not be negative,
    // since it indexes the array directly.
    dc.SetBrush(fw::Brush::Solid(fills[slot % 4]));
    // The apex of "up" triangles points up on the page whichever way y runs.
    if (!yUp)
        cy = -cy;
    switch (slot / 4) {
    case 1:
        dc.Polygon({{x - cx, y - cy}, {x - cx, y + cy}, {x + cx, y + cy}, {x + cx, y - cy}});
        break;
    case 2:
        dc.Polygon({{x - cx, y - cy}, {x, y + cy}, {x + cx, y - cy}});
        break;
    case 3:
        dc.Polygon({{x - cx, y + cy}, {x, y - cy}, {x + cx, y + cy}});
        break;
    default:
        // cy may have been negated for the triangles, so its absolute value keeps the rectangle's
        // edges in order.
        dc.Ellipse(fw::Rect{x - cx, y - std::abs(cy), x + cx, y + std::abs(cy)});
        break;
    }
    dc.Restore(level);
}

void PrintCurveLegend(fw::DrawSurface& dc, const ShowDoc& doc, const CurveGroup& group, const fw::Rect& rect,
                      bool picture, bool markers)
{
    if (group.Count() == 0)
        return;
    const fw::DeviceCaps caps = dc.Caps();
    double px = caps.dpiX / 72.0, py = caps.dpiY / 72.0;
    if (picture) {
        px *= 1.5;
        py *= 1.5;
    }
    // At 96 dpi e is 8 and h is 10: the first symbol stands at y = 40, its sample line at 50 and
    // the next symbol at 60. A picture gets e = 12 and h = 16.
    const int e = static_cast<int>(px * 6);
    const int h = static_cast<int>(py * 8);
    const int level = dc.Save();
    fw::Font font;
    font.height = -h;
    font.face = h > 16 ? "Arial" : "MS Sans Serif";
    dc.SetFont(font);
    dc.SetBkMode(fw::BkMode::Transparent);
    dc.SetTextColor(fw::kBlack);
    CMarkupText::DrawDirect(doc.GetQuantityName(group.First()), dc, e, h);
    int y = 4 * h;
    // k advances over hidden quantities too, so pens stay tied to list positions, while y moves
    // only for printed ones and leaves no gaps.
    for (int k = 0; group.list[k] >= 0; ++k) {
        const int q = group.list[k];
        if (!group.Shows(q))
            continue;
        CMarkupText::DrawDirect(doc.GetQuantitySymbol(q), dc, e, y);
        const int left = rect.left + 5 * e, right = rect.right - e;
        dc.SetPen(CurvePen(k));
        dc.Line(left, y + h, right, y + h);
        if (markers)
            DrawCurveMarker(dc, (left + right) / 2, y + h, k, false);
        y += 2 * h;
    }
    dc.Restore(level);
}
