// The contour walker: pieces by block, steps by triangle.
//
// Pieces: the segment's crossings with every model edge's node polyline
// (and the polyline points that lie on it) cut it; each stretch between two
// cuts lies in one block, or along one model edge, which the stretch's
// midpoint tells.  Neighbouring stretches of one block are one piece.
//
// Steps: from the step start, the triangle that holds the path just ahead
// (the one of the candidates round the start that best holds a point a
// little further on), then the nearest of its corners that the segment
// passes or the nearest crossing of its sides beyond the start, or the
// piece's end when that comes first.
#include "postproc/core/ContourWalker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "postproc/core/Picking.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/core/WalkGeometry.h"

namespace {

bool BlockHasResults(const CResultBlock* b) { return b && (b->flags & CResultBlock::Active); }
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// The smallest barycentric coordinate of the point in the triangle (a
// point inside has all three positive); -inf for a degenerate triangle.
double MinBarycentric(const CResultMeshSide* element, double x, double y)
{
    const CResultMeshSide* h1 = NextInElement(element);
    const CResultMeshSide* h2 = NextInElement(h1);
    const CResultNode* a = element->end;
    const CResultNode* b = h1->end;
    const CResultNode* c = h2->end;
    const double area = Cross(b->x - a->x, b->y - a->y, c->x - a->x, c->y - a->y);
    if (area == 0.0)
        return -DBL_MAX;
    const double la = Cross(b->x - x, b->y - y, c->x - x, c->y - y) / area;
    const double lb = Cross(c->x - x, c->y - y, a->x - x, a->y - y) / area;
    const double lc = 1.0 - la - lb;
    return std::min({la, lb, lc});
}

}  // namespace

void CContourWalker::Init(ShowDoc& doc, const CContourSegment& segment, int mode, double tolerance)
{
    m_pDoc = &doc;
    m_segment = segment;
    m_segment.m_pNext = m_segment.m_pPrev = nullptr;
    m_nMode = mode;
    m_dTolerance = tolerance >= 0.0 ? tolerance : doc.Tolerance();
    m_dLength = m_segment.GetLength();
    m_pieces.clear();
    m_touched.clear();
    m_nextPiece = 0;
    m_pBlock = nullptr;
    m_bPieceDone = true;
    if (m_dLength > m_dTolerance)
        CutIntoPieces();
}

bool CContourWalker::HasResults() const { return BlockHasResults(m_pBlock); }

CPointF CContourWalker::PointAt(double length) const
{
    if (length <= 0.0)
        return m_segment.Start();
    if (length >= m_dLength)
        return m_segment.End();
    if (!m_segment.IsArc()) {
        const double t = length / m_dLength;
        return {static_cast<float>(m_segment.x0 + t * (double(m_segment.x1) - m_segment.x0)),
                static_cast<float>(m_segment.y0 + t * (double(m_segment.y1) - m_segment.y0))};
    }
    const double angle = (m_segment.IsClockwise() ? -1.0 : 1.0) * length / m_segment.radius;
    const double sx = double(m_segment.x0) - m_segment.cx, sy = double(m_segment.y0) - m_segment.cy;
    const double c = std::cos(angle), s = std::sin(angle);
    return {static_cast<float>(m_segment.cx + c * sx - s * sy), static_cast<float>(m_segment.cy + s * sx + c * sy)};
}

void CContourWalker::CutIntoPieces()
{
    ShowDoc& doc = *m_pDoc;
    if (m_segment.m_pSide) {
        // A picked edge: one piece, in the block of the other face when it
        // has results, else in its own side's.
        CResultSide* own = m_segment.m_pSide;
        m_touched = {StartVertex(own), own->end};
        CResultSide* chosen = BlockHasResults(Twin(own)->block) ? Twin(own) : own;
        Piece p;
        p.from = 0.0;
        p.to = m_dLength;
        p.block = chosen->block;
        p.alongEdge = true;
        p.set = chosen->side;
        m_pieces.push_back(p);
        return;
    }
    // Only edges whose rectangles meet the segment's can cut it.
    const float t = static_cast<float>(m_dTolerance);
    float x0 = std::min(m_segment.x0, m_segment.x1), x1 = std::max(m_segment.x0, m_segment.x1);
    float y0 = std::min(m_segment.y0, m_segment.y1), y1 = std::max(m_segment.y0, m_segment.y1);
    if (m_segment.IsArc()) {
        x0 = std::min(x0, m_segment.cx - m_segment.radius);
        x1 = std::max(x1, m_segment.cx + m_segment.radius);
        y0 = std::min(y0, m_segment.cy - m_segment.radius);
        y1 = std::max(y1, m_segment.cy + m_segment.radius);
    }
    m_nearEdges.clear();
    m_nearRects.clear();
    for (int e = 0; e < doc.EdgeCount(); ++e) {
        CResultEdge* edge = doc.EdgeAt(e);
        if (!edge->StartVertex() || !edge->EndVertex())
            continue;
        const CRect2f r = EdgeBoundingRect(*edge);
        if (r.x0 > x1 + t || r.x1 < x0 - t || r.y0 > y1 + t || r.y1 < y0 - t)
            continue;
        m_nearEdges.push_back(edge);
        m_nearRects.push_back(r);
    }
    std::vector<double> cuts{0.0, m_dLength};
    for (const CResultEdge* near : m_nearEdges) {
        const CResultEdge& edge = *near;
        const int inner = edge.HasNodes() ? edge.nodeCount : 0;
        for (int i = -1; i <= inner; ++i) {
            const CPointD p = EdgePoint(edge, i);
            if (DistanceToSegment(p.x, p.y, m_segment) <= m_dTolerance) {
                cuts.push_back(m_segment.LengthTo(p.x, p.y));
                if (i == -1 || i == inner) {
                    const CResultVertex* v = i == -1 ? edge.StartVertex() : edge.EndVertex();
                    if (std::find(m_touched.begin(), m_touched.end(), v) == m_touched.end())
                        m_touched.push_back(v);
                }
            }
            if (i == inner)
                break;
            const CPointD q = EdgePoint(edge, i + 1);
            const CContourSegment piece = StraightSegment(CPointF(p), CPointF(q));
            CPointD hits[2];
            const int n = SegmentPieceIntersections(m_segment, piece, m_dTolerance, hits);
            for (int k = 0; k < n; ++k)
                cuts.push_back(m_segment.LengthTo(hits[k].x, hits[k].y));
        }
    }
    std::sort(cuts.begin(), cuts.end());
    double from = 0.0;
    for (double c : cuts) {
        c = std::min(c, m_dLength);
        if (c - from <= m_dTolerance && c < m_dLength)
            continue;
        if (c - from <= m_dTolerance) {
            // The last cut closer than the tolerance to the end: the end moves there.
            if (!m_pieces.empty())
                m_pieces.back().to = m_dLength;
            break;
        }
        Piece p;
        p.from = from;
        p.to = c;
        ClassifyPiece(p);
        if (!m_pieces.empty() && m_pieces.back().block == p.block && m_pieces.back().alongEdge == p.alongEdge)
            m_pieces.back().to = c;
        else
            m_pieces.push_back(p);
        from = c;
    }
}

bool CContourWalker::RunsAlongArcEdge(const CResultEdge& edge, CPointF m) const
{
    if (!m_segment.IsArc() || edge.radius == 0.0f)
        return false;
    if (std::fabs(double(m_segment.radius) - edge.radius) >= m_dTolerance ||
        std::hypot(double(m_segment.cx) - edge.cx, double(m_segment.cy) - edge.cy) >= m_dTolerance)
        return false;
    // One circle: the piece runs along the edge where its midpoint lies in the edge's sweep.
    const double off = std::fabs(std::hypot(m.x - double(edge.cx), m.y - double(edge.cy)) - edge.radius);
    return off <= m_dTolerance && ArcSectorContains(edge, m.x, m.y);
}

void CContourWalker::ClassifyPiece(Piece& piece) const
{
    ShowDoc& doc = *m_pDoc;
    const CPointF m = PointAt(0.5 * (piece.from + piece.to));
    const CWalkDirection d = SegmentDirectionAt(m_segment, m);
    const double dn = std::hypot(d.dx, d.dy);
    const float t = static_cast<float>(m_dTolerance);
    // The block of a piece along an edge, of the side running with the
    // segment or of the one that follows it, by the mode.
    const auto along = [&](CResultSide* running) {
        CResultSide* following = Twin(running);
        const bool preferOther = (m_nMode & 1) && (BlockHasResults(following->block) || !(m_nMode & 2));
        const bool fallBack = !(m_nMode & 1) && !BlockHasResults(running->block) && (m_nMode & 2);
        piece.block = preferOther || fallBack ? following->block : running->block;
        piece.alongEdge = true;
    };
    for (std::size_t k = 0; k < m_nearEdges.size() && dn > 0.0; ++k) {
        const CRect2f& r = m_nearRects[k];
        if (m.x < r.x0 - t || m.x > r.x1 + t || m.y < r.y0 - t || m.y > r.y1 + t)
            continue;
        CResultEdge& edge = *m_nearEdges[k];
        // An arc on an arc edge runs with the side of its own sense (side 0
        // counter-clockwise); it lies off the chords between the edge's nodes.
        if (RunsAlongArcEdge(edge, m)) {
            along(m_segment.IsClockwise() ? &edge.side[1] : &edge.side[0]);
            return;
        }
        const int inner = edge.HasNodes() ? edge.nodeCount : 0;
        for (int i = -1; i < inner; ++i) {
            const CPointD p = EdgePoint(edge, i), q = EdgePoint(edge, i + 1);
            const CContourSegment chord = StraightSegment(CPointF(p), CPointF(q));
            if (DistanceToSegment(m.x, m.y, chord) > m_dTolerance)
                continue;
            const double ex = q.x - p.x, ey = q.y - p.y, en = std::hypot(ex, ey);
            if (en == 0.0 || std::fabs(Cross(d.dx, d.dy, ex, ey)) > 1e-3 * dn * en)
                continue;  // crossing, not running along
            // Blocks lie on the left of their sides.
            along(d.dx * ex + d.dy * ey > 0.0 ? &edge.side[0] : &edge.side[1]);
            return;
        }
    }
    piece.block = PickBlockAtPoint(doc, m.x, m.y);
}

bool CContourWalker::NextElement()
{
    if (m_nextPiece >= m_pieces.size()) {
        m_pBlock = nullptr;
        return false;
    }
    const Piece& p = m_pieces[m_nextPiece++];
    m_pBlock = p.block;
    m_pieceFrom = p.from;
    m_pieceTo = p.to;
    m_nSet = p.set;
    m_pElement = m_pExitSide = nullptr;
    m_stepEnd = CWalkLocation{};
    m_stepEnd.point = PointAt(p.from);
    m_stepEnd.length = p.from;
    m_nEdgeNode = 0;
    m_bPieceDone = !HasResults();
    if (HasResults()) {
        m_pDoc->LoadElementGeometry(*m_pBlock);
        m_nStepsLeft = 2 * static_cast<int>(m_pBlock->meshEdges.size()) + 8;
    }
    return true;
}

bool CContourWalker::InBlock(const CResultMeshSide* h) const
{
    if (!h || !m_pBlock || m_pBlock->meshEdges.empty())
        return false;
    const auto* first = &m_pBlock->meshEdges.front().half[0];
    const auto* last = &m_pBlock->meshEdges.back().half[1];
    return h >= first && h <= last;
}

CResultMeshSide* CContourWalker::WalkTo(CResultMeshSide* start, double x, double y) const
{
    CResultMeshSide* h = start;
    const int limit = 2 * static_cast<int>(m_pBlock->meshEdges.size()) + 8;
    for (int steps = 0; h && steps < limit; ++steps) {
        if (IsOutward(h))
            return nullptr;
        CResultMeshSide* halves[3] = {h, NextInElement(h), nullptr};
        halves[2] = NextInElement(halves[1]);
        // Side i is opposite the corner halves[i + 1] ends at.
        double worst = 0.0;
        CResultMeshSide* across = nullptr;
        for (int i = 0; i < 3; ++i) {
            const CResultNode* a = halves[(i + 2) % 3]->end;
            const CResultNode* b = halves[i]->end;
            const CResultNode* c = halves[(i + 1) % 3]->end;
            const double whole = Cross(b->x - a->x, b->y - a->y, c->x - a->x, c->y - a->y);
            if (whole == 0.0)
                return nullptr;
            const double part = Cross(b->x - a->x, b->y - a->y, x - a->x, y - a->y) / whole;
            if (part < worst) {
                worst = part;
                across = halves[i];
            }
        }
        if (!across || worst > -1e-9)
            return h;
        CResultMeshSide* next = Twin(across);
        if (IsOutward(next))
            return nullptr;  // the boundary is in the way
        h = next;
    }
    return nullptr;
}

CResultMeshSide* CContourWalker::FirstElement(double x, double y) const
{
    if (InBlock(m_pHint))
        if (CResultMeshSide* e = WalkTo(m_pHint, x, y))
            return e;
    const std::size_t boundary = static_cast<std::size_t>(std::max<int>(m_pBlock->boundaryCount, 0));
    if (boundary > 0 && boundary <= m_pBlock->meshEdges.size()) {
        std::vector<CResultMeshSide*> rim;
        rim.reserve(boundary);
        for (std::size_t i = 0; i < boundary; ++i)
            rim.push_back(&m_pBlock->meshEdges[i].half[0]);
        CResultMeshSide* e = BestElement(x, y, &rim);
        if (e && MinBarycentric(e, x, y) > -1e-6)
            return e;
    }
    if (!m_pBlock->meshEdges.empty())
        if (CResultMeshSide* e = WalkTo(&m_pBlock->meshEdges.front().half[0], x, y))
            return e;
    return BestElement(x, y, nullptr);
}

bool CContourWalker::IsOutward(const CResultMeshSide* h) const
{
    const auto* edge = reinterpret_cast<const CResultMeshEdge*>(h - (h->flags & 1));
    const std::ptrdiff_t i = edge - m_pBlock->meshEdges.data();
    return (h->flags & 1) && i >= 0 && i < m_pBlock->boundaryCount;
}

CResultMeshSide* CContourWalker::BestElement(double x, double y, const std::vector<CResultMeshSide*>* candidates) const
{
    CResultMeshSide* best = nullptr;
    double bestScore = -DBL_MAX;
    const auto consider = [&](CResultMeshSide* h) {
        if (IsOutward(h) || IsOutward(NextInElement(h)))
            return;
        const double s = MinBarycentric(h, x, y);
        if (!best || s > bestScore) {
            best = h;
            bestScore = s;
        }
    };
    if (candidates) {
        for (CResultMeshSide* h : *candidates)
            consider(h);
    } else {
        for (CResultMeshEdge& e : m_pBlock->meshEdges)
            for (CResultMeshSide& h : e.half)
                consider(&h);
    }
    // A candidate that plainly does not hold the point is no answer.
    return best && bestScore > -1e-3 ? best : nullptr;
}

void CContourWalker::ElementsAround(const CWalkLocation& at, CResultMeshSide* element, CResultMeshSide* side,
                                    std::vector<CResultMeshSide*>& out) const
{
    out.clear();
    if (at.kind == CWalkLocation::AtNode && at.node && at.node->incident) {
        CResultMeshSide* h = at.node->incident;
        int steps = 0;
        do {
            out.push_back(h);
            h = h->next;
        } while (h && h != at.node->incident && ++steps < 2 * static_cast<int>(m_pBlock->meshEdges.size()));
        return;
    }
    if (side) {
        out.push_back(Twin(side));
        out.push_back(side);
    }
    if (element)
        out.push_back(element);
}

bool CContourWalker::NextStep()
{
    if (m_bPieceDone || !HasResults())
        return false;
    if (m_segment.m_pSide)
        return NextEdgeStep();
    if (--m_nStepsLeft < 0)
        return m_bPieceDone = true, false;
    const double cur = m_stepEnd.length;
    const double to = m_pieceTo;
    if (cur >= to - m_dTolerance)
        return m_bPieceDone = true, false;
    m_stepStart = m_stepEnd;

    // The triangle ahead: the best of the candidates round the start at a
    // point a little further on, else the best of the block.
    // Near enough to stay within the next triangle however fine the mesh.
    const double ahead = std::min(0.5 * (to - cur), 16.0 * m_dTolerance);
    const CPointF probe = PointAt(cur + ahead);
    CResultMeshSide* element = nullptr;
    if (m_pElement) {
        std::vector<CResultMeshSide*> around;
        ElementsAround(m_stepStart, m_pElement, m_pExitSide, around);
        element = BestElement(probe.x, probe.y, &around);
        if (element && MinBarycentric(element, probe.x, probe.y) < -1e-6)
            element = WalkTo(m_pElement, probe.x, probe.y);
    }
    if (!element)
        element = m_pElement ? BestElement(probe.x, probe.y, nullptr) : FirstElement(probe.x, probe.y);
    if (!element)
        return m_bPieceDone = true, false;
    CResultMeshSide* halves[3] = {element, NextInElement(element), nullptr};
    halves[2] = NextInElement(halves[1]);

    // A piece that starts on a corner starts with that node's own record.
    if (m_stepStart.kind == CWalkLocation::Nothing)
        for (const CResultMeshSide* h : halves)
            if (std::hypot(h->end->x - m_stepStart.point.x, h->end->y - m_stepStart.point.y) <= m_dTolerance) {
                m_stepStart.kind = CWalkLocation::AtNode;
                m_stepStart.node = h->end;
            }

    CWalkLocation end;
    double best = DBL_MAX;
    CResultMeshSide* exitSide = nullptr;
    for (const CResultMeshSide* h : halves) {
        const CResultNode* n = h->end;
        if (n == m_stepStart.node || DistanceToSegment(n->x, n->y, m_segment) > m_dTolerance)
            continue;
        const double l = m_segment.LengthTo(n->x, n->y);
        if (l > cur + m_dTolerance && l < best) {
            best = l;
            end.kind = CWalkLocation::AtNode;
            end.node = n;
            end.point = {n->x, n->y};
        }
    }
    for (int i = 0; i < 3; ++i) {
        const CResultNode* a = halves[(i + 2) % 3]->end;
        const CResultNode* b = halves[i]->end;
        const CContourSegment side = StraightSegment({a->x, a->y}, {b->x, b->y});
        CPointD hits[2];
        const int n = SegmentPieceIntersections(m_segment, side, m_dTolerance, hits);
        for (int k = 0; k < n; ++k) {
            const double l = m_segment.LengthTo(hits[k].x, hits[k].y);
            if (l > cur + m_dTolerance && l < best - m_dTolerance) {
                best = l;
                end.kind = CWalkLocation::OnEdge;
                end.node = nullptr;
                end.point = CPointF(hits[k]);
                exitSide = halves[i];
            }
        }
    }
    if (best > to + m_dTolerance || (best >= to - m_dTolerance && end.kind != CWalkLocation::AtNode)) {
        // The piece ends first (at a corner when one lies there).
        end = CWalkLocation{};
        end.kind = CWalkLocation::InElement;
        end.point = PointAt(to);
        for (const CResultMeshSide* h : halves)
            if (std::hypot(h->end->x - end.point.x, h->end->y - end.point.y) <= m_dTolerance) {
                end.kind = CWalkLocation::AtNode;
                end.node = h->end;
                end.point = {h->end->x, h->end->y};
            }
        best = to;
        exitSide = nullptr;
        m_bPieceDone = true;
    } else if (best == DBL_MAX) {
        return m_bPieceDone = true, false;  // no way out of the triangle
    }
    end.length = std::min(best, to);
    if (end.length <= cur)
        return m_bPieceDone = true, false;
    m_stepEnd = end;
    m_pElement = element;
    m_pExitSide = exitSide;
    return true;
}

bool CContourWalker::NextEdgeStep()
{
    const CResultSide* side = m_segment.m_pSide;
    const CResultEdge& edge = *side->edge;
    const int inner = edge.HasNodes() ? edge.nodeCount : 0;
    if (m_nEdgeNode > inner)
        return m_bPieceDone = true, false;
    const auto at = [&](int position) {
        const int i = side->side == 0 ? position - 1 : inner - position;
        CWalkLocation l;
        l.kind = CWalkLocation::AtNode;
        const CPointD p = EdgePoint(edge, i);
        l.point = CPointF(p);
        l.length = m_segment.LengthTo(p.x, p.y);
        l.node = (i >= 0 && i < inner) ? &edge.Node(i) : nullptr;
        return l;
    };
    m_stepStart = at(m_nEdgeNode);
    m_stepEnd = at(m_nEdgeNode + 1);
    ++m_nEdgeNode;
    return true;
}

void CContourWalker::GetStepPoints(CResultNode& start, CResultNode& end) const
{
    const int k = m_pDoc->Family().NodeFloats();
    const auto fill = [&](const CWalkLocation& l, CResultNode& out) {
        if (m_segment.m_pSide) {
            // A picked edge: the node's own floats, the sector floats of the chosen block.
            const CResultSide* own = m_segment.m_pSide;
            const CResultSide* chosen = m_nSet == own->side ? own : Twin(own);
            out = CResultNode{};
            if (l.node) {
                const auto* node = static_cast<const CResultEdgeNode*>(l.node);
                out = *node;
                if (m_nSet == 1)
                    for (int i = k; i < kNodeFloats; ++i)
                        out.f[i] = node->second[i - k];
            } else {
                // A vertex: its floats, and the sector record of the chosen
                // block's side that leaves it.
                const CResultVertex* v = l.point.x == StartVertex(chosen)->x && l.point.y == StartVertex(chosen)->y
                                             ? StartVertex(chosen)
                                             : chosen->end;
                const CResultSide* leaving = v == StartVertex(chosen) ? chosen : Twin(chosen)->next;
                for (int i = 0; i < k && i < 3; ++i)
                    out.f[i] = v->f[i];
                for (int i = k; i < kNodeFloats; ++i)
                    out.f[i] = leaving ? leaving->sector[i - k] : 0.0f;
            }
            out.x = l.point.x;
            out.y = l.point.y;
            return;
        }
        if (l.kind == CWalkLocation::AtNode && l.node) {
            out = *l.node;
        } else if (m_pElement) {
            out = InterpolateInTriangle(m_pElement, l.point.x, l.point.y);
        } else {
            out = CResultNode{};
        }
        out.x = l.point.x;
        out.y = l.point.y;
        out.incident = nullptr;
    };
    fill(m_stepStart, start);
    fill(m_stepEnd, end);
}
