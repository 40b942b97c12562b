/*
 * Creates, opens and closes the model document and manages its records. Vertices, edges, blocks
 * and labels live in item pools, and each block owns two more pools for its mesh; the New and Free
 * methods keep the counts in step with the pools. The coincidence tolerance hangs on the extent,
 * so a change of extent goes through SetExtent, which works out both. A new document gets its
 * outer block first and then the settings of an open problem, if one supplies them. Drawing is
 * left to the views, which receive redraw requests.
 */
#include "model/ModelDoc.h"

#include "resources/CommandIds.h"

#include <cmath>
#include <ctime>
#include <new>
#include <sys/stat.h>

#include "model/BoundaryRing.h"
#include "model/EdgeDiscretisation.h"
#include "model/EdgeGeometry.h"
#include "model/ModelAxis.h"
#include "platform/core/Application.h"
#include "platform/core/Errors.h"
#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "problem/OpenProblems.h"
#include "problem/ProblemTypes.h"
#include "resources/ids/StringsShell.h"

CModelDoc::CModelDoc()
    : m_vertices(sizeof(CModelVertex)),
      m_edges(sizeof(CModelEdge)),
      m_blocks(sizeof(CModelBlock)),
      m_pendingEdges(sizeof(CModelEdge)),
      m_labels(sizeof(CModelLabel))
{
    // The duplicate transform starts with no move: factor 1, one copy.
    static_cast<CTransformSettings&>(m_duplicateTransform) = CTransformSettings{};
    UpdateTolerance();
    BindDisplayCommands();
    BindSelectionCommands();
    OnCommand(ID_MODEL_IMPORT_DXF, [this] { OnImportDxf(); });
    OnCommand(ID_MODEL_MOVE_SELECTION, [this] { OnMoveSelection(); });
    OnCommand(ID_MODEL_DUPLICATE_SELECTION, [this] { OnDuplicateSelection(); });
    OnCommand(ID_MODEL_PROPERTIES, [this] { OnProperties(); });
}

CModelDoc::~CModelDoc()
{
    // The open problems let go of the document before its records are freed.
    DetachFromOpenProblems();
    // The blocks' mesh pools are owned through the records.
    CModelDoc::DeleteContents();
}

// --- life cycle ---

bool CModelDoc::OnNewDocument()
{
    // The framework's base version (which empties the document) is not
    // called: a new model is built on a freshly constructed document.
    CModelBlock* outer = NewBlock();
    // A new model has this one block and no edges. Other methods tell the outside from the regions
    // by comparing with this pointer.
    m_pOuterBlock = outer;
    m_tStamp = static_cast<std::uint32_t>(std::time(nullptr));
    if (std::optional<CModelProblemSettings> settings = AttachToOpenProblems())
        ApplyProblemSettings(*settings);
    return true;
}

bool CModelDoc::OnOpenDocument(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return CFloatDoc::OnOpenDocument(path);
    const int answer =
        fw::ShowMessage(fw::FormatId(IDS_FILE_CREATE_QUESTION, {fw::PrintableText(path)}), fw::MbOkCancel | fw::MbIconQuestion);
    if (answer != fw::AnswerOk)
        return false;
    // The path has to be set before OnNewDocument, which looks for open problems by it.
    SetPathName(path, true);
    return OnNewDocument();
}

void CModelDoc::SetExtent(float x0, float y0, float x1, float y1)
{
    CFloatDoc::SetExtent(x0, y0, x1, y1);
    UpdateTolerance();
}

void CModelDoc::UpdateTolerance()
{
    const CRect2f& r = GetExtent();
    m_dTolerance = CoincidenceTolerance(r.x0, r.y0, r.x1, r.y1);
}

// Takes over unit, class and coordinate form, and turns the extent from metres into the unit: with
// 100 units to the metre, 0.5 becomes 50. No vertex is scaled and a second call would scale the
// extent again, so this suits a model that is still empty. An unknown unit leaves everything as it
// was.
void CModelDoc::ApplyProblemSettings(const CModelProblemSettings& settings)
{
    if (!IsValidLengthUnit(settings.nUnit))
        return;
    m_nUnit = settings.nUnit;
    m_nClass = settings.nClass;
    m_bPolar = settings.bPolar;
    m_dUnitsPerMetre = UnitsPerMetre(settings.nUnit);
    const CRect2f& r = GetExtent();
    const double f = m_dUnitsPerMetre;
    SetExtent(static_cast<float>(r.x0 * f), static_cast<float>(r.y0 * f), static_cast<float>(r.x1 * f),
              static_cast<float>(r.y1 * f));
}

// Paths are compared exactly: file names on Linux are case-sensitive.
std::optional<CModelProblemSettings> CModelDoc::AttachToOpenProblems()
{
    return AttachToOpenProblems(GetPathName());
}

std::optional<CModelProblemSettings> CModelDoc::AttachToOpenProblems(const std::string& path)
{
    IOpenProblems* problems = OpenProblems();
    if (!problems || path.empty())
        return std::nullopt;
    return problems->AttachModel(this, path);
}

void CModelDoc::DetachFromOpenProblems()
{
    // A private document of a solving thread was never attached, and the
    // open problems belong to the interface thread.
    if (const fw::Application* app = fw::GetApp(); app && !app->IsInterfaceThread())
        return;
    if (IOpenProblems* problems = OpenProblems())
        problems->DetachModel(this);
}

// --- records ---

CModelVertex* CModelDoc::NewVertex(float x, float y)
{
    auto* v = static_cast<CModelVertex*>(m_vertices.Alloc());
    // A vertex starts isolated: VF_POINT goes with a null pSide, and code that follows pSide tests
    // the flag first.
    v->nFlags = VF_POINT | VF_NEW;
    v->x = x;
    v->y = y;
    v->pSide = nullptr;
    v->fSpacing = 0.0f;
    v->nLabel = -1;
    ++m_nVertices;
    SetModifiedFlag();
    CRect2f r;
    // The point joins the extent as a rectangle without size. SetExtent then renews the tolerance,
    // so a vertex farther out can raise it.
    r.Union(GetExtent(), CRect2f(x, y, x, y));
    SetExtent(r);
    return v;
}

void CModelDoc::FreeVertex(CModelVertex* v)
{
    m_vertices.Free(v);
    --m_nVertices;
}

void CModelDoc::InitBlockMesh(CModelBlock* b)
{
    try {
        b->pMeshNodes = new CItemPool(sizeof(CMeshNode));
        b->pMeshEdges = new CItemPool(sizeof(CMeshEdge));
    } catch (const std::bad_alloc&) {
        // If the second pool cannot be had, the first is given back, so that a block does not end
        // up with only one.
        delete b->pMeshNodes;
        b->pMeshNodes = nullptr;
        throw fw::MemoryError();
    }
}

// Empties the two pools but keeps them, so the block can take a new mesh. FreeBlock deletes the
// pools themselves.
void CModelDoc::FreeBlockMesh(CModelBlock* b)
{
    CollectBlockBoundaryNodes(nullptr);
    if (b->pMeshEdges)
        b->pMeshEdges->FreeAll();
    if (b->pMeshNodes)
        b->pMeshNodes->FreeAll();
}

CModelBlock* CModelDoc::NewBlock()
{
    auto* b = static_cast<CModelBlock*>(m_blocks.Alloc());
    try {
        InitBlockMesh(b);
    } catch (...) {
        // m_nBlocks has not been raised yet, so returning the record is enough to undo the step.
        m_blocks.Free(b);
        throw;
    }
    b->nLabel = -1;
    ++m_nBlocks;
    return b;
}

// Copies flags, counts and label only. The copy has pools of its own that are still empty although
// the counts are those of the source; mesh, contour and links are left to the caller.
CModelBlock* CModelDoc::NewBlockCopy(const CModelBlock* src)
{
    CModelBlock* b = NewBlock();  // pool elements never move, src stays valid
    b->nFlags = src->nFlags;
    b->nInnerNodes = src->nInnerNodes;
    b->nMeshEdges = src->nMeshEdges;
    b->nLabel = src->nLabel;
    return b;
}

void CModelDoc::FreeBlock(CModelBlock* b)
{
    FreeBlockMesh(b);
    delete b->pMeshNodes;
    delete b->pMeshEdges;
    b->pMeshNodes = nullptr;
    b->pMeshEdges = nullptr;
    // Leaves no pointer to a freed record behind; FreeEdge does the same for the tracked edge.
    if (b == m_pOuterBlock)
        m_pOuterBlock = nullptr;
    m_blocks.Free(b);
    --m_nBlocks;
}

// Only counts and hands out the record. Unlike NewVertex it sets no fields, so the caller fills
// them in before linking the edge.
CModelEdge* CModelDoc::NewEdge()
{
    auto* e = static_cast<CModelEdge*>(m_edges.Alloc());
    ++m_nEdges;
    return e;
}

void CModelDoc::FreeEdge(CModelEdge* e)
{
    if (e == m_pTrackedEdge)
        m_pTrackedEdge = nullptr;
    m_edges.Free(e);
    --m_nEdges;
}

// --- extents ---

CRect2f CModelDoc::GetExtents() const
{
    // Measures the records, while GetExtent returns the stored rectangle. The vertices are enough
    // for straight edges; an arc can bulge beyond its ends and so adds its own rectangle.
    CRect2f r;
    CItemPoolCursor cur;
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        const auto* v = static_cast<const CModelVertex*>(p);
        r.Union(r, CRect2f(v->x, v->y, v->x, v->y));
    }
    for (void* p = cur.First(m_edges); p; p = cur.Next()) {
        const auto* e = static_cast<const CModelEdge*>(p);
        if (IsArc(e))
            r.Union(r, GetEdgeRect(e, false));
    }
    // No vertices, or nothing but the origin, gives no size to work with, so the stored extent is
    // the answer.
    if (r.IsEmpty() || (r.x0 == 0.0f && r.y0 == 0.0f && r.x1 == 0.0f && r.y1 == 0.0f))
        return GetExtent();
    if (m_nVertices == 1) {
        // A single vertex at (3, 4) gives the point (6, 8), and with the origin added the
        // rectangle (0, 0)-(6, 8), which has the vertex at its centre.
        r = CRect2f(r.x0 * 2.0f, r.y0 * 2.0f, r.x1 * 2.0f, r.y1 * 2.0f);
        r.Union(r, CRect2f(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // Never flat: a line along one axis gets a tenth of its length across.
    const double w = std::fabs(double(r.x1) - r.x0);
    const double h = std::fabs(double(r.y1) - r.y0);
    // Widened equally on both sides, so the line stays in the middle: one of length 10 at y = 2
    // gets y from 1.5 to 2.5. The lone vertex (5, 0) comes here too, as a rectangle 10 wide and 0
    // high.
    if (w < h * kToleranceFactor) {
        r.x0 = static_cast<float>(r.x0 - 0.05 * h);
        r.x1 = static_cast<float>(r.x1 + 0.05 * h);
    } else if (h < w * kToleranceFactor) {
        r.y0 = static_cast<float>(r.y0 - 0.05 * w);
        r.y1 = static_cast<float>(r.y1 + 0.05 * w);
    }
    return r;
}

// --- redraw requests ---

void CModelDoc::Redraw(CModelRedrawRequest::Kind kind, const void* item, int mode, bool whole)
{
    // `kind` tells a view what `item` points to. The request is a local variable, so a view must
    // not keep its address after the call.
    const CModelRedrawRequest request{kind, item, mode, whole};
    UpdateAllViews(nullptr, kHintRedrawItem, &request);
}

void CModelDoc::RedrawVertex(const CModelVertex* v, int mode) { Redraw(CModelRedrawRequest::Vertex, v, mode, false); }
void CModelDoc::RedrawEdge(const CModelEdge* e, int mode) { Redraw(CModelRedrawRequest::Edge, e, mode, false); }
void CModelDoc::RedrawEdgeResolved(const CModelEdge* e, int mode)
{
    Redraw(CModelRedrawRequest::EdgeResolved, e, mode, false);
}
void CModelDoc::RedrawBlock(const CModelBlock* b, bool whole, int mode)
{
    Redraw(CModelRedrawRequest::Block, b, mode, whole);
}
void CModelDoc::RedrawBlockFill(const CModelBlock* b, bool whole, int mode)
{
    Redraw(CModelRedrawRequest::BlockFill, b, mode, whole);
}
void CModelDoc::RedrawBlockOutline(const CModelBlock* b, bool whole)
{
    Redraw(CModelRedrawRequest::BlockOutline, b, 0, whole);
}
void CModelDoc::RedrawBlockMesh(const CModelBlock* b) { Redraw(CModelRedrawRequest::BlockMesh, b, 0, false); }
// There is no item, as the request concerns whatever is marked. Mode 2 erases and mode 0 draws,
// the same pair that SetSelectionSpacing puts around its change.
void CModelDoc::EraseMarked() { Redraw(CModelRedrawRequest::EraseMarked, nullptr, 2, true); }
void CModelDoc::DrawMarked() { Redraw(CModelRedrawRequest::DrawMarked, nullptr, 0, true); }
