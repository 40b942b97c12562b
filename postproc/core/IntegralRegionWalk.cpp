// The region walk of area and volume integrals: the blocks the contour
// encloses or picks, whole, and the inner part of the blocks its entered
// first part crosses, clipped triangle by triangle along the walk.
#include "postproc/core/IntegralWalks.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "postproc/core/ContourWalker.h"
#include "postproc/core/IntegralRules.h"
#include "postproc/core/Picking.h"
#include "postproc/core/ShowDoc.h"

using integral_rules::TwiceArea;

// --- point location --------------------------------------------------------------

namespace {

int Sign(double x) { return x > 0.0 ? 1 : x < 0.0 ? -1 : 0; }

bool IsUpper(double dx, double dy) { return dy > 0.0 || (dy == 0.0 && dx > 0.0); }

}  // namespace

int LocatePoint(const CContourPart& part, double x, double y)
{
    const CContourSegment* s = part.m_pFirst;
    if (!s)
        return 2;
    double px = static_cast<double>(s->x0) - x, py = static_cast<double>(s->y0) - y;
    if (px == 0.0 && py == 0.0)
        return 1;
    int count = 0;
    for (; s; s = s->m_pNext) {
        const double dx = static_cast<double>(s->x1) - x, dy = static_cast<double>(s->y1) - y;
        if (dx == 0.0 && dy == 0.0)
            return 1;
        const int m = Sign(px * dy - py * dx);
        bool crossingTest = true;
        if (s->IsArc()) {
            const double r = s->radius;
            const double cx = static_cast<double>(s->cx) - x, cy = static_cast<double>(s->cy) - y;
            if (r * r >= cx * cx + cy * cy) {
                const bool cw = s->IsClockwise();
                if (m == 0) {
                    count += cw ? -1 : +1;
                    crossingTest = false;
                } else if (!cw && m == -1) {
                    count += 2;
                } else if (cw && m == +1) {
                    count -= 2;
                }
            }
        }
        if (crossingTest && IsUpper(px, py) != IsUpper(dx, dy)) {
            if (m == 0 && !s->IsArc())
                return 1;
            count += m;
        }
        px = dx;
        py = dy;
    }
    return (count == 2 || count == -2) ? 2 : 0;
}

// --- the region walk ---------------------------------------------------------------

namespace {

// Marks of this walk on mesh halves (bit 0 tells the halves apart; the
// drawing and the element search have their own bits).
constexpr std::uint8_t kHalfDoneMark = 0x40;     // the triangle walk has formed this half's triangle
constexpr std::uint8_t kHalfClippedMark = 0x20;  // the triangle was clipped by the contour

void ClearMarks(CResultBlock& b, std::uint8_t marks)
{
    for (CResultMeshEdge& e : b.meshEdges)
        for (CResultMeshSide& h : e.half)
            h.flags &= static_cast<std::uint8_t>(~marks);
}

// Every triangle of the block once (outward halves of the boundary preset).
template <class F>
void ForEachTriangle(CResultBlock& b, F f)
{
    ClearMarks(b, kHalfDoneMark);
    const std::size_t boundary =
        std::min<std::size_t>(b.meshEdges.size(), static_cast<std::size_t>(std::max<int>(b.boundaryCount, 0)));
    for (std::size_t i = 0; i < boundary; ++i)
        b.meshEdges[i].half[1].flags |= kHalfDoneMark;
    for (CResultMeshEdge& e : b.meshEdges)
        for (CResultMeshSide& h : e.half) {
            if (h.flags & kHalfDoneMark)
                continue;
            CResultMeshSide* h1 = NextInElement(&h);
            CResultMeshSide* h2 = NextInElement(h1);
            if (!h1 || !h2 || !h.end || !h1->end || !h2->end)
                continue;
            h.flags |= kHalfDoneMark;
            h1->flags |= kHalfDoneMark;
            h2->flags |= kHalfDoneMark;
            f(&h, h1, h2);
        }
}

// The triangle a half belongs to, by its first half in address order.
CResultMeshSide* TriangleKey(CResultMeshSide* h)
{
    CResultMeshSide* h1 = NextInElement(h);
    CResultMeshSide* h2 = NextInElement(h1);
    return std::min({h, h1, h2});
}

// A point of a walker step with where it lies on its triangle's boundary:
// s in [0, 3) (side k from corner k to corner k + 1 at k + t), or -1 inside.
struct ClipPoint {
    CResultNode node;
    double s = -1.0;
};

// The boundary position of a point on the triangle, -1 when it lies on none
// of its sides within the tolerance.
double BoundaryPosition(const CResultNode* c[3], double x, double y, double tol)
{
    for (int k = 0; k < 3; ++k)
        if (std::hypot(x - c[k]->x, y - c[k]->y) <= tol)
            return k;
    double best = tol, s = -1.0;
    for (int k = 0; k < 3; ++k) {
        const double ax = c[k]->x, ay = c[k]->y, bx = c[(k + 1) % 3]->x, by = c[(k + 1) % 3]->y;
        const double ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey;
        if (len2 <= 0.0)
            continue;
        const double t = ((x - ax) * ex + (y - ay) * ey) / len2;
        if (t < 0.0 || t > 1.0)
            continue;
        const double d = std::fabs((x - ax) * ey - (y - ay) * ex) / std::sqrt(len2);
        if (d < best) {
            best = d;
            s = k + t;
        }
    }
    return s >= 3.0 ? s - 3.0 : s;
}

// Whether two boundary positions lie on one side (corners belong to both of theirs).
bool OnOneSide(double a, double b)
{
    for (int k = 0; k < 3; ++k) {
        const auto on = [k](double s) { return (s >= k && s <= k + 1) || (k == 2 && s == 0.0); };
        if (on(a) && on(b))
            return true;
    }
    return false;
}

// The part of a crossed block inside the contour's first part: every piece
// of a triangle cut off by the contour is integrated as a fan from the
// point where the contour entered the triangle; a triangle that the pieces
// cover n whole times too often loses n times its whole integral.
class CrossedBlockClipper {
public:
    CrossedBlockClipper(ShowDoc& doc, CResultBlock& block, int id, IntegralVector& v)
        : m_doc(doc), m_block(block), m_ev(doc.EvaluationIn(&block)), m_id(id), m_v(v)
    {
    }

    // One walker step of the block.  False when the step could not be
    // placed (the rest of the segment's walk in this block is dropped).
    bool Step(CResultMeshSide* element, const CResultNode& a, const CResultNode& b, double tol)
    {
        if (!element)
            return Fail();
        // Boundary positions count from the triangle's first half.
        element = TriangleKey(element);
        Pending p{element, {a, -1.0}, {b, -1.0}};
        const CResultNode* c[3];
        Corners(element, c);
        // Where the ends lie is decided by the geometry: a piece's first and
        // last samples are not classified by the walk.
        p.a.s = BoundaryPosition(c, a.x, a.y, tol);
        p.b.s = BoundaryPosition(c, b.x, b.y, tol);
        if (m_bSkipping) {
            m_pending.push_back(p);
            if (p.b.s >= 0.0)
                m_bSkipping = false;
            return true;
        }
        if (!m_bOpen && p.a.s < 0.0 && !m_bSecondPass) {
            // The contour begins inside a triangle: these steps close the
            // piece that stays open at the end.
            m_bSkipping = p.b.s < 0.0;
            m_pending.push_back(p);
            return true;
        }
        return Use(p);
    }

    // The steps skipped at the start, continuing the piece left open.
    bool SecondPass()
    {
        m_bSecondPass = true;
        m_doc.LoadElementGeometry(m_block);
        bool ok = true;
        for (const Pending& p : m_pending) {
            ok = Use(p) && ok;
            if (!m_bOpen)
                break;
        }
        m_pending.clear();
        return ok;
    }

    // The overcount correction and the triangles not clipped whose centroid
    // lies inside the part.
    void Finish(const CContourPart& part)
    {
        m_doc.LoadElementGeometry(m_block);
        ForEachTriangle(m_block, [&](CResultMeshSide* h0, CResultMeshSide* h1, CResultMeshSide* h2) {
            const CResultNode* c[3] = {h0->end, h1->end, h2->end};
            if (h0->flags & kHalfClippedMark) {
                const auto it = m_coverage.find(TriangleKey(h0));
                if (it == m_coverage.end() || it->second == 0.0)
                    return;
                const double whole = TwiceArea(*c[0], *c[1], *c[2]);
                const double n = whole != 0.0 ? std::floor(it->second / whole) : 0.0;
                if (n > 0.0) {
                    IntegralVector t(m_v.Size());
                    TriangleIntegrand(m_id, t, *c[0], *c[1], *c[2], m_doc, m_ev);
                    t.Scale(n);
                    m_v.Subtract(t);
                }
                return;
            }
            const double cx = (static_cast<double>(c[0]->x) + c[1]->x + c[2]->x) / 3;
            const double cy = (static_cast<double>(c[0]->y) + c[1]->y + c[2]->y) / 3;
            if (LocatePoint(part, cx, cy) != 0)
                TriangleIntegrand(m_id, m_v, *c[0], *c[1], *c[2], m_doc, m_ev);
        });
        ClearMarks(m_block, kHalfClippedMark | kHalfDoneMark);
    }

    bool Failed() const { return m_bFailed; }

private:
    struct Pending {
        CResultMeshSide* element;
        ClipPoint a, b;
    };

    static void Corners(CResultMeshSide* h, const CResultNode* c[3])
    {
        const CResultMeshSide* h1 = NextInElement(h);
        c[0] = h->end;
        c[1] = h1->end;
        c[2] = NextInElement(h1)->end;
    }

    bool Fail()
    {
        m_bFailed = true;
        m_bOpen = false;
        return false;
    }

    void Fan(const CResultMeshSide* key, const CResultNode& to)
    {
        TriangleIntegrand(m_id, m_v, m_anchor, m_prev, to, m_doc, m_ev);
        m_coverage[key] += m_v[m_v.LastAreaSlot()];
        m_prev = to;
    }

    bool Use(const Pending& p)
    {
        // A step along a side of the triangle adds nothing.
        if (p.a.s >= 0.0 && p.b.s >= 0.0 && OnOneSide(p.a.s, p.b.s))
            return true;
        CResultMeshSide* h1 = NextInElement(p.element);
        CResultMeshSide* h2 = NextInElement(h1);
        p.element->flags |= kHalfClippedMark;
        h1->flags |= kHalfClippedMark;
        h2->flags |= kHalfClippedMark;
        const CResultMeshSide* key = TriangleKey(p.element);
        if (p.a.s >= 0.0 || !m_bOpen) {
            m_anchor = p.a.node;
            m_prev = p.b.node;
            m_entry = p.a.s;
            m_key = key;
            m_bOpen = true;
            if (m_entry < 0.0)
                m_entry = -1.0;
        } else {
            if (key != m_key)
                return Fail();
            Fan(key, p.b.node);
        }
        if (p.b.s < 0.0)
            return true;
        // Leaving: the corners from the exit round to the entry.
        if (m_entry >= 0.0) {
            const CResultNode* c[3];
            Corners(p.element, c);
            const double span = std::fmod(m_entry - p.b.s + 3.0, 3.0);
            const int base = static_cast<int>(std::floor(p.b.s));
            for (int j = 1; j <= 3; ++j) {
                const int corner = (base + j) % 3;
                const double at = j - (p.b.s - base);
                if (at > 0.0 && at < span)
                    Fan(key, *c[corner]);
            }
        }
        m_bOpen = false;
        return true;
    }

    ShowDoc& m_doc;
    CResultBlock& m_block;
    const CEvaluation m_ev;
    int m_id;
    IntegralVector& m_v;
    std::unordered_map<const CResultMeshSide*, double> m_coverage;
    std::vector<Pending> m_pending;
    CResultNode m_anchor, m_prev;
    double m_entry = -1.0;
    const CResultMeshSide* m_key = nullptr;
    bool m_bOpen = false;
    bool m_bSkipping = false;
    bool m_bSecondPass = false;
    bool m_bFailed = false;
};

bool IsActiveBlock(const CResultBlock& b)
{
    return (b.flags & CResultBlock::Active) && b.props && !b.meshEdges.empty() && b.boundaryCount > 0;
}

// The model vertices that the walks of the part's segments pass within their
// tolerance, and the vertices of its picked edges.
std::unordered_set<const CResultVertex*> TouchedVertices(ShowDoc& doc, const CContourPart& part)
{
    std::unordered_set<const CResultVertex*> touched;
    for (const CContourSegment* s = part.m_pFirst; s; s = s->m_pNext) {
        CContourWalker w;
        w.Init(doc, *s, 0);
        touched.insert(w.TouchedVertices().begin(), w.TouchedVertices().end());
    }
    return touched;
}

// Whether a block not marked by the contour lies inside the first part: the
// first boundary vertex the contour does not touch decides (inside or on the
// part: yes); a block with every vertex touched is left out.
bool BlockInsidePart(const ShowDoc& doc, const CResultBlock& b, const CContourPart& part,
                     const std::unordered_set<const CResultVertex*>& touched)
{
    int where = 0;
    ForEachBoundarySide(b, doc.EdgeCount(), [&](const CResultSide* s) {
        const CResultVertex* v = StartVertex(s);
        if (!v || touched.count(v))
            return true;
        where = LocatePoint(part, v->x, v->y);
        return false;
    });
    return where != 0;
}

}  // namespace

bool WalkRegion(ShowDoc& doc, int id, const CContour& contour, IntegralVector& v)
{
    const CResultsFamily& family = doc.Family();
    MarkContourEdges(doc, contour);
    MarkBlocksInContour(doc, contour, nullptr);
    const CContourPart* first = contour.FirstPart();
    const bool entered = (contour.m_nFlags & CContour::HasEntered) && first;
    const std::unordered_set<const CResultVertex*> touched =
        entered ? TouchedVertices(doc, *first) : std::unordered_set<const CResultVertex*>{};
    bool failed = false;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        CResultBlock& b = *doc.BlockAt(i);
        if (!IsActiveBlock(b))
            continue;
        const bool crossed = (b.flags & kBlockCrossed) && entered;
        bool inside = (b.flags & kBlockInside) != 0;
        if (!inside && entered)
            inside = BlockInsidePart(doc, b, *first, touched);
        if (!inside)
            continue;
        if (!family.IntegratesBlock(id, b))
            continue;
        const bool apart = family.SumsBlocksApart(id);
        IntegralVector saved = v;
        if (apart)
            v.Zero();
        doc.LoadElementGeometry(b);
        const CEvaluation ev = doc.EvaluationIn(&b);
        if (!crossed) {
            ForEachTriangle(b, [&](CResultMeshSide* h0, CResultMeshSide* h1, CResultMeshSide* h2) {
                TriangleIntegrand(id, v, *h0->end, *h1->end, *h2->end, doc, ev);
            });
            ClearMarks(b, kHalfDoneMark);
        } else {
            ClearMarks(b, kHalfClippedMark | kHalfDoneMark);
            CrossedBlockClipper clip(doc, b, id, v);
            for (const CContourSegment* s = first->m_pFirst; s; s = s->m_pNext) {
                if (!s->IsEntered())
                    continue;
                CContourWalker w;
                w.Init(doc, *s, 0);
                bool dropped = false;
                while (w.NextElement()) {
                    if (w.Block() != &b || !w.HasResults())
                        continue;
                    dropped = false;
                    while (!dropped && w.NextStep()) {
                        CResultNode p1, p2;
                        w.GetStepPoints(p1, p2);
                        const double tol = std::max(4.0 * w.Tolerance(), 1e-6 * std::max(1.0, static_cast<double>(std::hypot(b.rect.x1 - b.rect.x0, b.rect.y1 - b.rect.y0))));
                        dropped = !clip.Step(w.LastElement(), p1, p2, tol);
                    }
                }
            }
            if (!clip.SecondPass())
                failed = true;
            clip.Finish(*first);
            if (clip.Failed())
                failed = true;
        }
        if (apart) {
            family.FinishBlockSum(id, b, v);
            v.Add(saved);
        }
    }
    return !failed;
}
