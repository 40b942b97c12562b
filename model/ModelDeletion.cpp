// Deleting the selection, and what the Selection Properties sheet reads and
// applies: statistics, mesh spacings and labels of the selected items.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/EdgeDiscretisation.h"
#include "model/CommandMarks.h"
#include "model/EdgeGeometry.h"
#include "model/MeshWalks.h"
#include "model/ModelDoc.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "problem/OpenProblems.h"
#include "resources/ids/StringsData.h"
#include "resources/ids/StringsModel.h"
#include "platform/core/Document.h"

namespace {

template <class T> T* At(void* p) { return static_cast<T*>(p); }

// Scans from the start of the pool on every call. A loop that deletes or unmarks what it found can
// therefore call again without keeping a cursor across the change.
template <class T> T* FirstWhere(const CItemPool& pool, bool (*keep)(const T*))
{
    CItemPoolCursor cur;
    for (void* p = cur.First(pool); p; p = cur.Next())
        if (keep(At<T>(p)))
            return At<T>(p);
    return nullptr;
}

// The first record at or after ordinal `from` in storage order that passes
// `keep`; `from` is left at its ordinal (at the end when there is none).
template <class T, class Keep> T* FirstFrom(const CItemPool& pool, int& from, Keep keep)
{
    // Ordinals number the slots of all chunks, free ones included, so the end is the pool's
    // capacity and not its count of live records: 3 chunks of 100 give 300.
    const int end = pool.GetChunkCount() * pool.GetElementsPerChunk();
    for (; from < end; ++from) {
        void* p = pool.GetAt(from);
        // `keep` reads the flags of a record, so a free slot has to be ruled out before it is
        // called.
        if (p && !CItemPool::IsFree(p) && keep(At<T>(p)))
            return At<T>(p);
    }
    return nullptr;
}

bool IsMarkedEdge(const CModelEdge* e) { return (e->nFlags & EF_DELETEMARK) != 0; }
bool IsMarkedVertex(const CModelVertex* v) { return (v->nFlags & VF_DELETEMARK) != 0; }

// An edge as the user drew it: not cut, and its first piece.
bool IsDrawnEdge(const CModelEdge* e) { return !(e->nFlags & EF_CUT) && !(StartVertex(e)->nFlags & VF_AUX); }

// The drawn edge has a vertex marked for deletion at one of its ends.
bool HasMarkedEnd(const CModelEdge* e)
{
    if (!IsDrawnEdge(e))
        return false;
    // The test above rules out an auxiliary start only. The piece may still end at an auxiliary
    // vertex, so both ends are read from the resolved copy.
    CModelEdge drawn;
    GetDrawnEdge(e, &drawn);
    return IsMarkedVertex(StartVertex(&drawn)) || IsMarkedVertex(EndVertex(&drawn));
}

void MarkVertex(CModelVertex* v)
{
    // Without this test the auxiliary vertices of the mesh would become candidates for the pass
    // that deletes marked isolated vertices.
    if (!(v->nFlags & VF_AUX))
        v->nFlags |= VF_DELETEMARK;
}

// The next side after s in its vertex's ring that is not of a cut edge.
const CEdgeSide* NextUncut(const CEdgeSide* s)
{
    // A null answer becomes s itself, so callers compare sides without a null test; JoinedEdge
    // sees a lone side as s1 == s2.
    const CEdgeSide* n = NextUncutSideAt(s);
    return n ? n : s;
}

// The edge that joins v's two edges (steps 2 to 4 of CanMergeAtVertex).
// False when v has not exactly two edges, when they differ in label or kind,
// when two arcs turn opposite ways through v, or when the joined edge would
// start and end at one vertex.  *s1 receives v's first uncut side.
bool JoinedEdge(const CModelVertex* v, CModelEdge* joined, const CEdgeSide** s1Out)
{
    // Needs a vertex that has sides: both callers deal with VF_POINT before they come here.
    const CEdgeSide* first = v->pSide;
    const CEdgeSide* s1 = (EdgeOf(first)->nFlags & EF_CUT) ? NextUncut(first) : first;
    if (EdgeOf(s1)->nFlags & EF_CUT)
        return false;
    const CEdgeSide* s2 = NextUncut(s1);
    const CEdgeSide* s3 = NextUncut(s2);
    // Two steps round the ring must lead back to s1. One uncut side gives s1 == s2 and three give
    // s3 != s1, so just two pass.
    if (s1 == s2 || s3 != s1)
        return false;
    const CModelEdge* e1 = EdgeOf(s1);
    const CModelEdge* e2 = EdgeOf(s2);
    if (e1->nLabel != e2->nLabel || IsArc(e1) != IsArc(e2))
        return false;
    // Equal side numbers mean that both arcs start at v or both end there. A path through v then
    // follows one arc forwards and the other backwards, and the turn reverses.
    if (IsArc(e1) && s1->nSide == s2->nSide)
        return false;
    CModelEdge d2;
    GetDrawnEdge(e1, joined);
    GetDrawnEdge(e2, &d2);
    // Summed while `joined` still has the two ends of the first edge, one of which is replaced
    // below. Arcs of 90 and 60 degrees make one of 150.
    const double angle = EdgeArcAngle(joined) + EdgeArcAngle(&d2);
    // A side leaves the start vertex when it is side 0.
    CModelVertex* far = s2->nSide == 0 ? EndVertex(&d2) : StartVertex(&d2);
    // side[1].pVertex holds the start of an edge and side[0].pVertex its end, as MergeAtVertex
    // also writes them. If s1 leaves the start, v is the start, and that is the end to be replaced
    // by `far`.
    if (s1->nSide == 0)
        joined->side[1].pVertex = far;
    else
        joined->side[0].pVertex = far;
    // Two half circles between A and v come to this: the far end of the second is A, which is
    // already the other end of the first.
    if (StartVertex(joined) == EndVertex(joined))
        return false;
    SetEdgeArc(joined, angle);
    if (s1Out)
        *s1Out = s1;
    return true;
}

}  // namespace

// Does nothing when there is no open-problems object. A deletion passes the model's path with hint
// 0 and no object; a change of labels passes an empty path, the kind of item as hint and the
// label's name as object.
void CModelDoc::RefreshProblems(const std::string& path, long hint, const void* object)
{
    if (IOpenProblems* problems = OpenProblems())
        problems->UpdateProblemsOfModel(this, path, hint, object);
}

// Answers whether v can go without changing the drawn shape: it is isolated, or its two edges join
// into one that passes through v within `tol`. For a vertex whose first side is of a cut edge the
// 1 is provisional, since MergeAtVertex removes that mesh and then makes the full test.
int CanMergeAtVertex(const CModelVertex* v, double tol)
{
    if (v->nFlags & VF_POINT)
        return 1;
    if (EdgeOf(v->pSide)->nFlags & EF_CUT)
        return 1;
    CModelEdge joined;
    if (!JoinedEdge(v, &joined, nullptr))
        return 0;
    return VertexLiesOnEdge(&joined, v, tol) ? 1 : 0;
}

// Returns 1 when v is gone and 0 when it stays; a mesh removed in the first step is not put back
// in the second case. The order is fixed: test, copy what the new edge needs, delete the old
// edges, delete v, and only then link one edge between the outer ends.
int CModelDoc::MergeAtVertex(CModelVertex* v)
{
    if (!(v->nFlags & VF_POINT) && (EdgeOf(v->pSide)->nFlags & EF_CUT))
        RemoveMesh(v->pSide->pBlock);
    // Asked after the mesh has gone, because a vertex that only cut edges held can have become
    // isolated through it.
    if (v->nFlags & VF_POINT) {
        DeleteIsolatedVertex(v);
        return 1;
    }
    // An earlier merge may have changed what meets here (the three arcs of a
    // circle: after one merge the next would join an edge to itself).
    const CEdgeSide* s1 = nullptr;
    CModelEdge joined;
    if (!JoinedEdge(v, &joined, &s1) || !VertexLiesOnEdge(&joined, v, m_dTolerance))
        return 0;
    // Everything needed from e1 and its blocks is copied now, as the deletions below take the edge
    // away. `joined` keeps the direction of e1, so the labels of sides 0 and 1 fit the same sides
    // of the new edge.
    const CModelEdge* e1 = EdgeOf(s1);
    const std::int16_t label = e1->nLabel;
    const std::int16_t left = e1->side[0].pBlock->nLabel;
    const std::int16_t right = e1->side[1].pBlock->nLabel;
    CModelVertex* a = StartVertex(&joined);
    CModelVertex* b = EndVertex(&joined);
    // The bound is copied before the first deletion because m_nEdges falls as edges go. A sound
    // model needs no more passes than it had edges, so a ring that never empties ends in an
    // exception and not in an endless loop.
    for (int n = 0, bound = m_nEdges; !(v->nFlags & VF_POINT); ++n) {
        if (n > bound)
            ThrowDamagedModel();
        DeleteEdge(EdgeOf(v->pSide));
    }
    DeleteIsolatedVertex(v);

    CModelEdge* e = NewEdge();
    e->nFlags = 0;
    e->nLabel = label;
    e->fRadius = joined.fRadius;
    e->cx = joined.cx;
    e->cy = joined.cy;
    // The sides go to LinkEdge with no neighbour and no block. It sets pBlock, which the two label
    // lines after it read, so they cannot come earlier.
    for (int k = 0; k < 2; ++k) {
        e->side[k].nSide = k;
        e->side[k].pNext = nullptr;
        e->side[k].pBlock = nullptr;
    }
    e->side[0].pVertex = b;
    e->side[1].pVertex = a;
    LinkEdge(e, false);
    e->side[0].pBlock->nLabel = left;
    e->side[1].pBlock->nLabel = right;
    SetModifiedFlag();
    return 1;
}

// Selected regions or edges decide the course: they are deleted without a question, and a
// selection of vertices beside them is not looked at. With vertices alone, all are merged away if
// each of them can be; if one cannot, the edges that end at them go too, after a question. An
// empty selection returns without telling the problems.
void CModelDoc::OnDeleteSelection()
{
    // What goes, and (vertices) what may go.
    const CCommandMarks<CModelVertex> vertexMarks(m_vertices, VF_DELETEMARK);
    // Both mark holders live until the command returns, so the marks are cleared on every way out,
    // including the answer No and an exception.
    const CCommandMarks<CModelEdge> edgeMarks(m_edges, EF_DELETEMARK);
    CItemPoolCursor cur;
    if (m_nSelBlocks != 0 || m_nSelEdges != 0) {
        // A region goes with its whole boundary and the boundaries of its
        // holes.  Cut edges and auxiliary vertices are the mesh's: they go
        // with it when the first real edge is deleted.
        for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
            auto* region = At<CModelBlock>(p);
            if (!(region->nFlags & BF_SELECTED))
                continue;
            // The chain leads from a region through its parts and holes. For the outer block the
            // walk starts at the second member, so no contour is asked of the outer block itself.
            CModelBlock* b = region == m_pOuterBlock ? region->pNext : region;
            for (int n = 0; b; b = b->pNext, ++n) {
                if (n > m_nBlocks)
                    ThrowDamagedModel();
                // A point block stands for a single vertex and has no contour to walk.
                if (b->nFlags & BF_POINT) {
                    MarkVertex(b->pVertex);
                    continue;
                }
                ForEachContourSide(b, [](CEdgeSide* s) {
                    if (!(EdgeOf(s)->nFlags & EF_CUT)) {
                        EdgeOf(s)->nFlags |= EF_DELETEMARK;
                        MarkVertex(s->pVertex);
                    }
                });
            }
        }
        for (void* p = cur.First(m_edges); p; p = cur.Next()) {
            auto* e = At<CModelEdge>(p);
            if ((e->nFlags & EF_SELECTED) && !(e->nFlags & EF_CUT)) {
                e->nFlags |= EF_DELETEMARK;
                MarkVertex(StartVertex(e));
                MarkVertex(EndVertex(e));
            }
        }
        // A vertex at an edge that stays must stay too. This has to follow both marking loops,
        // since only then is it known which edges stay. Deleting one side of a square marks its
        // two corners, and the neighbouring sides take both marks off here.
        for (void* p = cur.First(m_edges); p; p = cur.Next()) {
            auto* e = At<CModelEdge>(p);
            if (!(e->nFlags & (EF_DELETEMARK | EF_CUT))) {
                StartVertex(e)->nFlags &= ~VF_DELETEMARK;
                EndVertex(e)->nFlags &= ~VF_DELETEMARK;
            }
        }
        // The selection is dropped while its records still exist; from here on the marks alone say
        // what goes.
        OnUnselectAll();
        // The first marked edge in storage order goes, again and again.  No
        // deletion marks an edge, so the search goes on from where the last
        // one was found instead of starting over; the extents are brought
        // up to date once at the end.  Both keep the work linear.
        CExtentsHold hold(*this);
        int from = 0;
        for (int n = 0, bound = m_nEdges; CModelEdge* e = FirstFrom<CModelEdge>(m_edges, from, IsMarkedEdge); ++n) {
            if (n > bound)
                ThrowDamagedModel();
            DeleteEdge(e);
        }
        // Corners turn into isolated vertices (VF_POINT) only as their last edge goes, so this
        // search has to come after the edge loop and start again from the first slot.
        from = 0;
        for (int n = 0, bound = m_nVertices; CModelVertex* v = FirstFrom<CModelVertex>(m_vertices, from, [](const CModelVertex* v) {
                            return IsMarkedVertex(v) && (v->nFlags & VF_POINT) != 0;
                        });
             ++n) {
            if (n > bound)
                ThrowDamagedModel();
            DeleteIsolatedVertex(v);
        }
        // Marks left on vertices that kept an edge go with vertexMarks.
    } else if (m_nSelVertices != 0) {
        // Each vertex gets a delete mark exactly when it is selected. The loop runs to the end
        // even after one vertex has failed the merge test, because the branch with the question
        // needs the complete marks.
        bool allMerge = true;
        for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
            auto* v = At<CModelVertex>(p);
            v->nFlags = static_cast<std::uint16_t>((v->nFlags & ~VF_DELETEMARK) | ((v->nFlags & VF_SELECTED) ? VF_DELETEMARK : 0));
            if (allMerge && (v->nFlags & VF_SELECTED) && !CanMergeAtVertex(v, m_dTolerance))
                allMerge = false;
        }
        if (allMerge) {
            OnUnselectAll();
            // Each merge is checked again; a vertex that can no longer go stays.
            for (int n = 0, bound = m_nVertices; CModelVertex* v = FirstWhere<CModelVertex>(m_vertices, IsMarkedVertex); ++n) {
                if (n > bound)
                    ThrowDamagedModel();
                // Cleared before the call because v may be freed by it. A vertex that stays would
                // otherwise be found again on each pass until the bound throws.
                v->nFlags &= ~VF_DELETEMARK;
                MergeAtVertex(v);
            }
        } else {
            // The edges that would go are shown in mode 1 during the question and put back in mode
            // 0 on No. Nothing is deleted in between, so the pointers stay good; the answer No
            // leaves model and selection as they were.
            std::vector<CModelEdge*> doomed;
            for (void* p = cur.First(m_edges); p; p = cur.Next())
                if (HasMarkedEnd(At<CModelEdge>(p)))
                    doomed.push_back(At<CModelEdge>(p));
            for (CModelEdge* e : doomed)
                RedrawEdgeResolved(e, 1);
            if (fw::ShowMessageId(IDS_DELETE_HIGHLIGHTED, fw::MbYesNo | fw::MbIconQuestion) != fw::AnswerYes) {
                for (CModelEdge* e : doomed)
                    RedrawEdgeResolved(e, 0);
                return;
            }
            OnUnselectAll();
            // Searches afresh after each deletion and does not walk `doomed`, so no pointer is
            // used whose record an earlier pass may have freed.
            for (int n = 0, bound = m_nEdges; CModelEdge* e = FirstWhere<CModelEdge>(m_edges, HasMarkedEnd); ++n) {
                if (n > bound)
                    ThrowDamagedModel();
                CModelEdge drawn;
                GetDrawnEdge(e, &drawn);
                // Read before DeleteEdge, after which the edge can no longer tell its ends.
                CModelVertex* ends[2] = {StartVertex(&drawn), EndVertex(&drawn)};
                DeleteEdge(e);
                for (int k = 0; k < 2; ++k) {
                    CModelVertex* v = ends[k];
                    // A closed edge has one vertex at both ends, and the first pass may have freed
                    // it.
                    if (k == 1 && v == ends[0])
                        break;
                    // An end left without edges goes too, selected or not, unless it carries a
                    // label or a spacing set by the user. Of a single line A-B with A selected, B
                    // goes as well when its label is -1 and stays when it is 0. A selected end
                    // that is kept here for its label is deleted by the loop below.
                    if ((v->nFlags & VF_POINT) && v->nLabel < 0 && !(v->nFlags & VF_USERSPACING))
                        DeleteIsolatedVertex(v);
                }
            }
            for (int n = 0, bound = m_nVertices; CModelVertex* v = FirstWhere<CModelVertex>(m_vertices, IsMarkedVertex); ++n) {
                if (n > bound)
                    ThrowDamagedModel();
                v->nFlags &= ~VF_DELETEMARK;
                // Only cut edges can still end here: a mesh ties the vertex,
                // and goes with it, as it does when a vertex merges away.
                for (int k = 0; !(v->nFlags & VF_POINT) && (EdgeOf(v->pSide)->nFlags & EF_CUT); ++k) {
                    if (k > m_nBlocks)
                        ThrowDamagedModel();
                    RemoveMesh(v->pSide->pBlock);
                }
                DeleteIsolatedVertex(v);
            }
        }
    } else {
        return;
    }
    RefreshProblems(GetPathName(), 0, nullptr);
}

// --- marks, spacing, labels ---

void CModelDoc::MarkSelection()
{
    // Leaves VF_MARK on the vertices the selection covers: selected ones, the ends of selected
    // edges, and the contours of selected regions with their parts and holes. The first loop wipes
    // old marks and so must run before the others. As a flag, the mark makes a vertex shared by
    // two selected edges count once for the callers.
    CItemPoolCursor cur;
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        auto* v = At<CModelVertex>(p);
        v->nFlags &= ~VF_MARK;
        if (m_nSelVertices != 0 && (v->nFlags & VF_SELECTED))
            v->nFlags |= VF_MARK;
    }
    auto mark = [](CModelVertex* v) {
        if (!(v->nFlags & VF_AUX))
            v->nFlags |= VF_MARK;
    };
    if (m_nSelEdges != 0)
        for (void* p = cur.First(m_edges); p; p = cur.Next()) {
            auto* e = At<CModelEdge>(p);
            if (e->nFlags & EF_SELECTED) {
                mark(StartVertex(e));
                mark(EndVertex(e));
            }
        }
    if (m_nSelBlocks != 0)
        for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
            auto* region = At<CModelBlock>(p);
            if (!(region->nFlags & BF_SELECTED))
                continue;
            for (CModelBlock* b = region; b; b = b->pNext) {
                if (b->nFlags & BF_POINT) {
                    mark(b->pVertex);
                    continue;
                }
                ForEachContourSide(b, [&](CEdgeSide* s) { mark(s->pVertex); });
            }
        }
}

// A spacing of 0 takes the user's own spacing off the covered vertices; another value sets it.
// Vertices that already are as asked are passed over, so that the meshes around them survive.
void CModelDoc::SetSelectionSpacing(double spacing)
{
    MarkSelection();
    CItemPoolCursor cur;
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        auto* v = At<CModelVertex>(p);
        if (!(v->nFlags & VF_MARK))
            continue;
        // Taken off at once, so that no `continue` below leaves a mark behind.
        v->nFlags &= ~VF_MARK;
        const bool user = (v->nFlags & VF_USERSPACING) != 0;
        if (spacing == 0.0 && !user)
            continue;
        // The comparison is relative, as fSpacing is a float and seldom equals the double exactly:
        // for a spacing of 2, a value less than 0.0002 away counts as the same. A vertex that had
        // it from the user is then left wholly alone.
        if (spacing != 0.0 && std::fabs(v->fSpacing - spacing) < 0.0001 * spacing) {
            // The automatic spacing already gave this value: the meshes stay.
            if (!user) {
                v->fSpacing = static_cast<float>(spacing);
                v->nFlags |= VF_USERSPACING;
                RedrawVertex(v, 0);
                SetModifiedFlag();
            }
            continue;
        }
        // A real change: the meshes round the vertex go.
        for (int n = 0; !(v->nFlags & VF_POINT); ++n) {
            if (n > m_nBlocks + 1)
                ThrowDamagedModel();
            // Removing a mesh changes the sides at v, so the search starts anew after each
            // removal. It ends when no block beside v is meshed or v has become isolated.
            CEdgeSide* meshed = FindSideAt(v, [](CEdgeSide* s) { return (s->pBlock->nFlags & BF_MESHED) != 0; });
            if (!meshed)
                break;
            RemoveMesh(meshed->pBlock);
        }
        // The edges at the vertex are drawn through its spacing: erased
        // before the change and drawn again after it.
        auto redrawEdges = [this, v](int mode) {
            ForEachSideAt(v, [&](CEdgeSide* s) {
                if (!(EdgeOf(s)->nFlags & EF_CUT))
                    RedrawEdgeResolved(EdgeOf(s), mode);
            });
        };
        // When the spacing is taken off, only the flag changes here and fSpacing keeps its number,
        // so the edges are neither erased nor redrawn.
        if (spacing != 0.0)
            redrawEdges(2);
        if (user)
            RedrawVertex(v, 2);
        if (spacing != 0.0) {
            v->fSpacing = static_cast<float>(spacing);
            v->nFlags |= VF_USERSPACING;
        } else {
            v->nFlags &= ~VF_USERSPACING;
        }
        m_bSpacingDirty = true;
        if (spacing != 0.0)
            redrawEdges(0);
        RedrawVertex(v, 0);
        SetModifiedFlag();
    }
}

// Returns the label's ordinal in the pool, -1 for a null or empty name, and -2 for a name that is
// too long. SetSelectionLabels stores -1 as "no label" and skips the kind on -2, so the two must
// stay distinct.
int CModelDoc::FindOrAddLabel(const char* name)
{
    if (!name || !*name)
        return -1;
    const std::size_t length = std::strlen(name);
    // The length is in bytes, not characters, and >= keeps one byte for the closing zero: a field
    // of 32 bytes would take names of up to 31.
    if (length >= sizeof(CModelLabel::szName)) {
        // Cutting the name could split a character or clash with another label.
        fw::ShowMessageId(IDS_LABEL_NAME_TOO_LONG, {std::string(name)}, fw::MbOk | fw::MbIconWarning);
        return -2;
    }
    CItemPoolCursor cur;
    // Compared byte for byte, so "Air" and "air" are two labels. A name already there is reused
    // and not entered twice.
    for (void* p = cur.First(m_labels); p; p = cur.Next())
        if (std::strcmp(At<CModelLabel>(p)->szName, name) == 0)
            return m_labels.IndexOf(p);
    auto* label = static_cast<CModelLabel*>(m_labels.Alloc());
    std::memcpy(label->szName, name, length + 1);
    ++m_nLabels;
    return m_labels.IndexOf(label);
}

// A null name leaves its kind of item alone, while an empty one takes the labels off. For each
// kind the items are changed first; then the problems are refreshed once for each label that lost
// an item and once for the new one.
void CModelDoc::SetSelectionLabels(const char* vertexName, const char* edgeName, const char* blockName)
{
    const char* names[3] = {blockName, edgeName, vertexName};  // by kind
    for (int kind : {2, 1, 0}) {
        const char* name = names[kind];
        const int selected = kind == 0 ? m_nSelBlocks : kind == 1 ? m_nSelEdges : m_nSelVertices;
        if (!name || selected == 0)
            continue;
        const int label = FindOrAddLabel(name);
        if (label < -1)
            continue;  // refused
        std::vector<int> oldLabels;
        auto relabel = [&](std::int16_t& item) {
            // An item that already has the label does not set the modified flag, and nothing is
            // noted as lost.
            if (item == label)
                return;
            if (item >= 0)
                oldLabels.push_back(item);
            item = static_cast<std::int16_t>(label);
            SetModifiedFlag();
        };
        CItemPoolCursor cur;
        if (kind == 2) {
            for (void* p = cur.First(m_vertices); p; p = cur.Next())
                if (At<CModelVertex>(p)->nFlags & VF_SELECTED)
                    relabel(At<CModelVertex>(p)->nLabel);
        } else if (kind == 1) {
            for (void* p = cur.First(m_edges); p; p = cur.Next())
                if (At<CModelEdge>(p)->nFlags & EF_SELECTED)
                    relabel(At<CModelEdge>(p)->nLabel);
        } else {
            // A region's parts follow it; its holes keep what they had.
            for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
                auto* b = At<CModelBlock>(p);
                if (!(b->nFlags & BF_SELECTED))
                    continue;
                relabel(b->nLabel);
                // Parts stand directly behind their region in the chain, so the first block
                // without BF_PART ends the walk.
                for (CModelBlock* part = b->pNext; part && (part->nFlags & BF_PART); part = part->pNext)
                    part->nLabel = static_cast<std::int16_t>(label);
            }
        }
        auto refresh = [&](int ordinal) {
            // When labels are taken off, the new label is -1 and this returns at once; only the
            // old labels are refreshed.
            const auto* record = ordinal >= 0 ? static_cast<const CModelLabel*>(m_labels.GetAt(ordinal)) : nullptr;
            if (!record)
                return;
            const std::string labelName = record->szName;
            RefreshProblems(std::string(), kind, labelName.c_str());
        };
        std::vector<int> done;
        // Keeps each lost label once: five edges that all had label 3 lead to a single refresh for
        // it.
        for (int old : oldLabels) {
            bool seen = false;
            for (int d : done)
                seen = seen || d == old;
            if (!seen) {
                done.push_back(old);
                refresh(old);
            }
        }
        refresh(label);
        SelectLabelInProblemTrees(label, kind);
    }
}

// --- statistics ---

void CModelDoc::GetSelectionStats(CSelectionStats& stats)
{
    // Element 0 of each array covers the whole model and element 1 the selection. The inner loops
    // run to 2 for a selected item, so it counts in both. MarkSelection comes first because the
    // spacing figures at the end read its marks.
    stats = CSelectionStats();
    MarkSelection();
    auto mergeLabel = [](std::int32_t& into, int label) {
        // -3 means nothing met so far and -2 that the labels differ. Labels 4, 4, 7 give 4, 4, -2,
        // and -2 then stays, as no label equals it. An unlabelled item takes part with its -1.
        if (into == -3)
            into = label;
        else if (into != label)
            into = -2;
    };
    auto selectedBlock = [](const CModelBlock* b) {
        if (!b)
            return false;
        // A block with an owner, such as a hole, counts as selected when its owner is.
        const CModelBlock* r = b->pOwner ? b->pOwner : b;
        return (r->nFlags & BF_SELECTED) != 0;
    };
    CItemPoolCursor cur;
    for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
        const auto* b = At<CModelBlock>(p);
        // The outside is not a region of the model, so neither the outer block nor what it owns is
        // counted.
        if (b == m_pOuterBlock || b->pOwner == m_pOuterBlock)
            continue;
        // Blocks with an owner add their area and inner nodes but are not counted as regions: a
        // region with two holes counts once.
        const bool region = !b->pOwner;
        const double area = (b->nFlags & BF_POINT) || !b->pStart ? 0.0 : ContourArea(b);
        const bool sel = selectedBlock(b);
        for (int k = 0; k < (sel ? 2 : 1); ++k) {
            CSelectionStats::Blocks& r = stats.blocks[k];
            if (region) {
                ++r.regions;
                r.labelled += b->nLabel >= 0 ? 1 : 0;
                r.meshed += (b->nFlags & BF_MESHED) ? 1 : 0;
            }
            r.meshNodes += b->nInnerNodes;
            r.area += area;
        }
        if (region && sel)
            mergeLabel(stats.blockLabel, b->nLabel);
    }
    for (void* p = cur.First(m_edges); p; p = cur.Next()) {
        const auto* e = At<CModelEdge>(p);
        // An edge split at auxiliary vertices is counted through its last piece alone: of A-x, x-y
        // and y-B only y-B passes.
        if ((e->nFlags & EF_CUT) || (EndVertex(e)->nFlags & VF_AUX))
            continue;
        const bool sel = (e->nFlags & EF_SELECTED) != 0;
        for (int k = 0; k < (sel ? 2 : 1); ++k) {
            ++stats.edges[k].edges;
            stats.edges[k].labelled += e->nLabel >= 0 ? 1 : 0;
        }
        if (sel)
            mergeLabel(stats.edgeLabel, e->nLabel);
    }
    // A pass of its own, because here cut edges and all pieces count. An edge between two selected
    // regions adds its nodes once, through the || below.
    for (void* p = cur.First(m_edges); p; p = cur.Next()) {
        const auto* e = At<CModelEdge>(p);
        if (!(e->nFlags & EF_MESHNODES))
            continue;
        const int n = CountEdgeNodes(e, nullptr);
        if (n <= 0)
            continue;
        stats.blocks[0].meshNodes += n;
        if (selectedBlock(e->side[0].pBlock) || selectedBlock(e->side[1].pBlock))
            stats.blocks[1].meshNodes += n;
    }
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        const auto* v = At<CModelVertex>(p);
        if (!(v->nFlags & VF_AUX)) {
            const bool sel = (v->nFlags & VF_SELECTED) != 0;
            for (int k = 0; k < (sel ? 2 : 1); ++k) {
                CSelectionStats::Vertices& r = stats.vertices[k];
                ++r.vertices;
                r.labelled += v->nLabel >= 0 ? 1 : 0;
                r.withSpacing += (v->nFlags & VF_USERSPACING) ? 1 : 0;
                r.isolated += (v->nFlags & VF_POINT) ? 1 : 0;
            }
            if (sel)
                mergeLabel(stats.vertexLabel, v->nLabel);
        }
        // Stands outside the test above, since an auxiliary vertex can be a mesh node too.
        if (v->nFlags & VF_MESHNODE) {
            ++stats.blocks[0].meshNodes;
            bool beside = false;
            ForEachSideAt(v, [&](const CEdgeSide* s) { beside = beside || selectedBlock(s->pBlock); });
            stats.blocks[1].meshNodes += beside ? 1 : 0;
        }
        if (v->nFlags & VF_MARK) {
            const int mode = (v->nFlags & VF_USERSPACING) ? 1 : 0;
            // Covers all vertices MarkSelection marked, not just selected ones. The mode is 1 for
            // a user's spacing, 0 for an automatic one and -2 for a mixture. Spacings 0.5, 0.5,
            // 0.2 end as -1, which stays because it differs from whatever positive value follows.
            if (stats.spacingMode == -3) {
                stats.spacingMode = mode;
                stats.spacing = v->fSpacing;
            } else {
                if (stats.spacingMode != mode)
                    stats.spacingMode = -2;
                if (stats.spacing != v->fSpacing)
                    stats.spacing = -1.0;
            }
        }
    }
}
