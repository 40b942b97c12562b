/*
 * Paints a geometric model into a view, either whole through DrawModel or item by item when
 * OnModelViewUpdate turns a document hint into calls of the same drawing functions. World
 * coordinates pass through the view's mapping to pixels, the view's flags decide whether meshes,
 * edge nodes and spacing circles show, and pens and brushes come from the current style set. Modes
 * run through the item functions: 0 follows the item's own state, 1 highlights, 2 paints in the
 * background colour and reports the erased rectangle to the view. Selected and meshed regions are
 * filled by XOR, so the order of passes matters: a region is cleared first, then filled once, then
 * outlined.
 */
#include "model/ModelDrawing.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/DrawStyles.h"
#include "foundation/ItemPool.h"
#include "foundation/NumericHelpers.h"
#include "model/BoundaryRing.h"
#include "model/EdgeDiscretisation.h"
#include "model/EdgeGeometry.h"
#include "model/MeshBuilder.h"
#include "model/ModelDoc.h"
#include "model/SelectionDuplicate.h"
#include "platform/core/Ui.h"

namespace {

// Pen, brush and colour slots of the pen-and-brush set.
enum : int {
    // Each prefix indexes its own table through GetPen, GetBrush or GetColor, so kPenMesh,
    // kBrushSelection and kColorMeshNode can all be 1. The values must agree with the order in
    // which the style set holds its entries.
    kPenVertexErase = 0,
    kPenMesh = 1,
    kPenSpacing = 2,
    kPenSpacingSelected = 3,
    kPenVertex = 4,
    kPenVertexSelected = 5,
    kPenEdge = 6,
    kPenEdgeSelected = 7,
    kPenEdgeErase = 9,
    kBrushBackground = 0,
    kBrushSelection = 1,
    kBrushVertex = 2,
    kBrushVertexSelected = 3,
    kColorMeshNode = 1,
};

constexpr fw::Color kGridGrey = fw::Rgb(128, 128, 128);
constexpr fw::Color kGridAxis = fw::Rgb(192, 0, 0);

// Dereferences the global without a test, so a style set must be current before anything here
// draws.
const CDrawStyles& Styles() { return *g_pCurrentDrawStyles; }

fw::Point Px(const CModelDrawView& view, float x, float y)
{
    const CPointI p = view.ViewMapping().WorldToClient(CPointF(x, y));
    return fw::Point{p.x, p.y};
}
fw::Point Px(const CModelDrawView& view, const CModelVertex* v) { return Px(view, v->x, v->y); }

// The logical rectangle of a world rectangle, both corners' pixels inside.
fw::Rect DeviceRect(const CModelDrawView& view, const CRect2f& r)
{
    const fw::Point a = Px(view, r.x0, r.y0), b = Px(view, r.x1, r.y1);
    return fw::Rect{a.x, a.y, b.x + 1, b.y + 1}.Normalized();
}

// The item's world rectangle meets the visible rectangle (touching counts)
// and some pixel of it (grown by one) can still be drawn.
bool IsVisible(CModelDrawView& view, const CRect2f& world)
{
    if (world.IsEmpty())
        return false;
    // RectsDisjoint compares corners as if they were ordered, so both rectangles are normalized
    // first; an unordered one could be judged out of sight wrongly.
    CRect2f visible = view.ViewMapping().Visible();
    visible.Normalize();
    CRect2f r = world;
    r.Normalize();
    if (RectsDisjoint(r, visible))
        return false;
    return view.DrawDC().RectVisible(DeviceRect(view, r).Inflated(1, 1));
}

// Half the pen's width and a pixel: how far a drawn outline reaches.
int Reach(const fw::Pen& pen) { return pen.width / 2 + 2; }

bool IsSelectedVertex(const CModelVertex* v) { return (v->nFlags & VF_SELECTED) != 0; }
bool IsAux(const CModelVertex* v) { return (v->nFlags & VF_AUX) != 0; }
bool IsCut(const CModelEdge* e) { return (e->nFlags & EF_CUT) != 0; }
// The flag alone is not enough: a spacing of zero or less would give a circle without a radius.
bool HasUserSpacing(const CModelVertex* v) { return (v->nFlags & VF_USERSPACING) && v->fSpacing > 0.0f; }
bool ShowsSpacing(const CModelDrawView& view) { return (view.m_nViewFlags & MVF_SPACING) != 0; }
bool ShowsNodes(const CModelDrawView& view)
{
    return (view.m_nViewFlags & (MVF_MESH | MVF_DOMAINS | MVF_BREAKING)) != 0;
}

// Appends the nodes of a pool of CEdgeNode in order, or backwards.
void AppendNodes(const CModelDrawView& view, CItemPool& nodes, bool backwards, std::vector<fw::Point>& out)
{
    // The nodes are gathered apart from the output, so that reversing them leaves the points
    // already in out in their order.
    std::vector<fw::Point> pts;
    CItemPoolCursor cur;
    for (void* p = cur.First(nodes); p; p = cur.Next()) {
        const auto* n = static_cast<const CEdgeNode*>(p);
        pts.push_back(Px(view, n->x, n->y));
    }
    if (backwards)
        std::reverse(pts.begin(), pts.end());
    out.insert(out.end(), pts.begin(), pts.end());
}

// The first side of a contour whose walk has gone round more often than a
// model can have sides: the structure is damaged.
void CheckWalk(int& steps)
{
    // The caller starts the counter at 0 for each walk. A ring that no longer leads back to its
    // start would otherwise loop forever; here it ends in an exception.
    if (++steps > kMaxWalk)
        ThrowDamagedModel();
}

// The outline of a block's contour in logical pixels: side after side from
// the start side's origin, through the edge nodes where edges are shown
// discretised or are arcs.  A vertex without spacing takes the fine grid's
// step at the side's end and the end's spacing at its start; the
// substitutes go to the node computation only, the model is not touched.
std::vector<fw::Point> ContourOutline(const CModelBlock* c, const CModelDrawView& view)
{
    // The contour must have a start side. The walk adds the end vertex of each side, so the last
    // point repeats the first and the outline is closed.
    std::vector<fw::Point> pts;
    CEdgeSide* start = c->pStart;
    pts.push_back(Px(view, Origin(start)));
    CItemPool nodes(sizeof(CEdgeNode));
    const bool nodesShown = ShowsNodes(view);
    int steps = 0;
    CEdgeSide* s = start;
    do {
        const CModelEdge* e = EdgeOf(s);
        if (nodesShown || IsArc(e)) {
            const CModelVertex* endV = s->pVertex;
            const CModelVertex* otherV = Origin(s);
            // With stepX 0.5, two vertices without spacing both count as 0.5; if the origin has 2
            // and the end has none, the side runs from 2 to 0.5. The end is settled first because
            // the origin may fall back on it.
            const float endSpacing =
                endV->fSpacing == 0.0f ? static_cast<float>(view.m_fineGrid.stepX) : endV->fSpacing;
            const float otherSpacing = otherV->fSpacing == 0.0f ? endSpacing : otherV->fSpacing;
            // Side 0 runs from the edge's start to its end vertex.
            const bool forward = s->nSide == 0;
            // The pool is reused from side to side; without this the nodes of the previous edge
            // would be appended again.
            nodes.FreeAll();
            // Spacings go in and nodes come out in the edge's own direction, start to end. For a
            // side walking the other way the two spacings are therefore exchanged here and the
            // nodes reversed on appending.
            if (CountEdgeNodesWithSpacings(e, forward ? otherSpacing : endSpacing, forward ? endSpacing : otherSpacing,
                                           &nodes) > 0)
                AppendNodes(view, nodes, !forward, pts);
        }
        pts.push_back(Px(view, s->pVertex));
        s = NextInContour(s);
        CheckWalk(steps);
    } while (s != start);
    return pts;
}

// Some pixel of a polygon whose points lie in `box` (device pixels, corners
// included) may lie inside the limit: a polygon's pixels lie within the box
// of its points.
bool MeetsLimit(const fw::Rect& box, const fw::Rect& limit)
{
    // The box includes its right and bottom pixels while the limit excludes its own, hence the mix
    // of strict and non-strict tests. With a limit from 10 to 20, a box ending at 10 meets it and
    // a box starting at 20 does not.
    return box.left < limit.right && box.right >= limit.left && box.top < limit.bottom && box.bottom >= limit.top;
}

bool MeetsLimit(const std::vector<fw::Point>& outline, const fw::Rect& limit)
{
    // An empty outline stands for a contour that was skipped as out of reach, so it must not
    // become a layer.
    if (outline.empty())
        return false;
    fw::Rect box{outline[0].x, outline[0].y, outline[0].x, outline[0].y};
    for (const fw::Point& p : outline) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return MeetsLimit(box, limit);
}

// A device box round every point of a contour's outline, found from its
// sides alone.  An arc's nodes are computed on its circle and may round a
// little beyond the arc's rectangle: the margin takes that in (the view never
// zooms so deep that a float step of a coordinate spans a pixel).
fw::Rect ContourBox(const CModelBlock* c, CModelDrawView& view)
{
    return view.DrawDC().LogicalToDevice(DeviceRect(view, GetContourRect(c, false, false))).Normalized().Inflated(4, 4);
}

// Fills a block with its holes left out. Mode 2 copies the background colour; other modes XOR the
// selection brush over a meshed or selected block and copy the background over one that is
// neither, so mode 1 alone does not highlight. The shape becomes a clip region and one rectangle
// is then painted through it.
void FillBlock(const CModelBlock* b, CModelDrawView& view, bool whole, int mode, bool invalidate)
{
    if (whole && b->pOwner)
        b = b->pOwner;
    // The outer block is known by having neither a point nor a start side. It has no contour to
    // measure, so the visibility test is left out for it.
    const bool outer = !(b->nFlags & BF_POINT) && !b->pStart;
    if (!outer && !IsVisible(view, GetContourRect(b, whole, false)))
        return;
    fw::DrawSurface& dc = view.DrawDC();
    // Selection is kept on the owner, so a hole or part looks there for it, whereas the meshed
    // flag is read from the block itself.
    const CModelBlock* head = b->pOwner ? b->pOwner : b;
    bool xorFill = false;
    if (mode != 2)
        xorFill = (b->nFlags & BF_MESHED) || (head->nFlags & BF_SELECTED);
    // XOR is screen feedback: printed pages and pictures leave the block
    // unfilled (its selected outline shows the selection).
    if (xorFill && dc.IsPrinting())
        return;

    // Only pixels of the clip can change, so the region is made inside the
    // clip's bounds alone, in one pass over the outlines of the whole chain:
    // the first contour makes it, each later one adds to it when it is
    // meshed or of positive area (a part, an island's region) and is cut out
    // otherwise (a hole).  A contour wholly beyond the bounds changes nothing.
    const fw::Rect limit = dc.GetClipRegion().Bounds();
    // The two lists run in parallel: adds[i] tells whether layers[i] is joined to the region or
    // cut out of it.
    std::vector<std::vector<fw::Point>> layers;
    std::vector<bool> adds;
    bool first = true;
    int steps = 0;
    for (const CModelBlock* c = b; c; c = c->pNext) {
        CheckWalk(steps);
        if (!(c->nFlags & BF_DEGENERATE)) {
            const bool add = first || (c->nFlags & BF_MESHED) || (c->pStart && ContourArea(c) > 0.0);
            // Cleared even if this contour turns out to lie beyond the limit. Otherwise the next
            // hole would count as the first contour and be filled instead of cut out.
            first = false;
            std::vector<fw::Point> outline;
            // Without sides there is nothing to trace. The clip box stands in for the endless
            // outer region, and the holes that follow are cut out of it.
            if (!c->pStart) {
                const fw::Rect box = dc.LogicalToDevice(dc.GetClipBox()).Normalized();
                outline = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
            } else if (MeetsLimit(ContourBox(c, view), limit)) {
                // Only then are the edge nodes worth walking.
                outline = ContourOutline(c, view);
                for (fw::Point& p : outline)
                    p = dc.LogicalToDevice(p);
            }
            if (MeetsLimit(outline, limit)) {
                layers.push_back(std::move(outline));
                adds.push_back(add);
            }
        }
        // When a single part is asked for, the walk stops after its contour, so the rest of the
        // owner's chain stays out of the region.
        if ((c->nFlags & BF_PART) && !whole)
            break;
    }
    const fw::Region region = fw::Region::FromPolygonLayers(layers, adds, limit);
    if (region.IsEmpty())
        return;

    // Clip, pen and raster operation all change below; the restore puts them back for whatever the
    // caller draws next.
    const int level = dc.Save();
    dc.SelectClipRegion(region, fw::DrawSurface::ClipOp::And);
    dc.SetPen(fw::Pen::Null());
    dc.SetRasterOp(xorFill ? fw::RasterOp::Xor : fw::RasterOp::Copy);
    // Taken after the region was added to the clip, so it is the box of the pixels to be filled.
    // The margin costs nothing because the clip cuts it off.
    const fw::Rect box = dc.GetClipBox().Normalized().Inflated(2, 2);
    dc.FillRect(box, Styles().GetBrush(xorFill ? kBrushSelection : kBrushBackground));
    // Copying the background wipes the grid, so it is drawn again inside the same clip. An XOR
    // fill leaves the grid lines recognisable and must not be followed by new ones.
    if (view.m_bShowGrid && !xorFill && !dc.IsPrinting())
        view.DrawGrid(dc, box);
    dc.Restore(level);
    // DrawModel passes invalidate as false for its clearing pass, so a repaint does not report its
    // own erasing; an erase through DrawBlock does.
    if (mode == 2 && invalidate)
        view.InvalidateDrawn(box);
}

// An edge split by auxiliary vertices is stored in several pieces. Skipping those that start at an
// auxiliary vertex leaves the first piece, from which GetDrawnEdge makes the full edge in a local
// copy.
void EdgePass(CModelDoc& doc, CModelDrawView& view)
{
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_edges); p; p = cur.Next()) {
        const auto* e = static_cast<const CModelEdge*>(p);
        if (IsCut(e) || IsAux(StartVertex(e)))
            continue;
        CModelEdge drawn;
        GetDrawnEdge(e, &drawn);
        DrawEdge(&drawn, view, 0);
    }
}

// Covers the vertices that EdgePass may miss: point vertices, which have no edge, and those whose
// first side is a cut edge. The others appear as ends of the edges drawn there.
void VertexPass(CModelDoc& doc, CModelDrawView& view)
{
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_vertices); p; p = cur.Next()) {
        const auto* v = static_cast<const CModelVertex*>(p);
        if ((v->nFlags & VF_POINT) || (v->pSide && IsCut(EdgeOf(v->pSide))))
            DrawVertex(v, view, 0);
    }
}

// Selected regions (the selection is kept on regions, never on holes).
template <class Fn>
void ForSelectedBlocks(CModelDoc& doc, Fn fn)
{
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next()) {
        auto* b = static_cast<CModelBlock*>(p);
        if (b->nFlags & BF_SELECTED)
            fn(b);
    }
}

// The outline follows the fill because an XOR over edges already drawn would invert their colours.
void DrawWithOutline(const CModelBlock* b, CModelDrawView& view, bool whole, int mode)
{
    DrawBlock(b, view, whole, mode);
    DrawBlockOutline(b, view, whole);
}

}  // namespace

// ---------------------------------------------------------------------------

int RectsDisjoint(const CRect2f& a, const CRect2f& b)
{
    // The strict comparisons let rectangles that merely touch count as meeting: with a.x1 = 2 and
    // b.x0 = 2 the answer is 0. Both arguments need ordered corners.
    return (a.x0 > b.x1 || a.x1 < b.x0 || a.y0 > b.y1 || a.y1 < b.y0) ? 1 : 0;
}

void CModelDrawView::DrawGrid(fw::DrawSurface& dc, const fw::Rect& rect)
{
    DrawViewGrid(dc, rect, m_userGrid, ViewMapping());
}

bool CModelDrawView::PollEsc() { return fw::GetUi().EscPressed(); }

// Draws the grid lines, or dots where the steps are small, that fall in a pixel rectangle. Lines
// are placed in world coordinates and mapped one at a time, so that rounding to pixels does not
// add up across the window.
void DrawViewGrid(fw::DrawSurface& dc, const fw::Rect& rect, const CViewGrid& grid, const CFloatMapping& map)
{
    const double sx = map.ScaleX(), sy = map.ScaleY();
    const double pxD = std::trunc(sx * grid.stepX), pyD = std::trunc(sy * grid.stepY);
    // A step under two whole pixels would merge into a solid area, so nothing is drawn: scale 40
    // and step 0.04 give 1.6, cut to 1. Written as a negation, the test also turns away NaN.
    if (!(pxD >= 2.0) || !(pyD >= 2.0))
        return;
    // Steps of more pixels than the window has draw at most a line or two.
    const int px = static_cast<int>(std::min(pxD, 1e6)), py = static_cast<int>(std::min(pyD, 1e6));
    // Grown by a step on each side so that lines whose positions round across the border are still
    // considered.
    const fw::Rect r = rect.Normalized().Inflated(px, py);
    CRect2f w = map.ClientRectToWorld(r);
    w.Normalize();
    // The offset from the grid origin is rounded, not the coordinate itself, so the lines keep
    // their distance from the origin wherever the view is scrolled.
    const double x0 = grid.originX + RoundToStep(w.x0 - grid.originX, grid.stepX);
    const double y0 = grid.originY + RoundToStep(w.y0 - grid.originY, grid.stepY);
    const double x1 = grid.originX + RoundToStep(w.x1 - grid.originX, grid.stepX);
    const double y1 = grid.originY + RoundToStep(w.y1 - grid.originY, grid.stepY);
    // The quotient is meant to be whole but may come out as 19.9999; adding 0.5 before floor gives
    // 20. The loops include both ends, so that makes 21 lines.
    const int nx = static_cast<int>(std::floor((x1 - x0) / grid.stepX + 0.5));
    const int ny = static_cast<int>(std::floor((y1 - y0) / grid.stepY + 0.5));
    if (nx < 0 || ny < 0 || nx > r.Width() + 2 || ny > r.Height() + 2)
        return;  // steps and rectangle disagree: only a damaged mapping gets here
    // Lines through world zero get the axis colour. The sum x0 + i * step may miss zero by a
    // rounding error, hence the band of a hundredth of a step: with step 0.1 any line within 0.001
    // of zero counts. A grid origin off the step raster leaves no line there.
    const double axisX = 0.01 * grid.stepX, axisY = 0.01 * grid.stepY;
    auto worldX = [&](int i) { return x0 + i * grid.stepX; };
    auto worldY = [&](int j) { return y0 + j * grid.stepY; };

    const int level = dc.Save();
    dc.SetRasterOp(fw::RasterOp::Copy);
    // With steps of 2 to 4 pixels in either direction lines would cover too much of the picture,
    // so dots mark the crossings. Scale 40 with step 0.1 gives 4 pixels and dots; step 0.125 gives
    // 5 and lines.
    if (px < 5 || py < 5) {
        for (int j = 0; j <= ny; ++j) {
            const double y = worldY(j);
            const bool onX = std::fabs(y) < axisY;
            for (int i = 0; i <= nx; ++i) {
                const double x = worldX(i);
                const CPointI p = map.WorldToClient(CPointF(static_cast<float>(x), static_cast<float>(y)));
                dc.SetPixel(p.x, p.y, onX || std::fabs(x) < axisX ? kGridAxis : kGridGrey);
            }
        }
    } else {
        // One-pixel lines of the halftone pattern: every other pixel.
        for (int j = 0; j <= ny; ++j) {
            const double y = worldY(j);
            const int yd = map.WorldToClient(CPointF(0.0f, static_cast<float>(y))).y;
            dc.FillRect(fw::Rect{r.left, yd - 1, r.right, yd},
                        fw::Brush::Halftone(std::fabs(y) < axisY ? kGridAxis : kGridGrey));
        }
        for (int i = 0; i <= nx; ++i) {
            const double x = worldX(i);
            const int xd = map.WorldToClient(CPointF(static_cast<float>(x), 0.0f)).x;
            dc.FillRect(fw::Rect{xd, r.top, xd + 1, r.bottom},
                        fw::Brush::Halftone(std::fabs(x) < axisX ? kGridAxis : kGridGrey));
        }
    }
    dc.Restore(level);
}

// Repaints the whole model in passes that build on one another. Edges are drawn once when printing
// or when no mesh or domains show; otherwise twice, so that the outline stands before a long mesh
// pass and again on top of it.
void DrawModel(CModelDoc& doc, CModelDrawView& view)
{
    fw::DrawSurface& dc = view.DrawDC();
    const bool printing = dc.IsPrinting();
    const bool spacing = ShowsSpacing(view);
    // 1. The outline, and the selected regions cleared for their XOR fill.
    if (!printing) {
        (void)view.PollEsc();  // forget an earlier press
        EdgePass(doc, view);
        VertexPass(doc, view);
        if (doc.m_nSelBlocks > 0)
            ForSelectedBlocks(doc, [&](const CModelBlock* b) {
                // Step 4 fills by XOR, whose result depends on the pixels below. Clearing the
                // region first gives the fill an even ground.
                if (IsVisible(view, GetContourRect(b, true, spacing)))
                    FillBlock(b, view, true, 2, false);
            });
    }
    // 2. Meshes (Esc cuts this pass short on the screen).
    if (view.ShowsMeshOrDomains()) {
        CItemPoolCursor cur;
        bool stop = false;
        for (void* p = cur.First(doc.m_blocks); p && !stop; p = cur.Next()) {
            auto* b = static_cast<CModelBlock*>(p);
            // The chain is walked from its owner, so owned blocks are passed over here; taking
            // them too would draw their meshes twice.
            if (!(b->nFlags & BF_MESHED) || b->pOwner)
                continue;
            int steps = 0;
            for (CModelBlock* c = b; c; c = c->pNext) {
                CheckWalk(steps);
                DrawBlockMesh(c, view);
            }
            // Esc is looked at between regions, after a whole chain. It ends this pass alone: the
            // edges, selected regions and previews below are still drawn.
            stop = !printing && view.PollEsc();
        }
    }
    // 3. Edges and vertices again, over the mesh.
    if (printing || view.ShowsMeshOrDomains()) {
        EdgePass(doc, view);
        VertexPass(doc, view);
    }
    // 4. The selected regions.
    if (doc.m_nSelBlocks > 0)
        ForSelectedBlocks(doc, [&](const CModelBlock* b) {
            if (IsVisible(view, GetContourRect(b, true, spacing)))
                DrawWithOutline(b, view, true, 1);
        });
    // 5. The copies that Duplicate Selection asks about, in this view (each
    //    view paints its own preview).
    if (doc.m_bDuplicatePreview) {
        const CTransformParams& params = doc.m_duplicateTransform;
        // Copies are numbered from 1. DrawDuplicatePreview is not told the number, so
        // SetCopyTransform must run before each call.
        for (int i = 1, n = DuplicateCopyCount(params); i <= n; ++i) {
            SetCopyTransform(params, i);
            DrawDuplicatePreview(doc, params, view, 1);
        }
    }
}

// Draws a vertex as a diamond, with its spacing circle where that is shown; null and auxiliary
// vertices draw nothing.
void DrawVertex(const CModelVertex* v, CModelDrawView& view, int mode)
{
    if (!v || IsAux(v))
        return;
    fw::DrawSurface& dc = view.DrawDC();
    const int a = Styles().ThickWidth();
    const fw::Point p = Px(view, v);
    // The right and bottom bounds are exclusive, hence the extra 1. With a = 3 and the vertex at
    // (50, 40), the diamond spans x 47 to 53 and y 37 to 43, and the box ends at 54 and 44.
    const fw::Rect box{p.x - a, p.y - a, p.x + a + 1, p.y + a + 1};
    if (dc.RectVisible(box.Inflated(1, 1))) {
        const bool selected = mode == 1 || (mode == 0 && IsSelectedVertex(v));
        const fw::Pen& pen = Styles().GetPen(mode == 2 ? kPenVertexErase : selected ? kPenVertexSelected : kPenVertex);
        dc.SetPen(pen);
        dc.SetBrush(Styles().GetBrush(mode == 2 ? kBrushBackground : selected ? kBrushVertexSelected : kBrushVertex));
        dc.SetRasterOp(fw::RasterOp::Copy);
        dc.Polygon({{p.x - a, p.y}, {p.x, p.y - a}, {p.x + a, p.y}, {p.x, p.y + a}});
        if (mode == 2)
            view.InvalidateDrawn(box.Inflated(Reach(pen), Reach(pen)));
    }
    // Stands outside the visibility test because a circle can reach into the view while its vertex
    // lies beyond the border.
    if (HasUserSpacing(v) && ShowsSpacing(view))
        DrawSpacingCircle(v, view, mode);
}

// The spacing serves as the radius in world units, so the circle grows with the zoom while the
// diamond keeps its size. Callers check HasUserSpacing first.
void DrawSpacingCircle(const CModelVertex* v, CModelDrawView& view, int mode)
{
    if (!v || IsAux(v))
        return;
    const float s = v->fSpacing;
    const CRect2f world(v->x - s, v->y - s, v->x + s, v->y + s);
    if (!IsVisible(view, world))
        return;
    fw::DrawSurface& dc = view.DrawDC();
    const bool selected = mode == 1 || (mode == 0 && IsSelectedVertex(v));
    const fw::Pen& pen = Styles().GetPen(mode == 2 ? kPenVertexErase : selected ? kPenSpacingSelected : kPenSpacing);
    dc.SetPen(pen);
    dc.SetBrush(fw::Brush::Hollow());
    dc.SetRasterOp(fw::RasterOp::Copy);
    const fw::Rect box = DeviceRect(view, world);
    dc.Ellipse(box);
    if (mode == 2)
        view.InvalidateDrawn(box.Inflated(Reach(pen), Reach(pen)));
}

// Draws one stored edge and then its end vertices. It does not join pieces across auxiliary
// vertices; callers wanting the full edge pass a copy from GetDrawnEdge.
void DrawEdge(const CModelEdge* e, CModelDrawView& view, int mode)
{
    if (!e)
        return;
    const CModelVertex* A = StartVertex(e);
    const CModelVertex* B = EndVertex(e);
    const bool cut = IsCut(e);
    // A cut edge belongs to the mesh and stays hidden unless meshes or domains show. Its vertices
    // are still drawn below.
    if (view.ShowsMeshOrDomains() || !cut) {
        const CRect2f rect = GetEdgeRect(e, false);
        if (!IsVisible(view, rect))
            return;
        fw::DrawSurface& dc = view.DrawDC();
        const bool selected = (e->nFlags & EF_SELECTED) != 0;
        // The order of the choices sets the precedence: erasing wins, then cut, so even a selected
        // cut edge keeps the mesh pen.
        const int slot = mode == 2 ? kPenEdgeErase
                         : cut     ? kPenMesh
                         : (mode == 1 || selected) ? kPenEdgeSelected
                                                   : kPenEdge;
        const fw::Pen& pen = Styles().GetPen(slot);
        dc.SetPen(pen);
        dc.SetRasterOp(fw::RasterOp::Copy);
        bool drawn = false;
        if (ShowsNodes(view)) {
            CItemPool nodes(sizeof(CEdgeNode));
            // A result of -1 means there are no nodes to use; drawn then stays false and the plain
            // arc or line below takes over.
            if (CountEdgeNodes(e, &nodes) != -1) {
                std::vector<fw::Point> pts{Px(view, A)};
                AppendNodes(view, nodes, false, pts);
                pts.push_back(Px(view, B));
                dc.Polyline(pts);
                drawn = true;
                // More than two points means at least one node between the ends. With five points,
                // indices 1 to 3 are marked and the ends are left to DrawVertex.
                if (mode == 0 && !selected && !cut && pts.size() > 2) {
                    const CDrawStyles& styles = Styles();
                    if (dc.IsPrinting()) {
                        // On paper a single pixel would hardly show, so nodes become small circles
                        // there. A thick width of 6 gives d = 2 and a circle 5 wide.
                        const int d = styles.ThickWidth() / 3;
                        dc.SetPen(styles.GetPen(kPenMesh));
                        dc.SetBrush(fw::Brush::Hollow());
                        for (std::size_t i = 1; i + 1 < pts.size(); ++i)
                            dc.Ellipse(fw::Rect{pts[i].x - d, pts[i].y - d - 1, pts[i].x + d + 1, pts[i].y + d});
                    } else {
                        const fw::Color c = styles.GetColor(kColorMeshNode);
                        for (std::size_t i = 1; i + 1 < pts.size(); ++i)
                            dc.SetPixel(pts[i].x, pts[i].y, c);
                    }
                }
            }
        }
        if (!drawn) {
            if (IsArc(e)) {
                const float r = e->fRadius;
                // Arc expects the box of the full circle and cuts out the piece between the two
                // end points.
                const CRect2f square(e->cx - r, e->cy - r, e->cx + r, e->cy + r);
                dc.SetBrush(fw::Brush::Hollow());
                dc.Arc(DeviceRect(view, square), Px(view, A), Px(view, B));
            } else {
                const fw::Point a = Px(view, A), b = Px(view, B);
                dc.Line(a.x, a.y, b.x, b.y);
            }
        }
        if (mode == 2)
            view.InvalidateDrawn(DeviceRect(view, rect).Inflated(Reach(pen), Reach(pen)));
    }
    // The ends are drawn last so that they lie over the line, and in mode 0 even when the edge is
    // erased, which restores vertices that the erasing line ran through.
    if (!IsAux(B))
        DrawVertex(B, view, 0);
    if (!IsAux(A))
        DrawVertex(A, view, 0);
}

// Needs a contour with a start side; point blocks and the outer block have none.
std::vector<fw::Point> BlockContourOutline(const CModelBlock* c, const CModelDrawView& view)
{
    return ContourOutline(c, view);
}

void DrawBlock(const CModelBlock* b, CModelDrawView& view, bool whole, int mode)
{
    if (b)
        FillBlock(b, view, whole, mode, true);
}

// Draws the edges and vertices around a block in their own state, as it takes no mode: an
// unselected edge of a selected region keeps the normal pen.
void DrawBlockOutline(const CModelBlock* b, CModelDrawView& view, bool whole)
{
    if (!b)
        return;
    if (whole && b->pOwner)
        b = b->pOwner;
    if (!(b->nFlags & BF_POINT) && !b->pStart && !b->pNext)
        return;  // the outer block without holes: nothing to outline
    const bool outer = !(b->nFlags & BF_POINT) && !b->pStart;
    if (!outer && !IsVisible(view, GetContourRect(b, whole, ShowsSpacing(view))))
        return;
    int steps = 0;
    for (const CModelBlock* c = b; c; c = c->pNext) {
        CheckWalk(steps);
        if (c->nFlags & BF_POINT) {
            DrawVertex(c->pVertex, view, 0);
        } else if (c->pStart) {
            CEdgeSide* s = c->pStart;
            int sides = 0;
            do {
                const CModelEdge* e = EdgeOf(s);
                // Cut edges belong to the mesh and are not outlined, but the vertex at the end of
                // the side still needs drawing, since no ordinary edge may do it.
                if (IsCut(e)) {
                    if (!IsAux(s->pVertex))
                        DrawVertex(s->pVertex, view, 0);
                } else if (!IsAux(EndVertex(e))) {
                    // The counterpart of the choice in EdgePass: here the piece whose end is not
                    // auxiliary stands for the whole split edge. An edge with both sides in this
                    // contour is met twice, which does no harm because edges are copied, not
                    // XORed.
                    CModelEdge drawn;
                    GetDrawnEdge(e, &drawn);
                    DrawEdge(&drawn, view, 0);
                }
                s = NextInContour(s);
                CheckWalk(sides);
            } while (s != c->pStart);
        }
        if ((c->nFlags & BF_PART) && !whole)
            break;
    }
}

// Draws the mesh lines of one contour, or its cut edges when just the domains show. A block
// without mesh edges draws nothing in either case, and the mesh flag wins when both are set.
void DrawBlockMesh(CModelBlock* b, CModelDrawView& view)
{
    if (!b || b->nMeshEdges == 0 || !b->pMeshEdges || !b->pStart)
        return;
    if (!IsVisible(view, GetContourRect(b, false, false)))
        return;
    fw::DrawSurface& dc = view.DrawDC();
    if (view.m_nViewFlags & MVF_MESH) {
        // Runs before the node pointers of the mesh edges are read; on a negative result the
        // block's mesh is left out.
        if (CollectBlockBoundaryNodes(b) < 0)
            return;
        dc.SetPen(Styles().GetPen(kPenMesh));
        dc.SetRasterOp(fw::RasterOp::Copy);
        CRect2f visible = view.ViewMapping().Visible();
        visible.Normalize();
        CItemPoolCursor cur;
        for (void* p = cur.First(*b->pMeshEdges); p; p = cur.Next()) {
            const auto* m = static_cast<const CMeshEdge*>(p);
            const CMeshNode* n0 = m->side[0].pNode;
            const CMeshNode* n1 = m->side[1].pNode;
            if (!n0 || !n1)
                continue;
            // Both ends beyond one side of the visible rectangle: nothing shows.
            if ((n0->x < visible.x0 && n1->x < visible.x0) || (n0->x > visible.x1 && n1->x > visible.x1) ||
                (n0->y < visible.y0 && n1->y < visible.y0) || (n0->y > visible.y1 && n1->y > visible.y1))
                continue;
            const fw::Point a = Px(view, n0->x, n0->y), c = Px(view, n1->x, n1->y);
            // A line leaves out its last pixel: one within a pixel draws nothing.
            if (a == c)
                continue;
            dc.Line(a.x, a.y, c.x, c.y);
        }
    } else if (view.m_nViewFlags & MVF_DOMAINS) {
        CEdgeSide* s = b->pStart;
        int steps = 0;
        do {
            if (IsCut(EdgeOf(s)))
                DrawEdge(EdgeOf(s), view, 0);
            s = NextInContour(s);
            CheckWalk(steps);
        } while (s != b->pStart);
    }
}

// Erases at the current positions, so it has to run before the move changes them. Fills go first,
// then edges, then vertices.
void EraseMarkedInView(CModelDoc& doc, CModelDrawView& view)
{
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next()) {
        const auto* b = static_cast<const CModelBlock*>(p);
        // An unselected region counts when it is meshed and carries both move marks: it moves as a
        // whole and its mesh picture goes with it. Either mark alone is not enough.
        const bool movedMesh = !b->pOwner && (b->nFlags & BF_MESHED) &&
                               (b->nFlags & (BF_MOVETOUCHED | BF_MOVEWHOLE)) == (BF_MOVETOUCHED | BF_MOVEWHOLE);
        if (((b->nFlags & BF_SELECTED) || movedMesh) && IsVisible(view, GetContourRect(b, true, false)))
            DrawBlock(b, view, true, 2);
    }
    for (void* p = cur.First(doc.m_edges); p; p = cur.Next()) {
        const auto* e = static_cast<const CModelEdge*>(p);
        if (e->nFlags & EF_MARK)
            DrawEdge(e, view, 2);
    }
    // Must follow the edges, because erasing an edge draws its end vertices again in their normal
    // state.
    for (void* p = cur.First(doc.m_vertices); p; p = cur.Next()) {
        const auto* v = static_cast<const CModelVertex*>(p);
        if (v->nFlags & VF_MOVEMARK)
            DrawVertex(v, view, 2);
    }
}

// Shows the marked items after a move. It picks up the marks that EraseMarkedInView used, so they
// must stay set between the two calls.
void DrawMarkedInView(CModelDoc& doc, CModelDrawView& view)
{
    // 1. A selection that moved out of sight widens the view instead.
    CRect2f visible = view.ViewMapping().Visible();
    CRect2f all = visible;
    ForSelectedBlocks(doc, [&](const CModelBlock* b) { all.Union(all, GetContourRect(b, true, false)); });
    // The union differs from the visible rectangle as soon as a selected region sticks out:
    // visible x from 0 to 10 and a region reaching 12 give 0 to 12. The view is then given the
    // larger rectangle and nothing is drawn here.
    if (!(all == visible)) {
        view.ShowWorldRect(all);
        return;
    }
    CItemPoolCursor cur;
    // 2. Touched edges.
    for (void* p = cur.First(doc.m_edges); p; p = cur.Next()) {
        const auto* e = static_cast<const CModelEdge*>(p);
        if ((e->nFlags & EF_MARK) && !IsCut(e))
            DrawEdge(e, view, 0);
    }
    // 3. Meshes of touched regions.
    if (view.ShowsMeshOrDomains()) {
        for (void* p = cur.First(doc.m_blocks); p; p = cur.Next()) {
            auto* b = static_cast<CModelBlock*>(p);
            // Parts and holes are reached through their owner's chain, so owned blocks are
            // skipped.
            if (b->pOwner || !(b->nFlags & BF_MESHED) || !(b->nFlags & BF_MOVETOUCHED))
                continue;
            int steps = 0;
            for (CModelBlock* c = b; c; c = c->pNext) {
                CheckWalk(steps);
                DrawBlockMesh(c, view);
            }
            // The mesh lines were drawn over the edges of step 2, so the outline is put back on
            // top.
            DrawBlockOutline(b, view, true);
        }
    }
    // 4. The selected regions.
    ForSelectedBlocks(doc, [&](const CModelBlock* b) { DrawWithOutline(b, view, true, 1); });
    // 5. Moved vertices that no edge draws, and spacing circles.
    const bool meshShown = (view.m_nViewFlags & MVF_MESH) != 0;
    for (void* p = cur.First(doc.m_vertices); p; p = cur.Next()) {
        const auto* v = static_cast<const CModelVertex*>(p);
        if (!(v->nFlags & VF_MOVEMARK))
            continue;
        // DrawVertex adds the spacing circle itself, hence the else. That branch serves vertices
        // left to their edges, whose circle may be in sight although the edge is not and was
        // therefore passed over.
        const bool point = (v->nFlags & VF_POINT) != 0;
        if (point || (!meshShown && !IsAux(v) && v->pSide && IsCut(EdgeOf(v->pSide))))
            DrawVertex(v, view, 0);
        else if (ShowsSpacing(view) && HasUserSpacing(v))
            DrawSpacingCircle(v, view, 0);
    }
}

// Answers true when the hint was handled here and false when it is unknown or comes without an
// object, so the caller can deal with it. The hint alone tells what type object points to; a
// sender must pair them correctly.
bool OnModelViewUpdate(CModelDoc& doc, CModelDrawView& view, long hint, const void* object)
{
    if (hint == CModelDoc::kHintRedrawItem && object) {
        const auto& r = *static_cast<const CModelRedrawRequest*>(object);
        switch (r.kind) {
        case CModelRedrawRequest::Vertex:
            DrawVertex(static_cast<const CModelVertex*>(r.pItem), view, r.nMode);
            break;
        case CModelRedrawRequest::Edge:
            DrawEdge(static_cast<const CModelEdge*>(r.pItem), view, r.nMode);
            break;
        case CModelRedrawRequest::EdgeResolved:
            // The other kinds leave the null test to the function they call; here the item is read
            // before DrawEdge gets it.
            if (r.pItem) {
                CModelEdge drawn;
                GetDrawnEdge(static_cast<const CModelEdge*>(r.pItem), &drawn);
                DrawEdge(&drawn, view, r.nMode);
            }
            break;
        case CModelRedrawRequest::Block: {
            const auto* b = static_cast<const CModelBlock*>(r.pItem);
            if (!b)
                break;
            // The same step to the owner as in FillBlock, needed to recognise the outer block,
            // which has no rectangle to test.
            const CModelBlock* shown = r.bWhole && b->pOwner ? b->pOwner : b;
            const bool outer = !(shown->nFlags & BF_POINT) && !shown->pStart;
            if (outer || IsVisible(view, GetContourRect(b, r.bWhole, ShowsSpacing(view)))) {
                DrawBlock(b, view, r.bWhole, r.nMode);
                // The outline is drawn in normal colours, so adding it while erasing would bring
                // the edges straight back.
                if (r.nMode != 2)
                    DrawBlockOutline(b, view, r.bWhole);
            }
            break;
        }
        case CModelRedrawRequest::BlockFill:
            DrawBlock(static_cast<const CModelBlock*>(r.pItem), view, r.bWhole, r.nMode);
            break;
        case CModelRedrawRequest::BlockOutline:
            DrawBlockOutline(static_cast<const CModelBlock*>(r.pItem), view, r.bWhole);
            break;
        case CModelRedrawRequest::BlockMesh:
            DrawBlockMesh(const_cast<CModelBlock*>(static_cast<const CModelBlock*>(r.pItem)), view);
            break;
        case CModelRedrawRequest::EraseMarked:
            EraseMarkedInView(doc, view);
            break;
        case CModelRedrawRequest::DrawMarked:
            DrawMarkedInView(doc, view);
            break;
        }
        return true;
    }
    // The coordinates of the model were multiplied by the factor, so grids and visible rectangle
    // follow and the picture stays the same. From metres to millimetres the factor is 1000, and a
    // view from 0 to 0.2 becomes 0 to 200.
    if (hint == CModelDoc::kHintUnitsScaled && object) {
        const double f = *static_cast<const double*>(object);
        view.ScaleGrids(f);
        const CRect2f& v = view.ViewMapping().Visible();
        // v refers to the mapping's own rectangle, so the scaled copy is complete before
        // ShowWorldRect can change it. The products are formed in double and rounded to float
        // once.
        view.ShowWorldRect(CRect2f(static_cast<float>(v.x0 * f), static_cast<float>(v.y0 * f),
                                   static_cast<float>(v.x1 * f), static_cast<float>(v.y1 * f)));
        return true;
    }
    if (hint == kHintZoomToRect && object) {
        view.ShowWorldRect(*static_cast<const CRect2f*>(object));
        return true;
    }
    return false;
}
