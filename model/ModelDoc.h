// CModelDoc: the document of a geometric model - vertices, straight and arc
// edges, the blocks (contours) they enclose, labels, and the mesh of each
// meshed block - and the geometry kernel that keeps it a consistent planar
// subdivision whatever is drawn (ModelRecords.h describes the structure).
//
// Every tool that edits the geometry goes through the kernel operations here:
// AddVertex, AddEdge (split at every vertex it passes and every crossing,
// then linked into rings and contours), SplitEdge, DeleteEdge and friends.
// Between two calls the topology rules of ModelRecords.h hold; the test
// helper CheckModelInvariants (ModelInvariants.h) verifies all of them.
//
// Ties: every search walks the pools in storage order and keeps the first of
// equal candidates, so the answers do not depend on anything but the pools.
//
// The kernel never draws.  It asks the views to redraw single items through
// UpdateAllViews with kHintRedrawItem and a CModelRedrawRequest; the model
// view draws them.  Messages go through fw::GetUi().
//
// Interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/FloatDoc.h"
#include "foundation/Geometry.h"
#include "foundation/ItemPool.h"
#include "model/ModelRecords.h"
#include "model/SelectionDuplicate.h"
#include "model/TransformParams.h"
#include "problem/OpenProblems.h"

namespace fw {
class CommandUi;
}

class CProblemDoc;

// What a model view is asked to redraw (object of kHintRedrawItem).
struct CModelRedrawRequest {
    enum Kind {
        Vertex,         // DrawVertex
        Edge,           // DrawEdge
        EdgeResolved,   // DrawEdge of the edge as drawn (across auxiliary vertices)
        Block,          // DrawBlock, then (unless erasing) DrawBlockOutline
        BlockFill,      // DrawBlock
        BlockOutline,   // DrawBlockOutline
        BlockMesh,      // DrawBlockMesh
        EraseMarked,    // EraseMarkedInView (no item)
        DrawMarked,     // DrawMarkedInView (no item)
    };
    Kind kind;
    const void* pItem;  // the CModelVertex, CModelEdge or CModelBlock
    int nMode;          // 0 normal, 1 highlighted, 2 erased in the background colour
    bool bWhole;        // blocks: the whole region (owner and holes)
};

// Figures of the whole model and of its selection, for the Selection
// Properties sheet (CModelDoc::GetSelectionStats).
struct CSelectionStats {
    struct Blocks {
        std::int32_t regions = 0;
        std::int32_t labelled = 0;
        std::int32_t meshNodes = 0;
        std::int32_t meshed = 0;
        double area = 0.0;
    };
    struct Edges {
        std::int32_t edges = 0;
        std::int32_t labelled = 0;
    };
    struct Vertices {
        std::int32_t vertices = 0;
        std::int32_t labelled = 0;
        std::int32_t withSpacing = 0;
        std::int32_t isolated = 0;
    };
    Blocks blocks[2];      // [0] all, [1] selected
    Edges edges[2];
    Vertices vertices[2];
    double spacing = 0.0;  // of the marked vertices; -1 when they differ
    // 1 user spacing, 0 automatic, -2 mixed, -3 no marked vertex.
    std::int32_t spacingMode = -3;
    // The label of the selected items of a kind: -3 none selected, -2 mixed.
    std::int32_t blockLabel = -3;
    std::int32_t edgeLabel = -3;
    std::int32_t vertexLabel = -3;
};

class CModelDoc : public CFloatDoc {
public:
    // UpdateAllViews hint: redraw one item; object: const CModelRedrawRequest*.
    static constexpr long kHintRedrawItem = 0x3101;
    // UpdateAllViews hint: the length unit changed; object: const double*,
    // the factor every length was multiplied by.
    static constexpr long kHintUnitsScaled = 0x3106;
    // Ten times 2^-23: the coincidence tolerance per unit of the extent's
    // farther corner from the origin.
    static constexpr double kToleranceFactor = 1.1920928955078125e-6;

    CModelDoc();
    ~CModelDoc() override;
    CModelDoc(const CModelDoc&) = delete;
    CModelDoc& operator=(const CModelDoc&) = delete;

    // --- life cycle ---
    // Creates the outer block and stamps the model; then takes unit, class and
    // polar form from the first open problem that names this file.
    bool OnNewDocument() override;
    // A missing file is offered for creation ("... does not exist. Do you want
    // to create it now?"); Cancel fails the open, OK makes a new model there.
    bool OnOpenDocument(const std::string& path) override;
    // Stores the extent, tells the views, and recomputes the tolerance.
    using CFloatDoc::SetExtent;
    void SetExtent(float x0, float y0, float x1, float y1) override;
    // Adopts a problem's unit, class and polar flag: the units-per-metre
    // factor becomes that of the unit and the extents are scaled by it.
    void ApplyProblemSettings(const CModelProblemSettings& settings);

    // --- the model file (ModelFile.cpp) ---
    // Reads a model file into the emptied document.  A short or damaged file
    // throws the file or archive error; the framework then empties the
    // document again and reports it.
    void Load(fw::ArchiveReader& ar) override;
    // Writes the model file: drops labels that nothing refers to, defragments
    // the lists and writes them.  A model whose counts or references the
    // file's 16-bit fields cannot hold is refused with a message.
    void Save(fw::ArchiveWriter& ar) override;
    // Remembers the path for the status text of Save.
    bool OnSaveDocument(const std::string& path) override;
    // Reads the file into a private document (CheckModelFile): its error,
    // nothing changed.
    void CheckFile(fw::ArchiveReader& ar) override;
    // The framework's, then the views of the problems that use the model.
    bool ReloadFromFile() override;
    // No records, no outer block, every count 0.
    void DeleteContents() override;
    // Recomputes the usage bits of every label (ModelLabels.cpp): block for
    // regions (no owner, not the outer block), edge for edges whose end
    // vertex is not auxiliary, vertex for vertices that are not auxiliary.
    void UpdateLabelUsage();

    // --- records ---
    // A new vertex at (x, y): point vertex, flagged new, no side, no label,
    // spacing 0.  Counts it, marks the document modified and grows the
    // extents to hold it.  Links it into nothing.
    CModelVertex* NewVertex(float x, float y);
    // Frees a vertex record and uncounts it (no redraw, no unlinking).
    void FreeVertex(CModelVertex* v);
    // A new zero-filled block with its mesh pools, counted; label -1.
    CModelBlock* NewBlock();
    // A new block that copies b's flags, label and mesh counts (not its pools,
    // owner, chain link or start).
    CModelBlock* NewBlockCopy(const CModelBlock* b);
    // Frees a block's mesh pools and the record, uncounts it.  The caller has
    // taken it out of every chain.
    void FreeBlock(CModelBlock* b);
    // Builds a block's two mesh pools (every new block gets them).
    void InitBlockMesh(CModelBlock* b);
    // Drops the cached boundary nodes and releases the block's mesh pools
    // entirely; the counts in the block are the caller's business.
    void FreeBlockMesh(CModelBlock* b);
    // A new edge record in m_edges, counted.
    CModelEdge* NewEdge();
    void FreeEdge(CModelEdge* e);

    // --- picking (GeometryKernel.cpp) ---
    // The nearest non-auxiliary vertex within the square of half-size tol
    // that lies at most tol away; tol = 0: the nearest of all.  Ties: first
    // in storage order.
    CModelVertex* VertexAtPoint(float x, float y, double tol) const;
    // The nearest edge that is not a cut edge (near a vertex: the edge of that
    // vertex that faces the point); null when farther than tol (tol = 0: no limit).
    CModelEdge* EdgeAtPoint(float x, float y, double tol) const;
    // The region containing the point (a point on a contour counts as inside).
    // Never null: when none is found, "Internal Error" and the outer block.
    CModelBlock* BlockAtPoint(float x, float y) const;
    // 1 when the block, vertex (within 2 tol) or edge (within tol) at the
    // point is selected, else 0.
    int IsSelectedAtPoint(float x, float y, double tol) const;

    // --- inserting (GeometryKernel.cpp) ---
    // The vertex at (x, y): an existing one within 2 tol, or a new one that
    // splits the first edge it lies on (within tol) or gets a point block.
    CModelVertex* AddVertex(float x, float y, double tol);
    // Adds an edge from a to b subtending `angle` radians (0 straight; a
    // negative angle runs the arc from b to a), split at every vertex it
    // passes and every crossing.  Equal ends add nothing.  On an exception
    // the vertices it made are removed and the exception passes on.
    void AddEdge(CModelVertex* a, CModelVertex* b, double angle, double tol);
    // -1 when an existing edge (as drawn) joins the same two vertices and
    // coincides with e within tol; that edge is then marked matched.  Else 0.
    int FindDuplicateEdge(CModelEdge* e, double tol);
    // Splits e at a vertex lying on it: e keeps the part from its start to v,
    // a new edge takes the rest.  Works on pending and on linked edges.
    void SplitEdge(CModelEdge* e, CModelVertex* v);

    // --- rings and contours (SideRings.cpp) ---
    // Inserts a new side into the ring of its origin at its angular place and
    // gives it the block of the wedge it enters.
    void InsertSideInRing(CEdgeSide* p, bool meshDirections);
    // Links both sides of a new edge and splits or joins the contours it
    // touches, re-homing holes into a new region when one is cut off.
    void LinkEdge(CModelEdge* e, bool meshDirections);

    // --- removing (EdgeRemoval.cpp) ---
    void DeleteEdge(CModelEdge* e);
    void DeleteIsolatedVertex(CModelVertex* v);
    // Glues back the two pieces of an edge that an auxiliary vertex joins;
    // leaves the vertex when it joins anything else.
    void RemoveAuxVertex(CModelVertex* v);
    // Takes a block out of its owner's hole chain and frees it.
    void UnlinkBlock(CModelBlock* b);

    // --- measures (EdgeGeometry.cpp) ---
    // Bounding rectangle of the model, grown so that it is never flat; the
    // current extents when the model is empty.
    CRect2f GetExtents() const;
    // The 0, 1 or 2 points where two edges cross, within the tolerance bands
    // of m_dTolerance; shared end vertices are not crossings.
    int IntersectEdges(const CModelEdge* e1, const CModelEdge* e2, CPointF points[2]) const;

    // --- import (DxfImport.cpp) ---
    // File > Import DXF: asks for a file and adds its drawing to the model;
    // one message at the end says why reading stopped early and what was
    // left out.
    void OnImportDxf();

    // --- mesh (the mesh generator) ---
    // Removes the mesh of a block and of all its parts and merges the parts
    // back; 0 at once when the block is neither meshed nor a part.
    int RemoveMesh(CModelBlock* b);

    // --- redraw requests to every view ---
    void RedrawVertex(const CModelVertex* v, int mode);
    void RedrawEdge(const CModelEdge* e, int mode);
    void RedrawEdgeResolved(const CModelEdge* e, int mode);
    void RedrawBlock(const CModelBlock* b, bool whole, int mode);
    void RedrawBlockFill(const CModelBlock* b, bool whole, int mode);
    void RedrawBlockOutline(const CModelBlock* b, bool whole);
    void RedrawBlockMesh(const CModelBlock* b);
    // Before and after a move: the marked items in every view.
    void EraseMarked();
    void DrawMarked();

    // --- display commands (ModelDisplay.cpp) ---
    // View/Coordinates: Cartesian (40001) or polar (40002) read-out.
    void OnCoordinates(int id);
    // View/Length Units (40011 + unit index): converts the whole model and
    // every view's grids and visible rectangle to the unit; the model is
    // not marked modified (the file stores metres).
    void OnLengthUnits(int id);
    // Selects the label (kind 0 block, 1 edge, 2 vertex) in the trees of
    // every open problem whose model this is; nothing for index -1.
    void SelectLabelInProblemTrees(int label, int kind);
    // How a problem's trees select a label by name (by default the view
    // hint of SelectLabelInTreeViews, shell/OpenProblems.h; null selects
    // nothing).
    // `problem` is the problem document (a CProblemDoc) whose trees select.
    using LabelSelector = void (*)(fw::Document* problem, const char* name, int kind);
    static void SetLabelSelector(LabelSelector selector);

    // --- mesh and selection commands (ModelSelection.cpp) ---
    // Build Mesh (toolbar 32811, popup 32812..32815): which blocks are
    // rebuilt follows from the command and from the selection and labels.
    void OnBuildMesh(int id);
    // Build Mesh/In Selection (32816): rebuilds the selected regions.
    void OnBuildMeshInSelection();
    // Remove Mesh (toolbar 32817, popup 32818..32819).
    void OnRemoveMesh(int id);
    // Remove Mesh/From Selection (32820).
    void OnRemoveMeshFromSelection();
    // Enables 32811..32820 when some region has the states the command needs.
    void OnUpdateMeshCommands(fw::CommandUi& ui);
    void OnSelectAll();
    void OnUnselectAll();
    // Mode -1 toggles, 0 unselects, 1 selects.  1 when the state changed,
    // 0 when it already was as asked (or the item cannot be selected:
    // auxiliary vertices, cut edges, the outer block).  The counts follow
    // and the item is redrawn; an edge passes its state on to the pieces of
    // its split; a block stands for its owner when it has one.
    int ToggleVertexSelection(CModelVertex* v, int mode);
    int SetEdgeSelection(CModelEdge* e, int mode);
    int SetBlockSelection(CModelBlock* b, int mode);
    // The vertex within 2 tol, else the edge within tol, else the region at
    // the point (never the outer block); its label is selected in the
    // problem trees first when it becomes selected.
    void SelectAtPoint(float x, float y, double tol, int mode);
    // Selects (never unselects) what lies inside the rectangle; a rectangle
    // of no size is a click at its centre.
    void SelectInRect(const CRect2f& rect, double tol, int mode);
    // Replaces the selection by the items of one kind (0 block, 1 edge,
    // 2 vertex) bearing the named label; nothing when no item of that kind
    // uses such a label.
    void SelectByLabel(int kind, const char* name);
    // Gives the pieces of e's split (across auxiliary vertices) e's state.
    void SyncSplitPiecesSelection(CModelEdge* e);

    // --- deleting the selection, labels and spacings (ModelDeletion.cpp) ---
    // Edit/Delete Selection (57632).  Regions and edges go with their
    // vertices that no other edge keeps; selected vertices alone are merged
    // away where their two edges join into one, else their edges go too
    // after the question "Do you wish to delete all the highlighted
    // objects?".  Open problems of this model refresh their views.
    void OnDeleteSelection();
    // Removes v by joining its two edges into one (CanMergeAtVertex), or
    // deletes it when it is a point vertex.  Asks CanMergeAtVertex again
    // (after removing a mesh in the way): 1 when v went, 0 when it stays.
    int MergeAtVertex(CModelVertex* v);
    // Sets VF_MARK on the vertices the selection involves (and clears it elsewhere).
    void MarkSelection();
    // Mesh spacing of the selected vertices (those of selected edges and
    // regions included); 0 returns them to automatic spacing.
    void SetSelectionSpacing(double spacing);
    // Labels of the selected vertices, edges and regions by name: null
    // leaves a kind unchanged, "" removes the label.
    void SetSelectionLabels(const char* vertexName, const char* edgeName, const char* blockName);
    // -1 for an empty name; the ordinal of the label of exactly that name
    // (case counts), or of a new one.  A name over 16 bytes is refused with
    // a message: -2, nothing added.
    int FindOrAddLabel(const char* name);
    void GetSelectionStats(CSelectionStats& stats);

    // Edit/Properties (33002): the Selection Properties sheet on the
    // selection's figures; OK applies its spacing and labels
    // (ApplySelectionSheet, SelectionSheet.h).  Nothing without a sheet.
    void OnProperties();

    // --- Move Selection (SelectionMove.cpp) ---
    // Edit/Move Selection (32807): the transformation dialog, then
    // MoveSelection; a refused move says "This transformation breaks the
    // region's integrity".
    void OnMoveSelection();
    // Moves the selection by the params (move kind): marks, removes the
    // meshes of regions the move would cut through, moves and checks.  1 when
    // the move stands; 0 when it was refused: every position, centre, radius,
    // spacing and mesh node is then exactly as before (meshes removed stay
    // removed).  A move to a non-finite coordinate is refused alike.
    int MoveSelection(const CTransformParams& params);
    // The move applied forwards (sign 1) or backwards (sign -1).
    static CPointF TransformPoint(float x, float y, const CTransformParams& params, int sign);
    // VF_MOVEMARK on the vertices of the selected regions, edges and vertices.
    void MarkMovedVertices();
    // Touched and wholly moved marks of edges, contours and regions.
    void ClassifyMove();
    // Moves the marked vertices, arcs and mesh nodes; `extent`, when given,
    // grows to hold what moved.
    void ApplyMove(int sign, const CTransformParams& params, CRect2f* extent);
    // 0 when the moved model is still a valid subdivision, else -1.
    int CheckMoveIntegrity() const;
    int CheckContourAfterMove(const CModelBlock* contour) const;
    int CheckContourPairAfterMove(const CModelBlock* p, const CModelBlock* q) const;
    // No moved vertex, touched arc or moved mesh node is infinite or NaN.
    bool MovedGeometryIsFinite() const;

    // --- Duplicate Selection (SelectionDuplicate.cpp) ---
    // Edit/Duplicate Selection (32810): the transformation dialog, the copies
    // previewed in every view, and on Yes to "Do you want to create all the
    // hilighted items?" the copies made and selected.  No leaves the model
    // and the views as they were.  When an exception passes, the preview is
    // over and the working pools are empty; the copies made so far stay.
    void OnDuplicateSelection();
    // Runs everything after the dialog with the given params.
    void DuplicateSelection(const CTransformParams& params);
    // Marks what is copied: every item of a selected region's chain
    // (BF_COPYREGION) with its contour edges (EF_COPYMARK) and vertices
    // (VF_COPYMARK), every selected edge with its two vertices, every
    // selected vertex.
    void MarkDuplicateItems();
    // The working copies of the marked vertices that are not auxiliary and of
    // the marked edges that are neither cut nor start at an auxiliary vertex.
    void BuildDuplicateCopies();
    // Adds the vertices of the current copy (AddVertex at the transformed
    // places); each takes its source's label and user spacing.
    void CreateVertexCopies(const CTransformParams& params);
    // First call (previous null): adds the edge of the current copy between
    // the vertices made for it.  Every call answers the next piece of that
    // edge as a side walking from the start vertex's copy towards the end's
    // (the pieces the insertion made or found, EF_MATCHED), null after the last.
    CEdgeSide* CreateEdgeCopy(const CTransformParams& params, CEdgeCopy* record, CEdgeSide* previous);
    // One piece of the current copy and the edge copy it belongs to.
    struct CCopyPiece {
        CEdgeSide* pSide;  // walking from the start vertex's copy
        const CEdgeCopy* pRecord;
    };
    // The regions on the sides of the pieces whose source region was
    // selected take its label.
    void CopyBlockLabels(const CTransformParams& params, const std::vector<CCopyPiece>& pieces);
    // Selects the copies of selected vertices, edges and regions.
    void SelectDuplicates(const CTransformParams& params);
    // The current copy in every view (mode 1 highlighted, 2 erased).
    void DrawDuplicatePreviews(const CTransformParams& params, int mode);

    // --- the model (public: the editing commands, the file and the mesher
    //     of the model work on them directly) ---
    CItemPool m_vertices;       // of CModelVertex
    CItemPool m_edges;          // of CModelEdge
    CItemPool m_blocks;         // of CModelBlock
    CItemPool m_pendingEdges;   // of CModelEdge: AddEdge's queue, empty between calls
    CItemPool m_labels;         // of CModelLabel
    int m_nVertices = 0;
    int m_nEdges = 0;
    int m_nBlocks = 0;
    int m_nLabels = 0;
    // Vertices flagged as mesh nodes + nodes of edges carrying mesh nodes +
    // inner nodes of meshed blocks.
    int m_nMeshNodes = 0;
    CModelBlock* m_pOuterBlock = nullptr;
    // An edge a caller keeps across RemoveMesh, which may merge or delete
    // edges and then replaces this pointer by the surviving edge.
    CModelEdge* m_pTrackedEdge = nullptr;
    double m_dUnitsPerMetre = 1.0;  // length units per metre
    double m_dTolerance = 0.0;      // coincidence tolerance, model units
    int m_nClass = 0;               // 0 plane-parallel, 1 axisymmetric
    int m_nUnit = 0;                // length-unit index
    bool m_bPolar = false;
    bool m_bSpacingDirty = true;    // automatic spacing must be recomputed
    // While Duplicate Selection asks about its preview: 1, and the transform
    // the repaints draw the preview with.
    bool m_bDuplicatePreview = false;
    CTransformParams m_duplicateTransform{0, 0, 0, false};
    std::uint32_t m_tStamp = 0;     // seconds since 1970, read as unsigned
    int m_nSelVertices = 0;
    int m_nSelEdges = 0;
    int m_nSelBlocks = 0;
    // Duplicate Selection's working copies; empty between commands.
    CItemPool m_vertexCopies{sizeof(CVertexCopy)};
    CItemPool m_edgeCopies{sizeof(CEdgeCopy)};

    // The extents after a removal (DeleteEdge, DeleteIsolatedVertex).
    // While a hold is on (CExtentsHold) and the model keeps at least three
    // vertices, whose extents do not depend on the extents before, the
    // recomputation waits until the hold ends: many removals cost one pass.
    void RefreshExtents();
    class CExtentsHold {
    public:
        explicit CExtentsHold(CModelDoc& doc) : m_doc(doc) { ++m_doc.m_nExtentsHold; }
        ~CExtentsHold();
        CExtentsHold(const CExtentsHold&) = delete;
        CExtentsHold& operator=(const CExtentsHold&) = delete;

    private:
        CModelDoc& m_doc;
    };

private:
    int m_nExtentsHold = 0;
    bool m_bExtentsStale = false;
    // Brings held extents up to date now (before an operation that reads
    // them or that may leave fewer than three vertices).
    void FlushHeldExtents();
    // Binds the display commands and the Edit commands' update handlers.
    void BindDisplayCommands();
    // Tells the views of every open problem that holds this model, or names
    // `path` exactly as its model file, and the views of its data document
    // (their label trees follow the model's labels).
    void RefreshProblems(const std::string& path, long hint, const void* object);
    // Binds the mesh and selection commands (ModelSelection.cpp).
    void BindSelectionCommands();
    std::string m_savingPath;  // the file being written, inside OnSaveDocument
    void UpdateTolerance();
    void Redraw(CModelRedrawRequest::Kind kind, const void* item, int mode, bool whole);
    // Undo of AddEdge: removes the vertices still flagged new and empties the queue.
    void AbandonInsertion();
    void EmptyPendingQueue();
    // The phases of AddEdge (GeometryKernel.cpp).
    void SplitPendingAtVertices(double tol);
    bool SplitPendingAtCrossings();
    void SplitAtNewVertices();
    void InsertPendingEdges();
    // Gives a point vertex its point block, a hole of the region around it
    // (whose mesh is removed).
    void AttachPointBlock(CModelVertex* v);
    // Open problems that name this file (the problem documents): tells each
    // of them about this document and answers the settings of the first.
    std::optional<CModelProblemSettings> AttachToOpenProblems();
    // The same for the problems that name `path` (the model file being read:
    // the document takes its path only after reading).
    std::optional<CModelProblemSettings> AttachToOpenProblems(const std::string& path);
    void DetachFromOpenProblems();
};

// 1 when v can be removed by joining its two edges into one edge of the same
// label and kind on which v lies (within tol), or when v is a point vertex
// or its first side is a cut edge (the mesh goes first); else 0.
int CanMergeAtVertex(const CModelVertex* v, double tol);
