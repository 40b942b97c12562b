// Duplicate Selection: the working copies, the preview, and the copies made
// through the kernel's insertion (SelectionDuplicate.h describes the whole).
//
// The temporary marks: vertices VF_COPYMARK (to copy), edges EF_COPYMARK (to
// copy), blocks BF_COPYREGION (an item of a selected region); while the
// copies are made, EF_MATCHED (the pieces of the insertion under way) and
// the EF_COPY* and VF_COPYSELECT marks (what the copies select at the end).
// Every one of them is cleared again before the command returns, whether it
// ends normally or by an exception.
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/NumericHelpers.h"
#include "model/EdgeGeometry.h"
#include "model/MeshWalks.h"
#include "model/ModelDoc.h"
#include "model/ModelDrawing.h"
#include "model/TransformParams.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/core/View.h"
#include "resources/ids/ModelDialogsIds.h"

namespace {

template <class T> T* At(void* p) { return static_cast<T*>(p); }
template <class T> const T* At(const void* p) { return static_cast<const T*>(p); }

// The copy transform of the copy under way (interface thread only).
struct CopyTransform {
    float t1 = 0.0f;
    float t2 = 0.0f;
};
CopyTransform& Current()
{
    static CopyTransform t;
    return t;
}

bool IsMirror(const CTransformParams& params) { return params.duplicateKind == TK_SYMMETRY; }

bool IsFinite(const CPointF& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// An edge copy at the current copy transform, with its two transformed ends
// in `a` and `b` (plain records: not selected, no spacing, so the edge is
// drawn as a line or an arc).  A mirrored arc runs from the image of B to
// the image of A, so that it still bends counter-clockwise from start to end.
CModelEdge TransformedEdge(const CTransformParams& params, const CEdgeCopy& record, CModelVertex& a,
                           CModelVertex& b)
{
    a = CModelVertex{};
    b = CModelVertex{};
    a.nLabel = b.nLabel = -1;
    const CModelVertex& A = record.pStart->vertex;
    const CModelVertex& B = record.pEnd->vertex;
    const CPointF pa = TransformCopyPoint(params, A.x, A.y);
    const CPointF pb = TransformCopyPoint(params, B.x, B.y);
    a.x = pa.x;
    a.y = pa.y;
    b.x = pb.x;
    b.y = pb.y;
    CModelEdge e{};
    e.nLabel = -1;
    e.side[0].nSide = 0;
    e.side[1].nSide = 1;
    e.fRadius = record.edge.fRadius;
    if (IsArc(&record.edge)) {
        const CPointF c = TransformCopyPoint(params, record.edge.cx, record.edge.cy);
        e.cx = c.x;
        e.cy = c.y;
    }
    const bool swap = IsMirror(params);
    e.side[1].pVertex = swap ? &b : &a;
    e.side[0].pVertex = swap ? &a : &b;
    return e;
}

// A vertex copy at the current copy transform, with its user spacing (so
// its spacing circle shows where the view shows spacings).
CModelVertex TransformedVertex(const CTransformParams& params, const CVertexCopy& record)
{
    CModelVertex v{};
    v.nLabel = -1;
    const CPointF p = TransformCopyPoint(params, record.vertex.x, record.vertex.y);
    v.x = p.x;
    v.y = p.y;
    v.nFlags = record.vertex.nFlags & VF_USERSPACING;
    v.fSpacing = record.vertex.fSpacing;
    return v;
}

template <class Fn> void ForEachRecord(const CItemPool& pool, Fn&& fn)
{
    CItemPoolCursor cur;
    for (void* p = cur.First(pool); p; p = cur.Next())
        fn(p);
}

// The block that stands for a region: its owner when it has one.
CModelBlock* RegionOf(CModelBlock* b) { return b && b->pOwner ? b->pOwner : b; }

// The side of a piece that corresponds to side k of the source edge: the
// walked side for side 0, its twin for side 1; the other way round in a
// mirror image, which swaps left and right.
CEdgeSide* CorrespondingSide(CEdgeSide* walked, int k, bool mirror)
{
    return (k == 0) != mirror ? walked : Twin(walked);
}

// Every view of the document that draws a model.
std::vector<CModelDrawView*> DrawViews(const CModelDoc& doc)
{
    std::vector<CModelDrawView*> out;
    for (fw::View* v : doc.GetViews())
        if (auto* d = dynamic_cast<CModelDrawView*>(v))
            out.push_back(d);
    return out;
}

}  // namespace

// --- the copy transform ---

int DuplicateCopyCount(const CTransformParams& params)
{
    return IsMirror(params) ? 1 : (params.copies > 1 ? params.copies : 1);
}

void SetCopyTransform(const CTransformParams& params, int i)
{
    CopyTransform& t = Current();
    switch (params.duplicateKind) {
    case TK_DISPLACEMENT:
        t.t1 = static_cast<float>(i * double(params.vector.x));
        t.t2 = static_cast<float>(i * double(params.vector.y));
        break;
    case TK_ROTATION:
        t.t1 = static_cast<float>(CosDeg(i * params.angle));
        t.t2 = static_cast<float>(SinDeg(i * params.angle));
        break;
    case TK_SYMMETRY: {
        const double c = params.cosine, s = params.sine;
        t.t1 = static_cast<float>(2.0 * c * c - 1.0);
        t.t2 = static_cast<float>(2.0 * s * c);
        break;
    }
    default:
        t = CopyTransform{};
        break;
    }
}

CPointF TransformCopyPoint(const CTransformParams& params, float x, float y)
{
    const CopyTransform& t = Current();
    const double px = params.point.x, py = params.point.y;
    const double dx = x - px, dy = y - py;
    switch (params.duplicateKind) {
    case TK_DISPLACEMENT:
        return CPointF(static_cast<float>(double(x) + t.t1), static_cast<float>(double(y) + t.t2));
    case TK_ROTATION: {
        double c = t.t1, s = t.t2;
        const double n = std::hypot(c, s);
        if (n != 0.0) {
            c /= n;
            s /= n;
        }
        return CPointF(static_cast<float>(px + c * dx - s * dy), static_cast<float>(py + s * dx + c * dy));
    }
    case TK_SYMMETRY: {
        const double C = t.t1, S = t.t2;
        return CPointF(static_cast<float>(px + C * dx + S * dy), static_cast<float>(py + S * dx - C * dy));
    }
    default:
        return CPointF(x, y);
    }
}

bool WidenViewForCopy(const CModelDoc& doc, const CTransformParams& params, CRect2f& rect)
{
    bool finite = true;
    ForEachRecord(doc.m_edgeCopies, [&](void* p) {
        const auto& record = *At<CEdgeCopy>(p);
        CModelVertex a, b;
        const CModelEdge e = TransformedEdge(params, record, a, b);
        if (!IsFinite(CPointF(a.x, a.y)) || !IsFinite(CPointF(b.x, b.y)) || !IsFinite(CPointF(e.cx, e.cy))) {
            finite = false;
            return;
        }
        rect.Union(rect, GetEdgeRect(&e, false));
    });
    ForEachRecord(doc.m_vertexCopies, [&](void* p) {
        const CModelVertex v = TransformedVertex(params, *At<CVertexCopy>(p));
        if (!IsFinite(CPointF(v.x, v.y))) {
            finite = false;
            return;
        }
        rect.Union(rect, CRect2f::FromPoint(CPointF(v.x, v.y)));
    });
    return finite;
}

void DrawDuplicatePreview(const CModelDoc& doc, const CTransformParams& params, CModelDrawView& view, int mode)
{
    // Edges first: each draws its ends in the plain look, which the vertex
    // copies then draw over (every end of an edge copy is a vertex copy).
    ForEachRecord(doc.m_edgeCopies, [&](void* p) {
        CModelVertex a, b;
        const CModelEdge e = TransformedEdge(params, *At<CEdgeCopy>(p), a, b);
        DrawEdge(&e, view, mode);
    });
    ForEachRecord(doc.m_vertexCopies, [&](void* p) {
        const CModelVertex v = TransformedVertex(params, *At<CVertexCopy>(p));
        DrawVertex(&v, view, mode);
    });
}

void CModelDoc::DrawDuplicatePreviews(const CTransformParams& params, int mode)
{
    for (CModelDrawView* view : DrawViews(*this))
        DrawDuplicatePreview(*this, params, *view, mode);
}

// --- what is copied ---

void CModelDoc::MarkDuplicateItems()
{
    CItemPoolCursor cur;
    for (void* p = cur.First(m_vertices); p; p = cur.Next())
        At<CModelVertex>(p)->nFlags &= ~VF_COPYMARK;
    for (void* p = cur.First(m_edges); p; p = cur.Next())
        At<CModelEdge>(p)->nFlags &= ~EF_COPYMARK;
    for (void* p = cur.First(m_blocks); p; p = cur.Next())
        At<CModelBlock>(p)->nFlags &= ~BF_COPYREGION;
    for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
        auto* region = At<CModelBlock>(p);
        if (!(region->nFlags & BF_SELECTED) || region->pOwner)
            continue;
        ForEachChainItem(region, [](CModelBlock* b) {
            b->nFlags |= BF_COPYREGION;
            if (b->nFlags & BF_POINT) {
                b->pVertex->nFlags |= VF_COPYMARK;
            } else {
                ForEachContourSide(b, [](CEdgeSide* s) {
                    EdgeOf(s)->nFlags |= EF_COPYMARK;
                    s->pVertex->nFlags |= VF_COPYMARK;
                });
            }
        });
    }
    for (void* p = cur.First(m_edges); p; p = cur.Next()) {
        auto* e = At<CModelEdge>(p);
        if (e->nFlags & EF_SELECTED) {
            e->nFlags |= EF_COPYMARK;
            StartVertex(e)->nFlags |= VF_COPYMARK;
            EndVertex(e)->nFlags |= VF_COPYMARK;
        }
    }
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        auto* v = At<CModelVertex>(p);
        if (v->nFlags & VF_SELECTED)
            v->nFlags |= VF_COPYMARK;
    }
}

void CModelDoc::BuildDuplicateCopies()
{
    std::unordered_map<const CModelVertex*, CVertexCopy*> copyOf;
    auto copyVertex = [&](CModelVertex* v) {
        auto [it, added] = copyOf.emplace(v, nullptr);
        if (added) {
            auto* c = static_cast<CVertexCopy*>(m_vertexCopies.Alloc());
            c->pSource = v;
            c->vertex = *v;
            c->vertex.pSide = nullptr;
            it->second = c;
        }
        return it->second;
    };
    CItemPoolCursor cur;
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        auto* v = At<CModelVertex>(p);
        if ((v->nFlags & VF_COPYMARK) && !(v->nFlags & VF_AUX))
            copyVertex(v);
    }
    for (void* p = cur.First(m_edges); p; p = cur.Next()) {
        auto* e = At<CModelEdge>(p);
        if (!(e->nFlags & EF_COPYMARK) || (e->nFlags & EF_CUT) || (StartVertex(e)->nFlags & VF_AUX))
            continue;
        CModelEdge drawn;
        GetDrawnEdge(e, &drawn);
        auto* c = static_cast<CEdgeCopy*>(m_edgeCopies.Alloc());
        // The drawn edge's far end is the first vertex past the auxiliary
        // ones; it is on the same contour or edge, and so marked, but a copy
        // of it is made here whatever the marks say.
        c->pStart = copyVertex(StartVertex(&drawn));
        c->pEnd = copyVertex(EndVertex(&drawn));
        c->edge.nFlags = drawn.nFlags;
        c->edge.nLabel = drawn.nLabel;
        c->edge.fRadius = drawn.fRadius;
        c->edge.cx = drawn.cx;
        c->edge.cy = drawn.cy;
        c->edge.side[0].nSide = 0;
        c->edge.side[1].nSide = 1;
        c->edge.side[1].pVertex = &c->pStart->vertex;
        c->edge.side[0].pVertex = &c->pEnd->vertex;
        for (int k = 0; k < 2; ++k) {
            const CModelBlock* side = drawn.side[k].pBlock;
            const CModelBlock* region = side && side->pOwner ? side->pOwner : side;
            const bool selected = side && region != m_pOuterBlock && (side->nFlags & BF_COPYREGION);
            c->bBlockSelected[k] = selected ? 1 : 0;
            c->nBlockLabel[k] = region ? region->nLabel : -1;
        }
    }
}

// --- making the copies ---

void CModelDoc::CreateVertexCopies(const CTransformParams& params)
{
    CItemPoolCursor cur;
    for (void* p = cur.First(m_vertexCopies); p; p = cur.Next()) {
        auto* c = At<CVertexCopy>(p);
        const CPointF q = TransformCopyPoint(params, c->vertex.x, c->vertex.y);
        CModelVertex* v = AddVertex(q.x, q.y, m_dTolerance);
        c->pMade = v;
        if (c->vertex.nLabel != -1 && v->nLabel != c->vertex.nLabel) {
            v->nLabel = c->vertex.nLabel;
            SetModifiedFlag();
        }
        if (c->vertex.nFlags & VF_USERSPACING) {
            if (!(v->nFlags & VF_USERSPACING) || v->fSpacing != c->vertex.fSpacing) {
                v->nFlags |= VF_USERSPACING;
                v->fSpacing = c->vertex.fSpacing;
                m_bSpacingDirty = true;
                SetModifiedFlag();
            }
        }
        if (c->vertex.nFlags & VF_SELECTED)
            v->nFlags |= VF_COPYSELECT;
    }
}

CEdgeSide* CModelDoc::CreateEdgeCopy(const CTransformParams& params, CEdgeCopy* record, CEdgeSide* previous)
{
    (void)params;
    CModelVertex* from = previous ? previous->pVertex : record->pStart->pMade;
    if (!previous) {
        CModelVertex* a = record->pStart->pMade;
        CModelVertex* b = record->pEnd->pMade;
        // Only the pieces of this insertion may carry the mark.
        CItemPoolCursor cur;
        for (void* p = cur.First(m_edges); p; p = cur.Next())
            At<CModelEdge>(p)->nFlags &= ~EF_MATCHED;
        if (!a || !b || a == b)
            return nullptr;
        const double angle = IsArc(&record->edge) ? EdgeArcAngle(&record->edge) : 0.0;
        // A mirrored arc turns the other way: it runs from the image of B.
        const bool mirror = IsMirror(params);
        CModelVertex* s = mirror ? b : a;
        CModelVertex* t = mirror ? a : b;
        CModelEdge probe{};
        probe.side[0].nSide = 0;
        probe.side[1].nSide = 1;
        probe.side[1].pVertex = s;
        probe.side[0].pVertex = t;
        SetEdgeArc(&probe, angle);
        if (FindDuplicateEdge(&probe, m_dTolerance) == -1) {
            // The preview was erased over it: draw the existing edge again.
            for (void* p = cur.First(m_edges); p; p = cur.Next()) {
                auto* e = At<CModelEdge>(p);
                if ((e->nFlags & EF_MATCHED) && !(StartVertex(e)->nFlags & VF_AUX))
                    RedrawEdgeResolved(e, 0);
            }
        }
        AddEdge(s, t, angle, m_dTolerance);
    }
    if (!from || (from->nFlags & VF_POINT) || !from->pSide)
        return nullptr;
    CEdgeSide* s = FindSideAt(from, [](CEdgeSide* t) { return (EdgeOf(t)->nFlags & EF_MATCHED) != 0; });
    if (s)
        EdgeOf(s)->nFlags &= ~EF_MATCHED;
    return s;
}

void CModelDoc::CopyBlockLabels(const CTransformParams& params, const std::vector<CCopyPiece>& pieces)
{
    const bool mirror = IsMirror(params);
    for (const CCopyPiece& piece : pieces) {
        CModelEdge* e = EdgeOf(piece.pSide);
        // A piece that a later insertion of this copy merged away (removing
        // a mesh glues pieces at auxiliary vertices) is no longer there.
        if (CItemPool::IsFree(e) || !(e->nFlags & EF_COPYPIECE))
            continue;
        for (int k = 0; k < 2; ++k) {
            const int label = piece.pRecord->nBlockLabel[k];
            if (!piece.pRecord->bBlockSelected[k] || label == -1)
                continue;
            CModelBlock* b = RegionOf(CorrespondingSide(piece.pSide, k, mirror)->pBlock);
            if (!b || b == m_pOuterBlock || b->nLabel == label)
                continue;
            b->nLabel = static_cast<std::int16_t>(label);
            SetModifiedFlag();
            if (b->nFlags & BF_PART)
                for (CModelBlock* part = b->pNext; part && (part->nFlags & BF_PART); part = part->pNext)
                    part->nLabel = static_cast<std::int16_t>(label);
        }
    }
}

void CModelDoc::SelectDuplicates(const CTransformParams& params)
{
    (void)params;
    CItemPoolCursor cur;
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        auto* v = At<CModelVertex>(p);
        if (v->nFlags & VF_COPYSELECT) {
            v->nFlags &= ~VF_COPYSELECT;
            ToggleVertexSelection(v, 1);
        }
    }
    // Selecting redraws; the marked edges are taken first.
    std::vector<CModelEdge*> marked;
    for (void* p = cur.First(m_edges); p; p = cur.Next()) {
        auto* e = At<CModelEdge>(p);
        if (e->nFlags & (EF_COPYSELECT | EF_COPYBLOCK0 | EF_COPYBLOCK1))
            marked.push_back(e);
    }
    for (CModelEdge* e : marked)
        if ((e->nFlags & EF_COPYSELECT) && !(e->nFlags & EF_CUT) && !(StartVertex(e)->nFlags & VF_AUX))
            SetEdgeSelection(e, 1);
    for (CModelEdge* e : marked) {
        for (int k = 0; k < 2; ++k)
            if (e->nFlags & (k == 0 ? EF_COPYBLOCK0 : EF_COPYBLOCK1))
                SetBlockSelection(e->side[k].pBlock, 1);
        e->nFlags &= ~(EF_COPYSELECT | EF_COPYBLOCK0 | EF_COPYBLOCK1);
    }
}

// --- the command ---

namespace {

// Clears every temporary mark of the command (see the top of the file), and
// the new-vertex flag an insertion cut short by an exception may have left.
void ClearDuplicateMarks(CModelDoc& doc)
{
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_vertices); p; p = cur.Next())
        At<CModelVertex>(p)->nFlags &= ~(VF_COPYMARK | VF_COPYSELECT | VF_NEW);
    for (void* p = cur.First(doc.m_edges); p; p = cur.Next())
        At<CModelEdge>(p)->nFlags &=
            ~(EF_COPYMARK | EF_MATCHED | EF_COPYPIECE | EF_COPYSELECT | EF_COPYBLOCK0 | EF_COPYBLOCK1);
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next())
        At<CModelBlock>(p)->nFlags &= ~BF_COPYREGION;
}

void EmptyPool(CItemPool& pool)
{
    pool.Reset();
    pool.Compact();
}

}  // namespace

void CModelDoc::OnDuplicateSelection()
{
    CTransformParams params(0, m_nUnit, m_nClass, m_bPolar);
    if (params.Edit() != 1)
        return;
    params.UpdateSineCosine();
    DuplicateSelection(params);
}

void CModelDoc::DuplicateSelection(const CTransformParams& params)
{
    const int n = DuplicateCopyCount(params);
    // Each view's rectangle before the preview widened it.
    std::vector<std::pair<CModelDrawView*, CRect2f>> views;
    try {
        MarkDuplicateItems();
        BuildDuplicateCopies();
        // A copy beyond the float range cannot be made: nothing changes.
        CRect2f all = GetExtent();
        for (int i = 1; i <= n; ++i) {
            SetCopyTransform(params, i);
            if (!WidenViewForCopy(*this, params, all)) {
                ClearDuplicateMarks(*this);
                EmptyPool(m_vertexCopies);
                EmptyPool(m_edgeCopies);
                fw::GetUi().MessageBox(fw::LoadString(IDS_MOVE_BREAKS_INTEGRITY), fw::MbOk | fw::MbIconWarning);
                return;
            }
        }
        OnUnselectAll();
        for (CModelDrawView* view : DrawViews(*this)) {
            const CRect2f old = view->ViewMapping().Visible();
            views.emplace_back(view, old);
            CRect2f shown = old, grown = old;
            shown.Normalize();
            grown.Normalize();
            for (int i = 1; i <= n; ++i) {
                SetCopyTransform(params, i);
                WidenViewForCopy(*this, params, grown);
            }
            if (!(grown == shown))
                view->ShowWorldRect(grown);
            for (int i = 1; i <= n; ++i) {
                SetCopyTransform(params, i);
                DrawDuplicatePreview(*this, params, *view, 1);
            }
        }
        m_duplicateTransform = params;
        m_bDuplicatePreview = true;
        const int answer = fw::GetUi().MessageBox(fw::LoadString(IDS_DUPLICATE_CREATE), fw::MbYesNo | fw::MbIconQuestion);
        m_bDuplicatePreview = false;
        for (int i = 1; i <= n; ++i) {
            SetCopyTransform(params, i);
            DrawDuplicatePreviews(params, 2);
        }
        const bool yes = answer == fw::AnswerYes;
        if (yes) {
            ClearDuplicateMarks(*this);
            std::vector<CCopyPiece> pieces;
            for (int i = 1; i <= n; ++i) {
                SetCopyTransform(params, i);
                CreateVertexCopies(params);
                pieces.clear();
                CItemPoolCursor cur;
                for (void* p = cur.First(m_edgeCopies); p; p = cur.Next()) {
                    auto* record = At<CEdgeCopy>(p);
                    const bool mirror = IsMirror(params);
                    for (CEdgeSide* s = CreateEdgeCopy(params, record, nullptr); s;
                         s = CreateEdgeCopy(params, record, s)) {
                        CModelEdge* e = EdgeOf(s);
                        if (record->edge.nLabel != -1 && e->nLabel != record->edge.nLabel) {
                            e->nLabel = record->edge.nLabel;
                            SetModifiedFlag();
                        }
                        e->nFlags |= EF_COPYPIECE;
                        if (record->edge.nFlags & EF_SELECTED)
                            e->nFlags |= EF_COPYSELECT;
                        for (int k = 0; k < 2; ++k)
                            if (record->bBlockSelected[k])
                                e->nFlags |= CorrespondingSide(s, k, mirror)->nSide == 0 ? EF_COPYBLOCK0 : EF_COPYBLOCK1;
                        pieces.push_back({s, record});
                    }
                }
                CopyBlockLabels(params, pieces);
                for (void* p = cur.First(m_edges); p; p = cur.Next())
                    At<CModelEdge>(p)->nFlags &= ~EF_COPYPIECE;
            }
            m_bSpacingDirty = true;
        }
        for (const auto& [view, old] : views) {
            if (yes)
                continue;
            if (!(view->ViewMapping().Visible() == old))
                view->ShowWorldRect(old);
        }
        if (yes) {
            UpdateAllViews(nullptr);
            SelectDuplicates(params);
        }
    } catch (...) {
        m_bDuplicatePreview = false;
        ClearDuplicateMarks(*this);
        EmptyPool(m_vertexCopies);
        EmptyPool(m_edgeCopies);
        SetExtent(GetExtents());
        UpdateAllViews(nullptr);
        throw;
    }
    ClearDuplicateMarks(*this);
    EmptyPool(m_vertexCopies);
    EmptyPool(m_edgeCopies);
    SetExtent(GetExtents());
}
