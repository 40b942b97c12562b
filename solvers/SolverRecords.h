// The records of a solver stage's own mesh model: the node records that carry
// the equations (generic over the value kind, EliminationValues.h), the
// vertices, edges and blocks read from the model file, and the property
// records of the labels.
//
// Nodes split into block interior nodes (plain TSolverNode, eliminated with
// their block) and interface nodes: the model's vertices and the inner nodes
// of its edges.  An interface node has two diagonals: `diagonal` is dM, the
// diagonal of the preconditioning part M, and dN that of the remainder N.
// Along an edge every inner node couples to the next node of the chain (the
// next inner node, the last one to the edge's end vertex) with cM in M and cN
// in N; the coupling of the start vertex with the first inner node (or with
// the end vertex when the edge has no inner node) is held by the edge.
//
// A block works on a copy of its boundary: its boundary records, one
// edge-node record per boundary node in the order of the block's boundary
// ring, each coupled to the following record, and a slot per record naming
// the vertex or edge node it copies.  A contour that runs along both sides of
// a slit or bridge lists the same vertex or edge node twice; the copies are
// separate records and their contributions are added when they go back
// (ScalarSolver.h, ScatterBoundary).  Since every block has records of its
// own, blocks can be built and solved on several threads at once; only the
// additions into the interface nodes are made in block order by one thread.
//
// The geometry is a planar map as the model file stores it: an edge has two
// sides, side 0 from its start vertex to its end vertex and side 1 back; the
// sides leaving a vertex form a ring through `next`, and a block's boundary
// is walked as side, then the next of its twin.
//
// Records are owned by the stage object (arrays sized once when the model
// file is read, never moved afterwards) and belong to the solving thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "foundation/ItemPool.h"
#include "foundation/SplineCurve.h"
#include "solvers/Elimination.h"

// --- node records of every value kind ---

// The interface part: the node part followed by the fixed flag, dN and the
// values of the interface iteration.
template <class V> struct TInterfaceNode : TSolverNode<V> {
    std::int32_t fixed;            // 1 when the value is prescribed (it is then held in w)
    typename V::Diagonal dN;       // diagonal of the remainder N
    typename V::Vector r;          // residual
    typename V::Vector rPrev;      // previous residual
    typename V::Vector yPrev;      // previous iterate
    typename V::Vector p;          // remainder product N z
};

// An inner node of an edge (and a record of the work array).
template <class V> struct TEdgeNode : TInterfaceNode<V> {
    typename V::Coupling s;        // start-vertex factor of the chain factorisation
    typename V::Coupling cM;       // coupling to the next node of the chain, in M
    typename V::Coupling cN;       // the same in N
};

// A coupling of a block's boundary (pool element): with an interior node of
// the block, or with another boundary node.
template <class V> struct TBoundaryCoupling {
    TEdgeNode<V>* boundary;        // a record of the work array; first, so bit 0 stays clear
    TSolverNode<V>* other;         // an interior node or another work record
    typename V::Coupling a;        // rows at the boundary node
};

// A coupling of a block's boundary in the form the iteration walks (after
// TakeBlockFactor): the boundary record by its place in the block's boundary
// array, and the other end by its position in the block's interior factor
// (a coupling with the interior) or by its place in the boundary array.
template <class V> struct TBlockLink {
    std::uint32_t boundary;
    std::uint32_t other;
    typename V::Coupling a;        // rows at the boundary node
};

// After a block's interior is eliminated: its factor (the pool `factors`)
// and its boundary couplings (the pools boundaryToInterior and
// boundaryToBoundary) in the form the iteration walks - the compact factor
// and the links in the pools' order - and the pools' chunks given back.
// The iteration then reads no interior node: the interior's work values are
// an array by position in the factor.
template <class Block> void TakeBlockFactor(Block& block)
{
    using Link = std::remove_reference_t<decltype(block.interiorLinks[0])>;
    using Values = typename decltype(block.factor)::Values;
    using Coupling = TBoundaryCoupling<Values>;
    using Record = std::remove_reference_t<decltype(block.boundary[0])>;
    block.factor.Take(block.eliminatedHead, block.factors);
    const std::size_t interiorCount = static_cast<std::size_t>(block.interiorCount);
    const std::size_t boundaryCount = static_cast<std::size_t>(block.boundaryCount);
    if (block.factor.Size() != interiorCount)
        throw fw::IdError(IDS_INTERNAL_ERROR);
    std::vector<std::uint32_t> position(interiorCount);
    for (std::size_t i = 0; i < interiorCount; ++i) {
        const std::ptrdiff_t at = block.factor.NodeAt(i) - block.interior;
        if (at < 0 || static_cast<std::size_t>(at) >= interiorCount)
            throw fw::IdError(IDS_INTERNAL_ERROR);
        position[static_cast<std::size_t>(at)] = static_cast<std::uint32_t>(i);
    }
    const Record* records = boundaryCount > 0 ? &block.boundary[0] : nullptr;
    auto placeOf = [&](const TSolverNode<Values>* record) {
        const std::ptrdiff_t at = static_cast<const Record*>(record) - records;
        if (!records || at < 0 || static_cast<std::size_t>(at) >= boundaryCount)
            throw fw::IdError(IDS_INTERNAL_ERROR);
        return static_cast<std::uint32_t>(at);
    };
    auto take = [&](CItemPool& pool, std::vector<Link>& links, bool interior) {
        links.clear();
        links.reserve(static_cast<std::size_t>(pool.GetCount()));
        CDensePoolWalk walk(pool);
        for (void* item = walk.First(); item; item = walk.Next()) {
            const auto& c = *static_cast<const Coupling*>(item);
            std::uint32_t other;
            if (interior) {
                const std::ptrdiff_t at = c.other - block.interior;
                if (at < 0 || static_cast<std::size_t>(at) >= interiorCount)
                    throw fw::IdError(IDS_INTERNAL_ERROR);
                other = position[static_cast<std::size_t>(at)];
            } else {
                other = placeOf(c.other);
            }
            links.push_back({placeOf(c.boundary), other, c.a});
        }
        pool.FreeAll();
    };
    take(block.boundaryToInterior, block.interiorLinks, true);
    take(block.boundaryToBoundary, block.boundaryLinks, false);
}

using CSolverNode = TSolverNode<CRealValues>;
using CInterfaceNode = TInterfaceNode<CRealValues>;
using CEdgeNode = TEdgeNode<CRealValues>;
using CCouplingEntry = TCouplingEntry<CRealValues>;
using CFactorEntry = TFactorEntry<CRealValues>;
using CBoundaryCoupling = TBoundaryCoupling<CRealValues>;
using CHalf = THalf<CRealValues>;

// --- property records, one per label that blocks, edges or vertices use ---

struct CBlockProperty {
    // MaterialCurve and SourceCurve: the value is a curve of the solution
    // (magnetostatics: H over B; heat transfer: lambda(T), q(T)); the curve
    // then stands for k1, k2 or the source.
    enum : std::uint8_t { Material = 1, Source = 2, Coercive = 4, Polar = 0x10, MaterialCurve = 0x20, SourceCurve = 0x40 };
    std::uint8_t flags = 0;
    float k1 = 0, k2 = 0;          // material values along the material axes
    float source = 0;
    float c1 = 0, c2 = 0;          // coercive force along the material axes
    CSplineCurve materialCurve;
    CSplineCurve sourceCurve;

    bool HasMaterialCurve() const { return (flags & MaterialCurve) != 0; }
    bool HasSourceCurve() const { return (flags & SourceCurve) != 0; }
};

struct CEdgeProperty {
    enum : std::uint8_t { Prescribed = 1, SurfaceSource = 2, Convection = 4, EqualPotential = 8 };
    std::uint8_t flags = 0;
    float u0 = 0, a = 0, b = 0;    // prescribed value U0 + a x + b y
    float surfaceSource = 0;
    float ambient = 0;             // ambient temperature of convection (K)
    float alpha = 0;               // heat-transfer coefficient
    // Radiation (the Convection flag covers both): ambient temperature (K)
    // and coefficient, the emissivity times the Stefan-Boltzmann constant.
    float radiationAmbient = 0;
    float beta = 0;
};

struct CVertexProperty {
    enum : std::uint8_t { Prescribed = 1, PointSource = 2 };
    std::uint8_t flags = 0;
    float value = 0;
    float pointSource = 0;
};

// A label of the model file, while the labels are resolved.
struct CMeshLabel {
    enum : std::uint8_t { Vertex = 1, Edge = 2, Block = 4 };  // usage (the file's bits reversed)
    std::uint8_t usage = 0;
    int vertexProperty = -1;       // indices into the stage's property arrays
    int edgeProperty = -1;
    int blockProperty = -1;
    char name[17] = {};            // 16 bytes and a terminator
};

struct CModelFileRecords;
// The label table of a model file with each label's usage bits reversed
// into CMeshLabel's; the properties unresolved.
std::vector<CMeshLabel> MeshLabelsOf(const CModelFileRecords& records);

// --- the planar map ---

struct CSolverVertex;
struct CSolverEdge;
struct CSolverBlock;

struct CHalfSide {
    std::uint8_t side = 0;         // 0 or 1
    CHalfSide* next = nullptr;     // the next side leaving the same vertex
    CSolverVertex* end = nullptr;  // the vertex at which this side ends
    CSolverBlock* block = nullptr; // the block whose boundary holds this side; null for none
    CSolverEdge* edge = nullptr;   // the edge of this side
};

struct CSolverVertex : CInterfaceNode {
    enum : std::uint16_t { Active = 1, PointSource = 2, GroupMember = 4, Representative = 8 };
    std::uint16_t vflags;
    CSolverVertex* representative; // of its equal-potential group (members)
    CHalfSide* side;               // one side leaving it (after the checks: the first of an active edge)
    const CVertexProperty* property;
    std::int32_t label;            // mesh-label index, -1 for none
};

struct CSolverEdge {
    enum : std::uint16_t {
        Active = 1,
        Prescribed = 2,
        SurfaceSource = 4,
        Convection = 8,
        Straight = 0x10,
        EqualPotential = 0x20,
        Visited = 0x40,            // while equal-potential groups are merged
    };
    std::uint16_t flags = 0;
    // The chain coupling between the start vertex and the first inner node
    // (the end vertex when there is none): cM, after the chain factorisation
    // the condensed coupling between the two end vertices; and cN.
    double condensed = 0;
    double remainder = 0;
    CSolverVertex* representative = nullptr;  // equal-potential edges: the group's representative
    std::int32_t innerCount = 0;
    CEdgeNode* nodes = nullptr;               // innerCount inner nodes, from start to end vertex (the stage's area)
    const CEdgeProperty* property = nullptr;
    std::int32_t label = -1;
    CHalfSide side[2];

    CSolverVertex* StartVertex() const { return side[1].end; }
    CSolverVertex* EndVertex() const { return side[0].end; }
};

// Where a boundary record of a block came from.
struct CBoundarySlot {
    CInterfaceNode* source = nullptr;  // the vertex or edge inner node the record copies
    CSolverVertex* vertex = nullptr;   // the source when it is a vertex, else null
    double* cM = nullptr;              // the chain coupling of the segment to the next record
    double* cN = nullptr;
};

inline CHalfSide* Twin(CHalfSide* s) { return &s->edge->side[1 - s->side]; }
inline const CHalfSide* Twin(const CHalfSide* s) { return &s->edge->side[1 - s->side]; }
// The vertex a side leaves.
inline CSolverVertex* Origin(const CHalfSide* s) { return Twin(s)->end; }

struct CSolverBlock {
    enum : std::uint16_t { Active = 1, HasSource = 2, HasCoercive = 4, Polar = 0x10 };

    CSolverBlock()
    {
        InitList(ringHead);
        InitList(eliminatedHead);
    }
    CSolverBlock(const CSolverBlock&) = delete;
    CSolverBlock& operator=(const CSolverBlock&) = delete;

    std::uint16_t flags = 0;
    std::int32_t interiorCount = 0;
    std::int32_t meshEdgeCount = 0;
    std::int32_t boundaryCount = 0;
    std::int32_t label = -1;
    bool pointBlock = false;
    CHalfSide* boundaryStart = nullptr;  // null for a point block and the outer block
    const CBlockProperty* property = nullptr;
    CSolverNode* interior = nullptr;     // its interiorCount nodes in the stage's interior area
    // Its boundary records and their slots (boundaryCount of each, from
    // GatherBoundary on), and its coupling entries by ordinal while its mesh
    // is read and condensed (boundary segments first).
    std::unique_ptr<CEdgeNode[]> boundary;
    std::vector<CBoundarySlot> boundarySlots;
    std::vector<CCouplingEntry*> entries;

    // While the block is built and eliminated: its couplings, factor and
    // boundary couplings in pools; TakeBlockFactor moves the last two into
    // `factor` and the links and empties the pools.
    CItemPool couplings{sizeof(CCouplingEntry)};
    CItemPool factors{sizeof(CFactorEntry)};
    CItemPool boundaryToInterior{sizeof(CBoundaryCoupling)};
    CItemPool boundaryToBoundary{sizeof(CBoundaryCoupling)};
    CSolverNode ringHead{};              // nodes still to eliminate
    CSolverNode eliminatedHead{};        // eliminated nodes in elimination order
    TCompactFactor<CRealValues> factor;  // the interior's factor
    std::vector<TBlockLink<CRealValues>> interiorLinks;  // boundary couplings with the interior
    std::vector<TBlockLink<CRealValues>> boundaryLinks;  // with other boundary records
};

// The record types of the scalar stage's mesh model (MeshStage.h).
struct CScalarMeshTypes {
    using Values = CRealValues;
    using Node = CSolverNode;
    using Vertex = CSolverVertex;
    using Edge = CSolverEdge;
    using Block = CSolverBlock;
    using HalfSide = CHalfSide;
    using BlockProperty = CBlockProperty;
    using EdgeProperty = CEdgeProperty;
    using VertexProperty = CVertexProperty;
    static constexpr std::uint16_t StraightEdge = CSolverEdge::Straight;
};
