// The selection of the model document and the mesh commands that act on it.
//
// The selection is a flag on vertices, edges and regions, counted in
// m_nSelVertices, m_nSelEdges and m_nSelBlocks.  Auxiliary vertices, cut
// edges and the outer block are never selected; holes, parts and point
// blocks are selected through their owner; an edge cut into pieces at
// auxiliary vertices counts once (its piece whose start vertex is not
// auxiliary stands for it) and every piece carries its state.
#include <cstring>
#include <vector>

#include "model/EdgeGeometry.h"
#include "model/MeshBuilder.h"
#include "model/MeshWalks.h"
#include "model/ModelDoc.h"
#include "platform/core/Command.h"
#include "resources/CommandIds.h"
#include "resources/ids/CommandsModel.h"

namespace {

// Takes a snapshot of the pool, so a loop may change records without a cursor being open. The
// pointers refer to the pool's own records and hold only until one of them is freed.
template <class T> std::vector<T*> Records(const CItemPool& pool)
{
    std::vector<T*> out;
    CItemPoolCursor cur;
    for (void* p = cur.First(pool); p; p = cur.Next())
        out.push_back(static_cast<T*>(p));
    return out;
}

// A new state from the current one and a mode (-1 toggle, 0 off, 1 on).
bool Wanted(bool current, int mode) { return mode < 0 ? !current : mode > 0; }

// An edge that the selection commands treat as the user's: not cut, and not
// a later piece of a split edge.
bool IsSelectableEdge(const CModelEdge* e)
{
    // An edge split at two auxiliary vertices has three pieces; only the one that leaves the drawn
    // start vertex passes, so a loop over all edges meets the drawn edge once.
    return !(e->nFlags & EF_CUT) && !(StartVertex(e)->nFlags & VF_AUX);
}

// State bits of a region for the mesh commands' enabling.
enum : int {
    // Set for each region, so a command that needs no particular state still has a positive mask
    // to match.
    kAny = 1,
    kMeshed = 2,
    kNotMeshed = 4,
    kLabelled = 8,
    kUnlabelled = 16,
    kSelected = 32,
};

// The bits that a single region must have together for the command to be enabled. An id not listed
// gives -1, which OnUpdateMeshCommands treats as disabled.
int RequiredBits(int id)
{
    switch (id) {
    case ID_MODEL_BUILD_MESH:
    case ID_MODEL_BUILD_MESH_ALL:
        return kAny;
    case ID_MODEL_BUILD_MESH_LABELLED:
        return kLabelled;
    case ID_MODEL_BUILD_MESH_NONMESHED:
        return kNotMeshed;
    case ID_MODEL_BUILD_MESH_LABELLED_NONMESHED:
        return kLabelled | kNotMeshed;
    case ID_MODEL_BUILD_MESH_SELECTION:
        return kSelected;
    case ID_MODEL_REMOVE_MESH:
    case ID_MODEL_REMOVE_MESH_ALL:
        return kMeshed;
    case ID_MODEL_REMOVE_MESH_NONLABELLED:
        return kUnlabelled | kMeshed;
    case ID_MODEL_REMOVE_MESH_SELECTION:
        return kSelected | kMeshed;
    default:
        return -1;
    }
}

// One bit of each opposite pair is set. A meshed, selected region with label 3 gives 1+2+8+32 =
// 43, which contains the 34 needed to remove the mesh from the selection.
int StateBits(const CModelBlock* b)
{
    int bits = kAny;
    bits |= (b->nFlags & BF_MESHED) ? kMeshed : kNotMeshed;
    bits |= b->nLabel >= 0 ? kLabelled : kUnlabelled;
    if (b->nFlags & BF_SELECTED)
        bits |= kSelected;
    return bits;
}

}  // namespace

// --- single items ---

int CModelDoc::ToggleVertexSelection(CModelVertex* v, int mode)
{
    // Auxiliary vertices are refused here, so callers may pass any vertex, or null. The result is
    // 1 if the state changed, else 0.
    if (!v || (v->nFlags & VF_AUX))
        return 0;
    const bool was = (v->nFlags & VF_SELECTED) != 0;
    const bool now = Wanted(was, mode);
    // Leaving when nothing changes keeps the counter in step with the flags: selecting a selected
    // vertex again must not count it twice.
    if (now == was)
        return 0;
    if (now) {
        v->nFlags |= VF_SELECTED;
        ++m_nSelVertices;
    } else {
        v->nFlags &= ~VF_SELECTED;
        --m_nSelVertices;
    }
    RedrawVertex(v, 0);
    return 1;
}

// Accepts any piece of a split edge, not just the one that stands for it. All pieces carry the
// same state, so changing one and then syncing the others counts the drawn edge once.
int CModelDoc::SetEdgeSelection(CModelEdge* e, int mode)
{
    if (!e || (e->nFlags & EF_CUT))
        return 0;
    const bool was = (e->nFlags & EF_SELECTED) != 0;
    const bool now = Wanted(was, mode);
    if (now == was)
        return 0;
    if (now) {
        e->nFlags |= EF_SELECTED;
        ++m_nSelEdges;
    } else {
        e->nFlags &= ~EF_SELECTED;
        --m_nSelEdges;
    }
    // The other pieces take the new state before the redraw, so that no piece is drawn with the
    // old one.
    SyncSplitPiecesSelection(e);
    RedrawEdgeResolved(e, 0);
    return 1;
}

int CModelDoc::SetBlockSelection(CModelBlock* b, int mode)
{
    // One step up is enough, because a block that owns others has no owner itself.
    if (b && b->pOwner)
        b = b->pOwner;
    if (!b || b == m_pOuterBlock)
        return 0;
    const bool was = (b->nFlags & BF_SELECTED) != 0;
    const bool now = Wanted(was, mode);
    if (now == was)
        return 0;
    if (now) {
        b->nFlags |= BF_SELECTED;
        ++m_nSelBlocks;
    } else {
        b->nFlags &= ~BF_SELECTED;
        --m_nSelBlocks;
    }
    RedrawBlock(b, true, 0);
    return 1;
}

// Copies the selected bit of e to the other pieces of its drawn edge, walking away from e in both
// directions. If A-x-y-B was split at x and y and e is x-y, the first pass marks y-B and stops at
// B, the second marks x-A and stops at A.
void CModelDoc::SyncSplitPiecesSelection(CModelEdge* e)
{
    const std::uint16_t state = e->nFlags & EF_SELECTED;
    for (int end = 0; end < 2; ++end) {
        // Side `end` arrives at the end vertex for 0 and at the start vertex for 1.
        CEdgeSide* s = &e->side[end];
        for (int steps = 0; s->pVertex->nFlags & VF_AUX; ++steps) {
            // A chain cannot have more pieces than the model has edges, so a longer walk means
            // damaged links; throwing prevents an endless loop.
            if (steps > m_nEdges)
                ThrowDamagedModel();
            // The sides leaving the auxiliary vertex: the first one after the
            // way back that is not a cut edge continues the drawn edge.
            CEdgeSide* back = Twin(s);
            CEdgeSide* next = NextUncutSideAt(back);
            if (!next)
                break;
            CModelEdge* piece = EdgeOf(next);
            if (piece == e)
                break;  // a closed chain of pieces: every piece is done
            // Only the selected bit is replaced; each piece keeps its other flags.
            piece->nFlags = static_cast<std::uint16_t>((piece->nFlags & ~EF_SELECTED) | state);
            s = next;
        }
    }
}

// --- picking ---

void CModelDoc::SelectAtPoint(float x, float y, double tol, int mode)
{
    // Vertices are tried first and with twice the tolerance, since an edge that ends there would
    // otherwise take the click. With a tolerance of 3, a vertex is looked for within 6 and an edge
    // within 3.
    if (CModelVertex* v = VertexAtPoint(x, y, 2 * tol)) {
        // The label is looked up in the problem trees only if the item is about to become
        // selected, so the flag has to be read before the toggle. The second argument is the kind
        // as in SelectByLabel: 2 vertex, 1 edge, 0 region.
        if (mode != 0 && !(v->nFlags & VF_SELECTED))
            SelectLabelInProblemTrees(v->nLabel, 2);
        ToggleVertexSelection(v, mode);
        return;
    }
    if (CModelEdge* e = EdgeAtPoint(x, y, tol)) {
        if (mode != 0 && !(e->nFlags & EF_SELECTED))
            SelectLabelInProblemTrees(e->nLabel, 1);
        SetEdgeSelection(e, mode);
        return;
    }
    CModelBlock* b = BlockAtPoint(x, y);
    // A click in a hole's block or in a part stands for the region that owns it, and the label
    // must come from that region as well.
    if (b && b->pOwner)
        b = b->pOwner;
    if (!b || b == m_pOuterBlock)
        return;
    if (mode != 0 && !(b->nFlags & BF_SELECTED))
        SelectLabelInProblemTrees(b->nLabel, 0);
    SetBlockSelection(b, mode);
}

void CModelDoc::SelectInRect(const CRect2f& rect, double tol, int mode)
{
    CRect2f r = rect;
    r.Normalize();
    // A rectangle without any extent is a click at its centre. One that is flat in a single
    // direction still goes through the rectangle search.
    if (r.Width() <= 0.0f && r.Height() <= 0.0f) {
        SelectAtPoint(static_cast<float>((double(r.x0) + r.x1) / 2), static_cast<float>((double(r.y0) + r.y1) / 2),
                      tol, mode);
        return;
    }
    // The rectangle is normalized, so two opposite corners inside it put the whole box inside. An
    // empty box is refused first.
    auto inside = [&r](const CRect2f& box) {
        return !box.IsEmpty() && r.Contains({box.x0, box.y0}) && r.Contains({box.x1, box.y1});
    };
    // From here on mode plays no part: the rectangle only adds to the selection and leaves already
    // selected items alone.
    for (CModelVertex* v : Records<CModelVertex>(m_vertices))
        if (!(v->nFlags & (VF_AUX | VF_SELECTED)) && r.Contains({v->x, v->y}))
            ToggleVertexSelection(v, 1);
    for (CModelBlock* b : Records<CModelBlock>(m_blocks))
        if (!b->pOwner && b != m_pOuterBlock && !(b->nFlags & BF_SELECTED) && inside(GetContourRect(b, false, false)))
            SetBlockSelection(b, 1);
    for (CModelEdge* e : Records<CModelEdge>(m_edges)) {
        if (!IsSelectableEdge(e) || (e->nFlags & EF_SELECTED))
            continue;
        // The test uses the whole drawn edge, put into a local record. The piece that stands for
        // it could lie inside the rectangle while the rest sticks out.
        CModelEdge drawn;
        GetDrawnEdge(e, &drawn);
        if (inside(GetEdgeRect(&drawn, false)))
            SetEdgeSelection(e, 1);
    }
}

void CModelDoc::SelectByLabel(int kind, const char* name)
{
    if (!name || kind < 0 || kind > 2)
        return;
    // The usage bits are brought up to date first, because the search below accepts a label only
    // if an item of the wanted kind uses it.
    UpdateLabelUsage();
    const std::uint8_t bit = kind == 0 ? LU_BLOCK : kind == 1 ? LU_EDGE : LU_VERTEX;
    int label = -1;
    CItemPoolCursor cur;
    int ordinal = 0;
    for (void* p = cur.First(m_labels); p; p = cur.Next(), ++ordinal) {
        const auto* l = static_cast<const CModelLabel*>(p);
        if ((l->nUsage & bit) && std::strcmp(l->szName, name) == 0) {
            label = ordinal;
            break;
        }
    }
    // An unknown name, or one not used by this kind, returns before the unselect below and so
    // leaves the selection as it was.
    if (label < 0)
        return;
    OnUnselectAll();
    if (kind == 0) {
        for (CModelBlock* b : Records<CModelBlock>(m_blocks))
            if (!b->pOwner && b != m_pOuterBlock && b->nLabel == label)
                SetBlockSelection(b, 1);
    } else if (kind == 1) {
        for (CModelEdge* e : Records<CModelEdge>(m_edges))
            if (IsSelectableEdge(e) && e->nLabel == label)
                SetEdgeSelection(e, 1);
    } else {
        for (CModelVertex* v : Records<CModelVertex>(m_vertices))
            if (!(v->nFlags & VF_AUX) && v->nLabel == label)
                ToggleVertexSelection(v, 1);
    }
}

// Auxiliary vertices and the outer block need no filter here, as the setters refuse them. Owned
// blocks are skipped because they would only lead back to their region.
void CModelDoc::OnSelectAll()
{
    for (CModelVertex* v : Records<CModelVertex>(m_vertices))
        ToggleVertexSelection(v, 1);
    for (CModelBlock* b : Records<CModelBlock>(m_blocks))
        if (!b->pOwner)
            SetBlockSelection(b, 1);
    for (CModelEdge* e : Records<CModelEdge>(m_edges))
        if (IsSelectableEdge(e))
            SetEdgeSelection(e, 1);
}

// Goes through the setters so that counters, split pieces and redraw follow. A zero counter skips
// the whole scan, which is why the counters must match the flags.
void CModelDoc::OnUnselectAll()
{
    if (m_nSelBlocks != 0)
        for (CModelBlock* b : Records<CModelBlock>(m_blocks))
            if (b->nFlags & BF_SELECTED)
                SetBlockSelection(b, 0);
    // Clearing the piece that stands for a split edge clears its other pieces too.
    if (m_nSelEdges != 0)
        for (CModelEdge* e : Records<CModelEdge>(m_edges))
            if ((e->nFlags & EF_SELECTED) && IsSelectableEdge(e))
                SetEdgeSelection(e, 0);
    if (m_nSelVertices != 0)
        for (CModelVertex* v : Records<CModelVertex>(m_vertices))
            if (v->nFlags & VF_SELECTED)
                ToggleVertexSelection(v, 0);
}

// --- mesh commands ---

namespace {

// The regions (no owner, not the outer block) that pass the filter, taken
// before any of them changes: removing a mesh frees the parts it merges.
template <class Filter> std::vector<CModelBlock*> Regions(const CModelDoc& doc, Filter keep)
{
    std::vector<CModelBlock*> out;
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next()) {
        auto* b = static_cast<CModelBlock*>(p);
        if (!b->pOwner && b != doc.m_pOuterBlock && keep(b))
            out.push_back(b);
    }
    return out;
}

bool IsMeshed(const CModelBlock* b) { return (b->nFlags & BF_MESHED) != 0; }

}  // namespace

void CModelDoc::OnUpdateMeshCommands(fw::CommandUi& ui)
{
    const int required = RequiredBits(ui.Id());
    bool enable = false;
    // One region must have all the required bits. Building labelled, non-meshed regions needs 8+4
    // = 12, so a labelled meshed region beside an unlabelled unmeshed one does not enable it.
    if (required > 0)
        enable = !Regions(*this, [required](const CModelBlock* b) { return (StateBits(b) & required) == required; })
                      .empty();
    ui.Enable(enable);
}

// The general build command settles its meaning first: the selection if there is one, else the
// labelled regions if any has a label, else all. The specific commands skip that step.
void CModelDoc::OnBuildMesh(int id)
{
    if (id == ID_MODEL_BUILD_MESH) {
        if (m_nSelBlocks != 0) {
            for (CModelBlock* b : Regions(*this, [](const CModelBlock* b) {
                     return IsMeshed(b) && (b->nFlags & BF_SELECTED);
                 }))
                RemoveMesh(b);
            // The arguments are the same as for building everything, so the selection left in the
            // document is the difference between the two. The path below clears it first.
            BuildMesh(*this, nullptr, false);
            return;
        }
        // Holes keep the label their region had: only regions count.
        const bool anyLabel = !Regions(*this, [](const CModelBlock* b) { return b->nLabel >= 0; }).empty();
        id = anyLabel ? ID_MODEL_BUILD_MESH_LABELLED : ID_MODEL_BUILD_MESH_ALL;
    }
    OnUnselectAll();
    // These two commands start afresh and remove all meshes, even those of unlabelled regions when
    // only labelled ones are built again. The non-meshed variants keep the existing meshes.
    if (id == ID_MODEL_BUILD_MESH_ALL || id == ID_MODEL_BUILD_MESH_LABELLED)
        for (CModelBlock* b : Regions(*this, IsMeshed))
            RemoveMesh(b);
    BuildMesh(*this, nullptr, id == ID_MODEL_BUILD_MESH_LABELLED || id == ID_MODEL_BUILD_MESH_LABELLED_NONMESHED);
}

// Does not test for an empty selection itself; the command is enabled only while a selected region
// exists.
void CModelDoc::OnBuildMeshInSelection()
{
    for (CModelBlock* b : Regions(*this, [](const CModelBlock* b) { return IsMeshed(b) && (b->nFlags & BF_SELECTED); }))
        RemoveMesh(b);
    BuildMesh(*this, nullptr, false);
}

// Without a selection, the general command takes the unlabelled meshed regions first and turns to
// all only if there are none. Of three meshed regions with one unlabelled, just that one loses its
// mesh.
void CModelDoc::OnRemoveMesh(int id)
{
    if (id == ID_MODEL_REMOVE_MESH) {
        if (m_nSelBlocks != 0) {
            OnRemoveMeshFromSelection();
            return;
        }
        const bool unlabelledMeshed =
            !Regions(*this, [](const CModelBlock* b) { return IsMeshed(b) && b->nLabel < 0; }).empty();
        id = unlabelledMeshed ? ID_MODEL_REMOVE_MESH_NONLABELLED : ID_MODEL_REMOVE_MESH_ALL;
    }
    const bool unlabelledOnly = id == ID_MODEL_REMOVE_MESH_NONLABELLED;
    for (CModelBlock* b :
         Regions(*this, [unlabelledOnly](const CModelBlock* b) { return IsMeshed(b) && (!unlabelledOnly || b->nLabel < 0); }))
        RemoveMesh(b);
}

void CModelDoc::OnRemoveMeshFromSelection()
{
    for (CModelBlock* b : Regions(*this, [](const CModelBlock* b) { return IsMeshed(b) && (b->nFlags & BF_SELECTED); }))
        RemoveMesh(b);
}

void CModelDoc::BindSelectionCommands()
{
    // A range passes on the id, by which the handler tells the commands apart. The range depends
    // on the numeric order of the ids, so renumbering them can change what is bound here.
    OnCommandRange(ID_MODEL_BUILD_MESH, ID_MODEL_BUILD_MESH_LABELLED_NONMESHED, [this](int id) { OnBuildMesh(id); });
    OnCommand(ID_MODEL_BUILD_MESH_SELECTION, [this] { OnBuildMeshInSelection(); });
    OnCommandRange(ID_MODEL_REMOVE_MESH, ID_MODEL_REMOVE_MESH_NONLABELLED, [this](int id) { OnRemoveMesh(id); });
    OnCommand(ID_MODEL_REMOVE_MESH_SELECTION, [this] { OnRemoveMeshFromSelection(); });
    // Spans the build and remove commands at once. An id in between that RequiredBits does not
    // know would be shown disabled.
    OnUpdateRange(ID_MODEL_BUILD_MESH, ID_MODEL_REMOVE_MESH_SELECTION,
                  [this](fw::CommandUi& ui) { OnUpdateMeshCommands(ui); });
    OnCommand(ID_MODEL_SELECT_ALL, [this] { OnSelectAll(); });
    OnCommand(ID_MODEL_UNSELECT_ALL, [this] { OnUnselectAll(); });
    OnCommand(ID_EDIT_CLEAR, [this] { OnDeleteSelection(); });
}
