/*
 * Paints the layers of a results picture onto a draw surface: colour bands, mesh, field lines,
 * arrows and displaced shapes. DrawPicture takes the layers in the family's order and calls a
 * ShowDoc method for each chosen one. The block layers pass through EnterBlock, which polls Esc,
 * culls and loads geometry, and then walk the triangles. Colour map and field lines read corner
 * values from a BlockValues table, while arrows are placed on a regular grid of points. The walks
 * share drawn marks kept in the mesh halves themselves, so two walks over the same block must not
 * overlap.
 */
#include "postproc/core/FieldPicture.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "foundation/DrawStyles.h"
#include "foundation/Tensor.h"
#include "platform/core/Ui.h"
#include "postproc/core/ColorGrades.h"
#include "postproc/core/Picking.h"
#include "postproc/core/ShowDoc.h"

bool CFieldDrawView::PollEsc() { return fw::GetUi().EscPressed(); }

namespace {

bool IsActive(const CResultBlock* b) { return b && (b->flags & CResultBlock::Active); }

struct WorldPoint {
    double x = 0.0, y = 0.0;
};
// The parameter is not clamped: t below 0 or above 1 gives a point beyond a or b, so callers must
// choose t from a level that lies between the two values.
WorldPoint Lerp(const WorldPoint& a, const WorldPoint& b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// World to logical pixels; `squared`: y holds the square of the radius.
fw::Point ToClient(const CFloatMapping& map, double x, double y, bool squared = false)
{
    // Points interpolated in (x, radius squared) come back to real coordinates here, for example y
    // = 9 is drawn at radius 3. The lower bound keeps a slightly negative y, left by rounding at
    // the axis, from becoming NaN.
    if (squared)
        y = std::sqrt(std::max(y, 0.0));
    const CPointI p = map.WorldToClient(CPointF(static_cast<float>(x), static_cast<float>(y)));
    return fw::Point{p.x, p.y};
}

bool RectsMeet(const CRect2f& a, const CRect2f& b)
{
    // Rectangles that merely touch count as meeting, so geometry lying exactly on the border of
    // the view is still drawn.
    return !(a.x0 > b.x1 || a.x1 < b.x0 || a.y0 > b.y1 || a.y1 < b.y0);
}

// The pieces of one outline filled in its scope (DrawSurface::BeginPieces).
class PiecesScope {
public:
    // BeginPieces and EndPieces are tied to the scope because the triangle code in DrawColorMap
    // returns from several places while the pieces are open.
    PiecesScope(fw::DrawSurface& dc, const std::vector<fw::Point>& outline) : m_dc(dc) { dc.BeginPieces(outline); }
    ~PiecesScope() { m_dc.EndPieces(); }
    PiecesScope(const PiecesScope&) = delete;
    PiecesScope& operator=(const PiecesScope&) = delete;

private:
    fw::DrawSurface& m_dc;
};

// Stop ends the layer being drawn, not the picture: DrawPicture goes on with its next layer.
enum class Enter { Draw, Skip, Stop };

// Esc and culling before a block of a block layer; on Draw the block's
// geometry is loaded and it is the current block.  `margin` widens the
// block's rectangle (marks that can start in it and reach beyond).
Enter EnterBlock(ShowDoc& doc, CFieldDrawView& view, CResultBlock& b, double margin)
{
    if (!IsActive(&b) || b.meshEdges.empty() || b.rect.IsEmpty())
        return Enter::Skip;
    fw::DrawSurface& dc = view.DrawDC();
    // Esc is asked for once per block and not at all while printing, so a long block is finished
    // before a press takes effect.
    if (!dc.IsPrinting() && view.PollEsc())
        return Enter::Stop;
    // The negated comparison also catches NaN, which would otherwise spoil the rectangle and the
    // culling tests below.
    if (!(margin >= 0.0) || !std::isfinite(margin))
        margin = 0.0;
    // The cap keeps the conversion to float finite, since a float ends near 3.4e38.
    const float m = static_cast<float>(std::min(margin, 1e30));
    const CRect2f r(b.rect.x0 - m, b.rect.y0 - m, b.rect.x1 + m, b.rect.y1 + m);
    const CFloatMapping& map = view.ViewMapping();
    // The cheap test in world units comes first, then the surface is asked about the pixel
    // rectangle. Geometry is loaded after both, so culled blocks cost no loading.
    if (!RectsMeet(map.Visible(), r))
        return Enter::Skip;
    if (!dc.RectVisible(map.WorldRectToClient(r)))
        return Enter::Skip;
    doc.LoadElementGeometry(b);
    return Enter::Draw;
}

// The triangle walk: every element of the block once, through the drawn
// marks (outward halves of the boundary preset).
template <class F>
void ForEachElement(CResultBlock& b, F f)
{
    // Marks left by an earlier walk, including one that f ended early, are cleared first. As they
    // live in the block's mesh, f must not start another walk over the same block.
    for (CResultMeshEdge& e : b.meshEdges) {
        e.half[0].flags &= static_cast<std::uint8_t>(~kHalfDrawnMark);
        e.half[1].flags &= static_cast<std::uint8_t>(~kHalfDrawnMark);
    }
    // A negative boundaryCount becomes 0 and one larger than the mesh is cut to its size, so the
    // loop below stays inside meshEdges.
    const std::size_t boundary =
        std::min<std::size_t>(b.meshEdges.size(), static_cast<std::size_t>(std::max<int>(b.boundaryCount, 0)));
    // The first boundaryCount mesh edges lie on the block's boundary. Their half[1] faces outward
    // and belongs to no triangle of the block, so marking it in advance keeps the walk from
    // treating it as an element.
    for (std::size_t i = 0; i < boundary; ++i)
        b.meshEdges[i].half[1].flags |= kHalfDrawnMark;
    for (CResultMeshEdge& e : b.meshEdges)
        for (CResultMeshSide& h : e.half) {
            if (h.flags & kHalfDrawnMark)
                continue;
            CResultMeshSide* h1 = NextInElement(&h);
            CResultMeshSide* h2 = NextInElement(h1);
            // Marking the three halves before f runs means the triangle is not met again through
            // its other two sides.
            h.flags |= kHalfDrawnMark;
            h1->flags |= kHalfDrawnMark;
            h2->flags |= kHalfDrawnMark;
            if (!f(&h))
                return;
        }
}

// The values of one quantity at the nodes of the block being drawn, each
// evaluated once (a node is a corner of about six triangles, and a point
// evaluation computes the node's whole record).
class BlockValues {
public:
    // Fills the table with the boundary nodes in [0, count) and the inner nodes behind them.
    // BoundaryNodes() is not told which block is meant, so EnterBlock must have made b the current
    // one, and the table has to be loaded again for the next block.
    void Load(const ShowDoc& doc, const CResultBlock& b, int slot)
    {
        m_doc = &doc;
        m_ev = doc.EvaluationIn(&b);
        m_slot = slot;
        const std::size_t count =
            std::min<std::size_t>(doc.BoundaryNodes().size(), static_cast<std::size_t>(std::max<int>(b.boundaryCount, 0)));
        m_values.resize(count + b.inner.size());
        m_boundaryLo = m_boundaryHi = m_innerLo = m_innerHi = 0;
        // The address ranges let At turn a node pointer into a table index without a search. They
        // hold as long as the node arrays stay where they are; an empty array leaves the range 0
        // to 0, which matches nothing.
        if (count > 0) {
            m_boundaryLo = Address(&doc.BoundaryNodes()[0]);
            m_boundaryHi = m_boundaryLo + count * sizeof(CResultEdgeNode);
        }
        if (!b.inner.empty()) {
            m_innerLo = Address(&b.inner[0]);
            m_innerHi = m_innerLo + b.inner.size() * sizeof(CResultNode);
        }
        m_count = count;
        for (std::size_t i = 0; i < count; ++i)
            m_values[i] = static_cast<float>(doc.GetQuantity(m_ev, slot, doc.BoundaryNodes()[i]));
        for (std::size_t i = 0; i < b.inner.size(); ++i)
            m_values[count + i] = static_cast<float>(doc.GetQuantity(m_ev, slot, b.inner[i]));
    }
    const std::vector<float>& All() const { return m_values; }
    float At(const CResultNode* n) const
    {
        // Addresses are compared as integers because ordering pointers into different arrays has
        // no defined result in C++. The remainder test accepts a pointer only at the start of a
        // node.
        const std::uintptr_t a = Address(n);
        if (a >= m_innerLo && a < m_innerHi && (a - m_innerLo) % sizeof(CResultNode) == 0)
            return m_values[m_count + (a - m_innerLo) / sizeof(CResultNode)];
        // Boundary nodes are array elements of type CResultEdgeNode, so the stride is that type's
        // size although the pointer is a CResultNode. Using the smaller type's size would pick the
        // wrong value.
        if (a >= m_boundaryLo && a < m_boundaryHi && (a - m_boundaryLo) % sizeof(CResultEdgeNode) == 0)
            return m_values[(a - m_boundaryLo) / sizeof(CResultEdgeNode)];
        return static_cast<float>(m_doc->GetQuantity(m_ev, m_slot, *n));  // not a node of the block's arrays
    }

private:
    static std::uintptr_t Address(const CResultNode* n) { return reinterpret_cast<std::uintptr_t>(n); }

    const ShowDoc* m_doc = nullptr;
    CEvaluation m_ev;
    int m_slot = 0;
    std::vector<float> m_values;
    std::size_t m_count = 0;
    std::uintptr_t m_boundaryLo = 0, m_boundaryHi = 0, m_innerLo = 0, m_innerHi = 0;
};

// The corners of an element with their values from the block's table, as
// TriangleCornerValues gives them (the element's halves are already marked).
std::array<CTriangleCorner, 3> CornerValues(const CResultMeshSide* element, const BlockValues& values)
{
    std::array<CTriangleCorner, 3> corners;
    const CResultMeshSide* h = element;
    for (CTriangleCorner& c : corners) {
        // Corners come in the order of the element's halves, each being the end node of its half;
        // callers that need them by value sort afterwards.
        c = {h->end->x, h->end->y, values.At(h->end)};
        h = NextInElement(h);
    }
    return corners;
}

float BlockMaximum(const CResultBlock& b, int slot)
{
    // A missing, non-finite or non-positive maximum gives 0. EnterBlock then culls by the block's
    // plain rectangle, without widening it.
    if (slot < 0 || static_cast<std::size_t>(slot) >= b.maxima.size())
        return 0.0f;
    const float m = b.maxima[static_cast<std::size_t>(slot)];
    return std::isfinite(m) && m > 0.0f ? m : 0.0f;
}

// The grid of a grid layer: origin and cell; false when the cell cannot make one.
struct Grid {
    double ox = 0.0, oy = 0.0, cell = 0.0;
};
bool MakeGrid(const ShowDoc& doc, double cell, double offset, Grid& grid)
{
    // Written as a negation so that a NaN cell is refused together with zero and negative ones.
    if (!(cell > 0.0) || !std::isfinite(cell))
        return false;
    const CRect2f extent = doc.GetExtent();
    const double x0 = extent.IsEmpty() ? 0.0 : extent.x0, y0 = extent.IsEmpty() ? 0.0 : extent.y0;
    // The offset is a fraction of a cell. With x0 = 10, cell 2 and offset 0.00001 the first column
    // lies at 10.00002, just inside the extent instead of exactly on its edge, where a
    // point-in-triangle test depends on rounding.
    grid = {x0 + offset * cell, y0 + offset * cell, cell};
    return true;
}

// The grid points of an element: f(P) for each one the element holds;
// false when the element's box holds more than the bound (the layer ends).
template <class F>
bool ForEachGridPoint(const Grid& g, const CResultMeshSide* element, F f)
{
    const CResultMeshSide* h1 = NextInElement(element);
    const CResultMeshSide* h2 = NextInElement(h1);
    const CResultNode* c[3] = {element->end, h1->end, h2->end};
    double xa = c[0]->x, xb = xa, ya = c[0]->y, yb = ya;
    for (const CResultNode* n : {c[1], c[2]}) {
        xa = std::min(xa, static_cast<double>(n->x));
        xb = std::max(xb, static_cast<double>(n->x));
        ya = std::min(ya, static_cast<double>(n->y));
        yb = std::max(yb, static_cast<double>(n->y));
    }
    // Turns the triangle's box into a range of grid indices. With origin 0, cell 2 and a box from
    // 3 to 7, ceil(1.5) = 2 and floor(3.5) = 3, so the columns at 4 and 6 are tested.
    const double i0 = std::ceil((xa - g.ox) / g.cell), i1 = std::floor((xb - g.ox) / g.cell);
    const double j0 = std::ceil((ya - g.oy) / g.cell), j1 = std::floor((yb - g.oy) / g.cell);
    // An empty range is normal for a triangle smaller than a cell and lets the walk go on. NaN
    // also ends up here because of the negated comparisons, and then the result is false and the
    // layer ends.
    if (!(i1 >= i0) || !(j1 >= j0))
        return std::isfinite(i0) && std::isfinite(j0);  // no grid point in the box
    // The product is formed in doubles, so a huge box over a tiny cell cannot overflow an integer
    // before it is compared with the bound.
    if ((i1 - i0 + 1.0) * (j1 - j0 + 1.0) > kMaxGridPointsPerTriangle)
        return false;
    for (double i = i0; i <= i1; i += 1.0)
        for (double j = j0; j <= j1; j += 1.0) {
            // Coordinates are computed from the index rather than summed up, so neighbouring
            // triangles get exactly the same position for a grid point.
            const double x = g.ox + i * g.cell, y = g.oy + j * g.cell;
            if (PointInTriangle(element, x, y))
                f(x, y);
        }
    return true;
}

// A pen of the current pen-and-brush set.
const fw::Pen& StylePen(int slot) { return g_pCurrentDrawStyles->GetPen(slot); }

}  // namespace

// --- dispatch -----------------------------------------------------------------

bool ShowDoc::DrawPicture(CFieldDrawView& view)
{
    // A call that arrives while a picture is being drawn returns false and draws nothing, since
    // the marks, the current block and the turned phase belong to the running drawing.
    if (m_bDrawing)
        return false;
    m_bDrawing = true;
    // The destructor clears the flag on any way out, an exception included; otherwise later calls
    // would be refused for good.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_bDrawing};

    fw::DrawSurface& dc = view.DrawDC();
    if (!dc.IsPrinting())
        (void)view.PollEsc();  // a press before the drawing began does not stop it
    const int flags = view.picture.plotFlags;
    const CPictureSettings& s = view.picture.settings;
    // The +90 degree layers lie under the phase's: the phase is turned for
    // them and given back exactly.
    auto turned = [this](auto draw) {
        // Uses cos(p + 90) = -sin p and sin(p + 90) = cos p: a phase of 0 with (1, 0) becomes (0,
        // 1). The saved values are put back instead of turning again, so no rounding piles up.
        const double c = m_dPhaseCos, sn = m_dPhaseSin;
        m_dPhaseCos = -sn;
        m_dPhaseSin = c;
        draw();
        m_dPhaseCos = c;
        m_dPhaseSin = sn;
    };
    using Layer = CResultsFamily::PictureLayer;
    for (const Layer& layer : m_family.PictureLayers()) {
        // A layer whose flag is 0 does not depend on the plot flags and is drawn in any case.
        if (layer.flag && !(flags & layer.flag))
            continue;
        switch (layer.kind) {
        case Layer::ColorMap: DrawColorMap(view); break;
        case Layer::Mesh: DrawMesh(view); break;
        case Layer::FieldLines:
            // DrawEquilines and DrawVectors draw with whatever pen is set, which lets the same
            // method serve the phase and the +90 degree layer. The other layer methods choose
            // their own pens.
            view.DrawDC().SetPen(StylePen(CDrawStyles::kPenFieldLines));
            DrawEquilines(view);
            break;
        case Layer::FieldLines90:
            view.DrawDC().SetPen(StylePen(CDrawStyles::kPenFieldLines90));
            turned([&] { DrawEquilines(view); });
            break;
        case Layer::ModelBoundary: DrawModelBoundary(view); break;
        case Layer::Vectors:
            view.DrawDC().SetPen(StylePen(CDrawStyles::kPenFieldVectors));
            DrawVectors(view);
            break;
        case Layer::Vectors90:
            view.DrawDC().SetPen(StylePen(CDrawStyles::kPenFieldVectors90));
            turned([&] { DrawVectors(view); });
            break;
        case Layer::DeformedShape:
            // Factor 0 draws the grid in its undeformed place with its own pen; the second call
            // draws the displaced grid over it.
            DrawDeformedShape(view, 0.0);
            DrawDeformedShape(view, static_cast<double>(s.deformScale) * s.cellSize);
            break;
        case Layer::DeformedBoundary: DrawDeformedBoundary(view); break;
        case Layer::Tensors: DrawTensors(view); break;
        }
    }
    return true;
}

// --- colour map -----------------------------------------------------------------

void ShowDoc::DrawColorMap(CFieldDrawView& view)
{
    const CPictureSettings& s = view.picture.settings;
    const int q = view.picture.quantity;
    if (q < 0 || q >= std::min(m_family.SlotCount(), kMaxQuantitySlots))
        return;
    // At least three grades are needed: one below the range, one above it and n - 2 between them.
    // For a range of 0 to 10 and n = 7 the step is 2, level(0) is 0 and level(5) is 10.
    const int n = std::max(s.grades, 3);
    const double lo = s.ranges[static_cast<std::size_t>(q)].min, hi = s.ranges[static_cast<std::size_t>(q)].max;
    const double step = (hi - lo) / (n - 2);
    // The level that tops grade k (the range's end exactly for the last inner grade).
    auto level = [&](int k) { return k >= n - 2 ? hi : lo + k * step; };
    // A range whose minimum is not below its maximum (the legend's drag and
    // saved settings can bring one) has no inner grades: ColorGradeIndex
    // puts the values below the minimum in grade 0 and all others in the
    // top grade, so a triangle is cut once, at the minimum.  The bands of
    // the inner grades would cut its edges outside the triangle.
    const bool rising = hi > lo;
    // For slot 0 the family may ask for interpolation that is linear in the square of the radius.
    // Corners are then squared, cut in that space and taken back to the radius by ToClient.
    const bool squared = q == 0 && m_family.DrawsInSquaredRadius(*this);
    MakeGradePalette(view.palette, n, view.PaletteSize());

    fw::DrawSurface& dc = view.DrawDC();
    const CFloatMapping& map = view.ViewMapping();
    // The pieces are filled as FillPolygonGrade fills them, without an
    // outline; the brush changes only when the grade does.
    std::vector<fw::Color> colors(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        colors[static_cast<std::size_t>(k)] = GradeColor(k, n);
    const fw::Pen oldPen = dc.GetPen();
    const fw::Brush oldBrush = dc.GetBrush();
    dc.SetPen(fw::Pen::Null());
    // No grade is -1, so the first fill is sure to set its brush.
    int brushGrade = -1;
    std::vector<fw::Point> points, triangle;
    auto fill = [&](std::initializer_list<WorldPoint> corners, int grade) {
        points.clear();
        for (const WorldPoint& p : corners)
            points.push_back(ToClient(map, p.x, p.y, squared));
        if (grade != brushGrade) {
            dc.SetBrush(fw::Brush::Solid(colors[static_cast<std::size_t>(grade)]));
            brushGrade = grade;
        }
        dc.Polygon(points);
    };
    BlockValues values;

    for (int bi = 0; bi < m_nBlocks; ++bi) {
        CResultBlock& b = *BlockAt(bi);
        const Enter enter = EnterBlock(*this, view, b, 0.0);
        // Leaves the loop instead of returning, so that the pen and brush are still restored
        // below.
        if (enter == Enter::Stop)
            break;
        if (enter == Enter::Skip || IsQuantityUndefined(EvaluationIn(&b), q))
            continue;
        values.Load(*this, b, q);
        // These starting values differ, so a block without values does not pass for one of a
        // single grade.
        int gmin = n, gmax = -1;
        for (float v : values.All()) {
            const int g = ColorGradeIndex(v, lo, hi, n);
            gmin = std::min(gmin, g);
            gmax = std::max(gmax, g);
        }
        // Values inside a triangle lie between those of its corners, so when the nodes share one
        // grade the whole block does, and one outline replaces the triangles.
        if (gmin == gmax && b.boundaryCount >= 3) {
            FillBlockGrade(b, view, n, gmin);
            continue;
        }
        ForEachElement(b, [&](CResultMeshSide* element) {
            std::array<CTriangleCorner, 3> c = CornerValues(element, values);
            // Sorted in ascending order, so c0-c2 is the edge that crosses each level cut in the
            // triangle, and c1 decides which of the other two edges is crossed as well.
            SortTriangleByValue(c.data());
            const int g0 = ColorGradeIndex(c[0].value, lo, hi, n), g1 = ColorGradeIndex(c[1].value, lo, hi, n),
                      g2 = ColorGradeIndex(c[2].value, lo, hi, n);
            WorldPoint p[3];
            double z[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = {c[k].x, squared ? static_cast<double>(c[k].y) * c[k].y : c[k].y};
                z[k] = c[k].value;
            }
            if (g0 == g2) {
                fill({p[0], p[1], p[2]}, g0);
                return true;
            }
            // The bands' cut points are rounded each on its own, off the
            // straight pixel edge between the rounded corners that the
            // neighbour's fill follows: the triangle's own outline says
            // which pixels the bands share out.
            triangle.clear();
            for (const WorldPoint& corner : p)
                triangle.push_back(ToClient(map, corner.x, corner.y, squared));
            const PiecesScope pieces(dc, triangle);
            // Cut points of level L on the edges c0-c2 (A), c0-c1 (B), c1-c2 (C);
            // an edge is cut only between corners of different grades.
            auto cut = [&](int a, int bIdx, double l) { return Lerp(p[a], p[bIdx], (l - z[a]) / (z[bIdx] - z[a])); };
            auto A = [&](int k) { return cut(0, 2, level(k)); };
            auto B = [&](int k) { return cut(0, 1, level(k)); };
            auto C = [&](int k) { return cut(1, 2, level(k)); };
            // One cut at the minimum leaves a triangle and a quadrilateral; the side on which the
            // middle corner falls decides which grade gets which.
            if (!rising) {  // g0 = 0, g2 = n - 1, and level(0) is the minimum
                if (g0 == g1) {
                    fill({p[0], p[1], C(0), A(0)}, g0);
                    fill({p[2], A(0), C(0)}, g2);
                } else {
                    fill({p[0], A(0), B(0)}, g0);
                    fill({p[1], p[2], A(0), B(0)}, g2);
                }
                return true;
            }
            // For corners in grades 1, 3 and 5 this fills the tip at p0 up to level 1, band 2
            // between edges A and B, a pentagon of grade 3 round p1, band 4 between A and C, and
            // the tip at p2 above level 4.
            if (g0 == g1) {
                fill({p[0], p[1], C(g0), A(g0)}, g0);
            } else {
                fill({p[0], A(g0), B(g0)}, g0);
                for (int k = g0 + 1; k < g1; ++k)
                    fill({B(k), A(k), A(k - 1), B(k - 1)}, k);
                // The two upper corners share a grade, so edge C has no cut and the rest of the
                // triangle is one quadrilateral.
                if (g1 == g2) {
                    fill({p[1], p[2], A(g1 - 1), B(g1 - 1)}, g1);
                    return true;
                }
                fill({p[1], C(g1), A(g1), A(g1 - 1), B(g1 - 1)}, g1);
            }
            // Reached with g0 equal to g1 too: from the middle corner upward the bands run between
            // edges A and C in both cases.
            for (int k = g1 + 1; k < g2; ++k)
                fill({C(k), A(k), A(k - 1), C(k - 1)}, k);
            fill({p[2], A(g2 - 1), C(g2 - 1)}, g2);
            return true;
        });
    }
    dc.SetPen(oldPen);
    dc.SetBrush(oldBrush);
}

void FillBlockGrade(const CResultBlock& b, CFieldDrawView& view, int n, int grade)
{
    // The outline: from the node of the outward half of the first boundary
    // mesh edge round the boundary.
    const std::size_t boundary =
        std::min<std::size_t>(b.meshEdges.size(), static_cast<std::size_t>(std::max<int>(b.boundaryCount, 0)));
    if (boundary == 0 || !b.meshEdges[0].half[1].end)
        return;
    const CFloatMapping& map = view.ViewMapping();
    std::vector<fw::Point> outline;
    // The start node of the first boundary edge opens the outline, then the end node of each edge
    // is appended. This needs the boundary mesh edges to be stored in order round the block. Node
    // coordinates are real radii, so nothing is squared here.
    outline.push_back(ToClient(map, b.meshEdges[0].half[1].end->x, b.meshEdges[0].half[1].end->y));
    for (std::size_t i = 0; i < boundary; ++i)
        if (const CResultNode* node = b.meshEdges[i].half[0].end)
            outline.push_back(ToClient(map, node->x, node->y));
    FillOutlineGrade(view.DrawDC(), outline, grade, n);
}

// --- mesh and boundary -------------------------------------------------------------

void ShowDoc::DrawMesh(CFieldDrawView& view)
{
    fw::DrawSurface& dc = view.DrawDC();
    const CFloatMapping& map = view.ViewMapping();
    dc.SetPen(StylePen(CDrawStyles::kPenFieldMesh));
    for (int bi = 0; bi < m_nBlocks; ++bi) {
        CResultBlock& b = *BlockAt(bi);
        const Enter enter = EnterBlock(*this, view, b, 0.0);
        if (enter == Enter::Stop)
            return;
        if (enter == Enter::Skip)
            continue;
        for (const CResultMeshEdge& e : b.meshEdges) {
            // Lines are taken from the edge records rather than from the triangles, so a side
            // shared by two triangles is drawn once.
            const CResultNode* from = e.half[1].end;
            const CResultNode* to = e.half[0].end;
            if (!from || !to)
                continue;
            const fw::Point a = ToClient(map, from->x, from->y), c = ToClient(map, to->x, to->y);
            dc.MoveTo(a.x, a.y);
            dc.LineTo(c.x, c.y);
        }
    }
}

void ShowDoc::DrawModelBoundary(CFieldDrawView& view)
{
    fw::DrawSurface& dc = view.DrawDC();
    const CFloatMapping& map = view.ViewMapping();
    dc.SetPen(StylePen(CDrawStyles::kPenFieldBoundary));
    for (int i = 0; i < m_nEdges; ++i) {
        // Works on model edges instead of blocks, so it needs no loaded element geometry and does
        // not poll Esc.
        const CResultEdge& e = *EdgeAt(i);
        if (!(e.flags & CResultEdge::BoundaryLine) || !e.StartVertex() || !e.EndVertex())
            continue;
        if (!RectsMeet(map.Visible(), EdgeBoundingRect(e)))
            continue;
        fw::Point p = ToClient(map, e.StartVertex()->x, e.StartVertex()->y);
        dc.MoveTo(p.x, p.y);
        // The nodes lie between the two end vertices, which are drawn separately; an edge without
        // nodes becomes one straight line.
        if (e.HasNodes())
            for (int k = 0; k < e.nodeCount; ++k) {
                p = ToClient(map, e.Node(k).x, e.Node(k).y);
                dc.LineTo(p.x, p.y);
            }
        p = ToClient(map, e.EndVertex()->x, e.EndVertex()->y);
        dc.LineTo(p.x, p.y);
    }
}

// --- field lines ---------------------------------------------------------------------

void ShowDoc::DrawEquilines(CFieldDrawView& view)
{
    if (!m_family.HasFieldLines())
        return;
    const double d = view.picture.settings.lineStep;
    if (!(d > 0.0) || !std::isfinite(d))
        return;
    const bool squared = m_family.DrawsInSquaredRadius(*this);
    const bool endPixel = !view.IsMetafile();
    fw::DrawSurface& dc = view.DrawDC();
    const CFloatMapping& map = view.ViewMapping();
    std::vector<fw::Point> line;
    auto segment = [&](const WorldPoint& a, const WorldPoint& b) {
        line.clear();
        line.push_back(ToClient(map, a.x, a.y, squared));
        const fw::Point end = ToClient(map, b.x, b.y, squared);
        line.push_back(end);
        // The extra step of one pixel gives a segment some length even when both ends round to the
        // same pixel. It is left out for metafiles.
        if (endPixel)
            line.push_back(fw::Point{end.x + 1, end.y});
        dc.Polyline(line);
    };
    BlockValues values;
    for (int bi = 0; bi < m_nBlocks; ++bi) {
        CResultBlock& b = *BlockAt(bi);
        const Enter enter = EnterBlock(*this, view, b, 0.0);
        if (enter == Enter::Stop)
            return;
        if (enter == Enter::Skip)
            continue;
        bool tooMany = false;
        values.Load(*this, b, 0);
        ForEachElement(b, [&](CResultMeshSide* element) {
            std::array<CTriangleCorner, 3> c = CornerValues(element, values);
            SortTriangleByValue(c.data());
            const double z0 = c[0].value, z1 = c[1].value, z2 = c[2].value;
            // Levels lie at odd multiples of d/2, and this is the lowest one not below z0. With d
            // = 2 and z0 = 3.5, ceil(1.25) = 2 gives 2.5 * 2 = 5.
            const double first = (std::ceil(z0 / d - 0.5) + 0.5) * d;
            // Counts the levels from the first up to but not including z2: with first = 5, d = 2
            // and z2 = 10 it is 3, for levels 5, 7 and 9. A flat triangle gets 0 or less.
            const double h = std::ceil((z2 - first) / d);
            if (!(h > 0.0))
                return true;  // no level crosses (and NaN values draw nothing)
            // A step far too small for the values ends the whole layer, not just this triangle.
            if (h > kMaxLevelsPerTriangle) {
                tooMany = true;
                return false;
            }
            const int levels = static_cast<int>(h);
            // Number of levels below the middle corner. With z1 = 7 in the same example it is 1:
            // level 5 crosses edge p0-p1, while 7 and 9 cross p1-p2.
            const int below = static_cast<int>(std::clamp(std::ceil((z1 - first) / d), 0.0, h));
            WorldPoint p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = {c[k].x, squared ? static_cast<double>(c[k].y) * c[k].y : c[k].y};
            for (int k = 0; k < levels; ++k) {
                const double l = first + k * d;
                const WorldPoint a = Lerp(p[0], p[2], (l - z0) / (z2 - z0));
                // Neither division meets a zero: for k < below the level is at least z0 and less
                // than z1, otherwise it is at least z1 and less than z2.
                const WorldPoint other = k < below ? Lerp(p[0], p[1], (l - z0) / (z1 - z0))
                                                   : Lerp(p[1], p[2], (l - z1) / (z2 - z1));
                segment(other, a);
            }
            return true;
        });
        if (tooMany)
            return;
    }
}

// --- arrows and vectors --------------------------------------------------------------

void DrawArrow(CFieldDrawView& view, double x, double y, double dx, double dy)
{
    fw::DrawSurface& dc = view.DrawDC();
    const CFloatMapping& map = view.ViewMapping();
    const fw::Pen pen = dc.GetPen();
    const double zoom = std::fabs(static_cast<double>(map.ScaleX()));
    if (!(zoom > 0.0))
        return;
    // Sizes are measured in pen widths so that the head keeps its look at any zoom: a pen of 1 at
    // 2 pixels per unit gives e = 0.5.
    const double e = std::max(pen.width, 1) / zoom;  // one pen width in world units
    const double d = std::hypot(dx, dy);
    double hl = 0.0, hw = 0.0, r = 0.0;
    // Long arrows have a head of fixed size, shorter ones a head of half their length. The cases
    // join smoothly: at d = 30e both formulas give a head of 15e and a shaft of 16e. The shaft
    // runs e into the head so that no gap shows.
    if (d > 30.0 * e) {
        hl = 15.0 * e;
        hw = 4.0 * e;
        r = d - 14.0 * e;
    } else if (d >= 10.0 * e) {
        hl = d / 2.0;
        hw = 4.0 * e;
        r = d / 2.0 + e;
    } else if (d >= 2.0 * e) {
        // The head narrows with the arrow but stays at least 2e wide; at d = 10e, 0.4 d gives the
        // same 4e as the case above.
        hl = d / 2.0;
        hw = 0.4 * d > 2.0 * e ? 0.4 * d : 2.0 * e;
        r = d >= 4.0 * e ? d / 2.0 + e : d / 2.0;
    } else {
        // Too short for a head: a line of at least one pen width stands for the arrow.
        r = d > e ? d : e;
    }
    // A zero vector has no direction to normalise; it stays zero, and both ends of the line fall
    // on the same point.
    const double ux = d > 0.0 ? dx / d : dx, uy = d > 0.0 ? dy / d : dy;
    if (r > 0.0) {
        const fw::Point a = ToClient(map, x, y), b = ToClient(map, x + ux * r, y + uy * r);
        dc.MoveTo(a.x, a.y);
        dc.LineTo(b.x, b.y);
    }
    if (hl > 0.0 && hw > 0.0) {
        const double nx = -uy, ny = ux, h = hw / 2.0;
        const double bx = x + ux * (d - hl), by = y + uy * (d - hl);
        const fw::Brush brush = dc.GetBrush();
        dc.SetBrush(fw::Brush::Solid(pen.color));
        // The corners beside the base are set back by e, giving the head a notched rear. The fill
        // takes the pen's colour, and the caller's brush is restored afterwards.
        dc.Polygon({ToClient(map, bx, by), ToClient(map, bx - e * ux + h * nx, by - e * uy + h * ny),
                    ToClient(map, x + dx, y + dy), ToClient(map, bx - e * ux - h * nx, by - e * uy - h * ny)});
        dc.SetBrush(brush);
    }
}

void ShowDoc::DrawVectors(CFieldDrawView& view)
{
    const CPictureSettings& s = view.picture.settings;
    // Also serves as the index into vectorScale, so it must be in range. std::clamp requires that
    // the family has at least one vector kind.
    const int kind = std::clamp(view.picture.vectorKind, 0, m_family.VectorKindCount() - 1);
    Grid grid;
    if (!MakeGrid(*this, s.cellSize, -0.50001, grid))
        return;
    // Converts a value into a length in world units: scale 0.5 and cell 4 give f = 2, so a value
    // of 3 becomes an arrow 6 long.
    const double f = static_cast<double>(s.vectorScale[static_cast<std::size_t>(kind)]) * grid.cell;
    if (!std::isfinite(f))
        return;
    // The block maximum that bounds the arrows starting in a block.
    const int slot = m_family.VectorBoundSlot(kind);
    for (int bi = 0; bi < m_nBlocks; ++bi) {
        CResultBlock& b = *BlockAt(bi);
        // The largest arrow length widens the culling rectangle, so arrows that start outside the
        // view and reach into it are kept. The absolute value covers a negative scale.
        const Enter enter = EnterBlock(*this, view, b, BlockMaximum(b, slot) * std::fabs(f));
        if (enter == Enter::Stop)
            return;
        if (enter == Enter::Skip)
            continue;
        bool ok = true;
        ForEachElement(b, [&](CResultMeshSide* element) {
            ok = ForEachGridPoint(grid, element, [&](double x, double y) {
                // The node record is interpolated first and the vector is then derived from it at
                // the grid point.
                const CPointD v = m_family.VectorAt(*this, EvaluationIn(&b), InterpolateInTriangle(element, x, y), kind);
                DrawArrow(view, x, y, v.x * f, v.y * f);
            });
            return ok;
        });
        // A false result means too many grid points in one triangle, so the remaining blocks are
        // given up as well.
        if (!ok)
            return;
    }
}

// --- stress layers ----------------------------------------------------------------------

void ShowDoc::DrawTensors(CFieldDrawView& view)
{
    if (!m_family.DrawsLayer(CResultsFamily::PictureLayer::Tensors))
        return;
    const CPictureSettings& s = view.picture.settings;
    const int kind = view.picture.tensorKind == 1 ? 1 : 0;
    Grid grid;
    if (!MakeGrid(*this, s.cellSize, 0.00001, grid))
        return;
    const double f = static_cast<double>(s.tensorScale[static_cast<std::size_t>(kind)]) * grid.cell;
    if (!std::isfinite(f))
        return;
    fw::DrawSurface& dc = view.DrawDC();
    const fw::Pen tension = StylePen(CDrawStyles::kPenFieldTension);
    const fw::Pen compression = StylePen(CDrawStyles::kPenFieldCompression);
    for (int bi = 0; bi < m_nBlocks; ++bi) {
        CResultBlock& b = *BlockAt(bi);
        // The chosen slot must bound the principal values drawn for this kind, otherwise blocks
        // whose arrows reach into the view could be culled.
        const Enter enter = EnterBlock(*this, view, b, std::fabs(f) * BlockMaximum(b, kind == 1 ? 18 : 6));
        if (enter == Enter::Stop)
            return;
        if (enter == Enter::Skip)
            continue;
        bool ok = true;
        ForEachElement(b, [&](CResultMeshSide* element) {
            ok = ForEachGridPoint(grid, element, [&](double x, double y) {
                const CResultNode at = InterpolateInTriangle(element, x, y);
                CSymTriple t{at.f[3], at.f[4], at.f[5]};
                // Kind 0 is converted to Cartesian components first, since the directions found
                // below are used directly as x and y; kind 1 takes the stored components as they
                // are.
                if (kind == 0)
                    t = GetCartesianStress(EvaluationIn(&b), at, t);
                // Holds two directions in a row: elements 0 and 1 belong to the larger value, 2
                // and 3 to the smaller, matching the order of `values`.
                float dir[4] = {};
                const CPrincipalValues pv = PrincipalValues2x2(static_cast<float>(t.xx), static_cast<float>(t.yy),
                                                                static_cast<float>(t.xy), dir);
                const float values[2] = {pv.larger, pv.smaller};
                for (int k = 0; k < 2; ++k) {
                    // Two arrows share one value, each taking half its length: value 3 with f = 2
                    // gives two arrows of 3. For a negative value h is negative and so flips sx
                    // and sy.
                    const double h = values[k] * f * 0.5;
                    const double sx = dir[2 * k] * h, sy = dir[2 * k + 1] * h;
                    // Positive values give arrows leaving the point on both sides. Otherwise the
                    // arrows start on both sides and meet with their tips at the point; zero falls
                    // into this branch.
                    if (h > 0.0) {
                        dc.SetPen(tension);
                        DrawArrow(view, x, y, -sx, -sy);
                        DrawArrow(view, x, y, sx, sy);
                    } else {
                        dc.SetPen(compression);
                        DrawArrow(view, x + sx, y + sy, -sx, -sy);
                        DrawArrow(view, x - sx, y - sy, sx, sy);
                    }
                }
            });
            return ok;
        });
        if (!ok)
            return;
    }
}

void ShowDoc::DrawDeformedShape(CFieldDrawView& view, double factor)
{
    if (!m_family.DrawsLayer(CResultsFamily::PictureLayer::DeformedShape) || !std::isfinite(factor))
        return;
    Grid grid;
    // Same cell and offset as in DrawVectors, so the undeformed lines cross at the points where
    // vectors start.
    if (!MakeGrid(*this, view.picture.settings.cellSize, -0.50001, grid))
        return;
    fw::DrawSurface& dc = view.DrawDC();
    const CFloatMapping& map = view.ViewMapping();
    dc.SetPen(StylePen(factor == 0.0 ? CDrawStyles::kPenFieldUndeformedGrid : CDrawStyles::kPenFieldDeformedGrid));
    // A point between two nodes, displaced.
    auto at = [&](const CResultNode& p, const CResultNode& q, double t) {
        // Position and displacement (f[0], f[1]) are interpolated with the same t, so lines in
        // neighbouring triangles meet on the shared side after displacement too. The casts make
        // the differences in double rather than float.
        return WorldPoint{p.x + (q.x - static_cast<double>(p.x)) * t + factor * (p.f[0] + (q.f[0] - static_cast<double>(p.f[0])) * t),
                          p.y + (q.y - static_cast<double>(p.y)) * t + factor * (p.f[1] + (q.f[1] - static_cast<double>(p.f[1])) * t)};
    };
    for (int bi = 0; bi < m_nBlocks; ++bi) {
        CResultBlock& b = *BlockAt(bi);
        const Enter enter = EnterBlock(*this, view, b, BlockMaximum(b, 0) * std::fabs(factor));
        if (enter == Enter::Stop)
            return;
        if (enter == Enter::Skip)
            continue;
        // Prepares the marks as ForEachElement does, but the loop below sets none: it visits all
        // three halves of a triangle and skips the outward ones.
        for (CResultMeshEdge& e : b.meshEdges) {
            e.half[0].flags &= static_cast<std::uint8_t>(~kHalfDrawnMark);
            e.half[1].flags &= static_cast<std::uint8_t>(~kHalfDrawnMark);
        }
        const std::size_t boundary =
            std::min<std::size_t>(b.meshEdges.size(), static_cast<std::size_t>(std::max<int>(b.boundaryCount, 0)));
        for (std::size_t i = 0; i < boundary; ++i)
            b.meshEdges[i].half[1].flags |= kHalfDrawnMark;
        for (CResultMeshEdge& e : b.meshEdges)
            for (CResultMeshSide& h : e.half) {
                if (h.flags & kHalfDrawnMark)
                    continue;
                // The half runs from nb to na, and nc is the corner opposite to it.
                const CResultNode& na = *h.end;
                const CResultNode& nb = *Twin(&h)->end;
                const CResultNode& nc = *NextInElement(&h)->end;
                for (int axis = 0; axis < 2; ++axis) {
                    const double ac = axis ? na.y : na.x, bc = axis ? nb.y : nb.x, cc = axis ? nc.y : nc.x;
                    const double oc = axis ? grid.oy : grid.ox;
                    // Handles only halves along which the coordinate rises. With corners at 0, 4
                    // and 10 either the long side rises and covers the full range, or the two
                    // short ones rise and share it. Without this test lines would be drawn twice.
                    if (!(bc < ac))
                        continue;
                    const double k0 = std::ceil((bc - oc) / grid.cell), k1 = std::floor((ac - oc) / grid.cell);
                    // Leaves the method, not just this triangle, when the grid is far too fine for
                    // the mesh.
                    if (k1 - k0 + 1.0 > kMaxLevelsPerTriangle)
                        return;
                    for (double k = k0; k <= k1; k += 1.0) {
                        const double level = oc + k * grid.cell;
                        const WorldPoint p1 = at(nb, na, (level - bc) / (ac - bc));
                        // Stays equal to p1 when the level touches a side parallel to the grid
                        // line, where cc equals ac and the division below would be by zero.
                        WorldPoint p2 = p1;
                        // The line enters through side nb-na and leaves through nb-nc while the
                        // level is below the opposite corner, otherwise through nc-na.
                        if (level < cc)
                            p2 = at(nb, nc, (level - bc) / (cc - bc));
                        else if (cc != ac)
                            p2 = at(nc, na, (level - cc) / (ac - cc));
                        const fw::Point a = ToClient(map, p1.x, p1.y), c = ToClient(map, p2.x, p2.y);
                        dc.MoveTo(a.x, a.y);
                        dc.LineTo(c.x, c.y);
                        dc.LineTo(c.x + 1, c.y);
                    }
                }
            }
    }
}

void ShowDoc::DrawDeformedBoundary(CFieldDrawView& view)
{
    if (!m_family.DrawsLayer(CResultsFamily::PictureLayer::DeformedBoundary))
        return;
    // The same factor as the second DrawDeformedShape call in DrawPicture, so the displaced
    // boundary fits the displaced grid.
    const double factor = static_cast<double>(view.picture.settings.deformScale) * view.picture.settings.cellSize;
    if (!std::isfinite(factor))
        return;
    fw::DrawSurface& dc = view.DrawDC();
    const CFloatMapping& map = view.ViewMapping();
    dc.SetPen(StylePen(CDrawStyles::kPenFieldDeformedBoundary));
    auto point = [&](float x, float y, const float* f) { return ToClient(map, x + factor * f[0], y + factor * f[1]); };
    for (int i = 0; i < m_nEdges; ++i) {
        const CResultEdge& e = *EdgeAt(i);
        // There is no test against the visible rectangle as in DrawModelBoundary: a displaced edge
        // can come into view although its undeformed place lies outside.
        if (!(e.flags & CResultEdge::BoundaryLine) || !e.StartVertex() || !e.EndVertex())
            continue;
        const CResultVertex& a = *e.StartVertex();
        fw::Point p = point(a.x, a.y, a.f);
        dc.MoveTo(p.x, p.y);
        if (e.HasNodes())
            for (int k = 0; k < e.nodeCount; ++k) {
                p = point(e.Node(k).x, e.Node(k).y, e.Node(k).f);
                dc.LineTo(p.x, p.y);
            }
        const CResultVertex& z = *e.EndVertex();
        p = point(z.x, z.y, z.f);
        dc.LineTo(p.x, p.y);
    }
}
