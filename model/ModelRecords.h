// The records of a geometric model and of its mesh, kept in element pools
// (foundation/ItemPool.h) owned by CModelDoc.
//
// The model is a planar subdivision held as a half-edge structure:
//  - every edge has two directed sides; side 0 runs from the start vertex A
//    (the vertex of side 1) to the end vertex B (the vertex of side 0), side 1
//    back; the twin of a side is the other side of the same edge, and the
//    origin of a side is its twin's vertex;
//  - the sides that leave a vertex form a ring through pNext, sorted clockwise
//    (each side's direction is reached from the previous one by turning
//    clockwise), so that twin(s)->pNext is the next side of the contour that
//    lies to the left of s;
//  - the sides of one closed contour all carry the block of that contour,
//    which lies on their left.  A region with holes is one block for its outer
//    contour (no owner, counter-clockwise) plus one block per hole contour
//    (owner = the region, clockwise round its island), chained through pNext
//    from the region.  The outer block is the unbounded region: no contour, no
//    owner; its holes are the outside contours of the top-level pieces.
//  - a vertex with no edge is a point vertex; it owns a point block (a
//    one-vertex contour) that is a hole of the region containing it.
// An arc edge runs counter-clockwise round its centre from A to B.
//
// Records are plain bytes: pools hand them out zero-filled and the model file
// relocates them by copying (CItemPool::Defragment), so they hold no C++
// objects.  Every record keeps bit 0 of its first 32-bit word clear while it
// is in use (the pool's marker).  A block's two mesh pools are owned through
// raw pointers, created by CModelDoc::InitBlockMesh and deleted with the block.
// Coordinates, radii and spacings are in model units (the document's length
// unit).
#pragma once

#include <cstddef>
#include <cstdint>

class CItemPool;
struct CEdgeSide;
struct CModelBlock;
struct CMeshSide;

// Vertex flags (CModelVertex::nFlags).  Bit 0 is the pool marker.
enum : std::uint16_t {
    VF_SELECTED = 0x02,
    VF_MARK = 0x04,          // MarkSelection
    VF_MESHNODE = 0x08,      // lies on a meshed block, counted in m_nMeshNodes
    VF_USERSPACING = 0x10,   // the spacing was entered (else automatic)
    VF_POINT = 0x20,         // no edge ends here; pPointBlock is its point block
    VF_AUX = 0x40,           // made by block splitting, removed with the mesh
    VF_NEW = 0x80,           // made by the insertion under way
    VF_MOVEMARK = 0x100,     // Move: the vertex moves
    VF_COPYSELECT = 0x200,   // Duplicate: made for a copy of a selected vertex
    // The same bit under the names of the other commands that mark vertices.
    // The commands never run inside one another, and each starts and ends
    // with the bit clear (CCommandMarks, ClearDuplicateMarks).
    VF_DELETEMARK = VF_MOVEMARK,  // Delete: goes when no drawn edge is left at it
    VF_COPYMARK = VF_MOVEMARK,    // Duplicate: copied
};

// Edge flags (CModelEdge::nFlags).
enum : std::uint16_t {
    EF_SELECTED = 0x02,
    EF_MESHNODES = 0x08,     // carries counted mesh nodes
    EF_CUT = 0x10,           // made by block splitting, removed with the mesh
    EF_PENDING = 0x20,       // in m_pendingEdges, still to be inserted
    EF_MARK = 0x40,          // the edge mark of Delete, Move and Duplicate (below)
    EF_MOVED = 0x80,         // wholly moved during a move
    EF_MATCHED = 0x100,      // made, or found already present, by an insertion
    // Duplicate Selection, while it makes its copies (never in a file):
    EF_COPYPIECE = 0x200,    // a piece of the copy under way
    EF_COPYSELECT = 0x400,   // a piece of a copy of a selected edge
    EF_COPYBLOCK0 = 0x800,   // the region on side 0 copies a selected region
    EF_COPYBLOCK1 = 0x1000,  // the region on side 1 copies a selected region
    // EF_MARK under each command's name (one bit: the commands never nest,
    // and each starts and ends with it clear).
    EF_DELETEMARK = EF_MARK,   // Delete: the edge goes
    EF_MOVETOUCHED = EF_MARK,  // Move: an end of its drawn edge moves
    EF_COPYMARK = EF_MARK,     // Duplicate: copied
};

// Block flags (CModelBlock::nFlags).
enum : std::uint16_t {
    BF_SELECTED = 0x02,
    BF_FILEFLAG = 0x08,      // kept as read, never set or tested
    BF_MESHED = 0x10,
    BF_DEGENERATE = 0x20,    // every side has this block on both sides: no area
    BF_POINT = 0x40,         // one-vertex contour of a point vertex (also 0x20)
    BF_PART = 0x80,          // contour holds a cut edge (piece of a split block)
    // Move: of a region that the move touches / moves whole; of a contour
    // with a moved vertex / with every (non-auxiliary) vertex moved.
    BF_MOVETOUCHED = 0x100,
    BF_MOVEWHOLE = 0x200,
    BF_CONTOURTOUCHED = 0x400,
    BF_CONTOURWHOLE = 0x800,
    // Duplicate: an item of a selected region's chain (the bit of
    // BF_MOVETOUCHED; each command starts and ends with it clear).
    BF_COPYREGION = BF_MOVETOUCHED,
};

// Label usage bits (CModelLabel::nUsage).
enum : std::uint8_t {
    LU_BLOCK = 0x02,
    LU_EDGE = 0x04,
    LU_VERTEX = 0x08,
};

struct CModelVertex {
    std::uint16_t nFlags;
    float x;
    float y;
    union {
        CEdgeSide* pSide;           // one side leaving the vertex (entry to its ring)
        CModelBlock* pPointBlock;   // instead, for a point vertex (VF_POINT)
    };
    float fSpacing;                 // mesh spacing, 0 = none
    std::int16_t nLabel;            // ordinal in m_labels, -1 for none
};

struct CEdgeSide {
    std::int32_t nSide;             // 0 or 1: which side of its edge this is
    CEdgeSide* pNext;               // next side clockwise in the origin's ring
    CModelVertex* pVertex;          // where the side ends
    CModelBlock* pBlock;            // the block on the left of the side
};

struct CModelEdge {
    std::uint16_t nFlags;
    std::int16_t nLabel;            // ordinal in m_labels, -1 for none
    float fRadius;                  // 0 for a straight edge
    float cx;                       // arc centre (meaningless when straight)
    float cy;
    CEdgeSide side[2];
};

struct CModelBlock {
    std::uint16_t nFlags;
    std::uint16_t nInnerNodes;      // inner mesh nodes
    std::uint16_t nMeshEdges;
    std::int16_t nLabel;            // ordinal in m_labels, -1 for none
    // Hole: the region it bounds; point block: the region holding the point;
    // part: the block it was cut from; null for a region and the outer block.
    CModelBlock* pOwner;
    // Region: its first hole; hole: the next hole of the same owner.
    CModelBlock* pNext;
    union {
        CEdgeSide* pStart;          // one side of the contour (null: outer block)
        CModelVertex* pVertex;      // instead, for a point block (BF_POINT)
    };
    CItemPool* pMeshNodes;          // of CMeshNode
    CItemPool* pMeshEdges;          // of CMeshEdge
};

struct CModelLabel {
    std::uint8_t nUsage;            // LU_* bits; bit 0 is the pool marker
    char szName[17];                // at most 16 bytes and a terminating zero
};

struct CMeshNode {
    std::uint16_t nCode;            // bits 1..15: the mesher's working code
    float x;
    float y;
    CMeshSide* pSide;               // one side leaving the node
};

struct CMeshSide {
    std::uint8_t nSide;             // 0 or 1 (side 0 first: the pool marker bit stays clear)
    CMeshSide* pNext;               // next side in the ring of the node it leaves
    CMeshNode* pNode;               // where the side ends
};

struct CMeshEdge {
    CMeshSide side[2];
};

// --- side navigation ---

inline CModelEdge* EdgeOf(CEdgeSide* s)
{
    return reinterpret_cast<CModelEdge*>(reinterpret_cast<char*>(s - s->nSide) - offsetof(CModelEdge, side));
}
inline const CModelEdge* EdgeOf(const CEdgeSide* s)
{
    return reinterpret_cast<const CModelEdge*>(reinterpret_cast<const char*>(s - s->nSide) -
                                               offsetof(CModelEdge, side));
}
inline CEdgeSide* Twin(CEdgeSide* s) { return &EdgeOf(s)->side[1 - s->nSide]; }
inline const CEdgeSide* Twin(const CEdgeSide* s) { return &EdgeOf(s)->side[1 - s->nSide]; }
// The vertex the side leaves.
inline CModelVertex* Origin(const CEdgeSide* s) { return Twin(s)->pVertex; }
// The next side of the contour that lies to the left of s.
inline CEdgeSide* NextInContour(CEdgeSide* s) { return Twin(s)->pNext; }

inline CModelVertex* StartVertex(const CModelEdge* e) { return e->side[1].pVertex; }
inline CModelVertex* EndVertex(const CModelEdge* e) { return e->side[0].pVertex; }
inline bool IsArc(const CModelEdge* e) { return e->fRadius != 0.0f; }

inline CMeshEdge* MeshEdgeOf(CMeshSide* s)
{
    return reinterpret_cast<CMeshEdge*>(s - s->nSide);
}
inline CMeshSide* Twin(CMeshSide* s) { return &MeshEdgeOf(s)->side[1 - s->nSide]; }
