// The records of a results document: the model's vertices, edges (each split
// into two sides, half-edges) and blocks, with the mesh inside them and the
// values of the results file laid onto it.  Every postprocessor family uses
// these records; what differs is how many of a node's six floats belong to
// the node itself and how many to the block's sector (CResultsFamily).
//
// Navigation:
//   - the twin of a side is the other side of its edge (Twin);
//   - the start vertex of a side is the end vertex of its twin;
//   - the sides leaving a vertex form a closed ring through `next`;
//   - a block's boundary continues from a side to the next of its twin.
// Mesh edges inside a block work the same way: two halves each, the ring of
// halves leaving a node through `next`, the twin being the other half.
//
// Coordinates are model length units (file metres times the document's
// units per metre); field values are SI units.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/SplineCurve.h"

struct CResultNode;
struct CResultVertex;
struct CResultEdge;
struct CResultBlock;
struct CBlockProps;

// Floats of a node record: the first k belong to the node (scalar: the value,
// k = 1; stress: displacement x, y and temperature, k = 3; harmonic: A as
// Re, Im, k = 2), the other 6 - k to the sector of the block the node is
// seen from (scalar: field vector x, y and the field-gradient triple xx, yy,
// xy; stress: strain xx, yy, xy; harmonic: Re Bx, Re By, Im Bx, Im By).
inline constexpr int kNodeFloats = 6;
inline constexpr int kMaxSectorFloats = 5;

// A half of a mesh edge inside a block (the model editor has its own mesh
// records, CMeshSide and CMeshEdge, in its pools).
struct CResultMeshSide {
    std::uint8_t flags = 0;            // bit 0: which half (clear on the first); other bits: marks
    CResultMeshSide* next = nullptr;         // the next half leaving the same node
    CResultNode* end = nullptr;        // the node this half ends at
};

struct CResultMeshEdge {
    CResultMeshSide half[2];
    CResultMeshEdge()
    {
        half[0].flags = 0;
        half[1].flags = 1;
    }
};

inline CResultMeshSide* Twin(CResultMeshSide* h) { return (h->flags & 1) ? h - 1 : h + 1; }
inline const CResultMeshSide* Twin(const CResultMeshSide* h) { return (h->flags & 1) ? h - 1 : h + 1; }

struct CResultNode {
    std::uint32_t mark = 0;            // walker and drawing marks; zero after loading
    float x = 0.0f, y = 0.0f;
    float f[kNodeFloats] = {};
    CResultMeshSide* incident = nullptr;     // one half leaving the node
};

// A node on a model edge: also the sector floats seen from the block on the
// edge's side 1 (equal to the first set unless the edge is a material
// interface).
struct CResultEdgeNode : CResultNode {
    float second[kMaxSectorFloats] = {};
};

struct CResultSide {
    std::uint8_t side = 0;             // 0 or 1
    CResultSide* next = nullptr;       // the next side leaving this side's start vertex
    CResultVertex* end = nullptr;      // the vertex this side ends at
    CResultBlock* block = nullptr;     // the block this side bounds
    CResultEdge* edge = nullptr;       // the edge of this side
    float sector[kMaxSectorFloats] = {};  // the start vertex's record of this side's sector
};

inline CResultSide* Twin(CResultSide* s) { return s->side ? s - 1 : s + 1; }
inline const CResultSide* Twin(const CResultSide* s) { return s->side ? s - 1 : s + 1; }
inline CResultVertex* StartVertex(const CResultSide* s) { return Twin(s)->end; }

struct CResultVertex {
    enum : std::uint16_t { Active = 1, SeveralSectors = 2, Auxiliary = 4, EndsThermalEdge = 8 };
    std::uint32_t mark = 0;
    float x = 0.0f, y = 0.0f;
    float f[3] = {};                   // the node floats (the first k are used)
    CResultSide* side = nullptr;       // one side leaving the vertex
    std::uint16_t flags = 0;
    std::int16_t label = -1;
};

struct CResultEdge {
    enum : std::uint16_t {
        Active = 1,
        Thermal = 2,        // stress: a block on either side is thermal
        Interface = 4,      // material interface
        Cut = 8,
        BoundaryLine = 0x30,
    };
    std::uint16_t flags = 0;
    float radius = 0.0f;               // 0 for a straight edge
    float cx = 0.0f, cy = 0.0f;
    int nodeCount = 0;                 // inner mesh nodes
    CResultSide side[2];
    std::int16_t label = -1;

    CResultEdge()
    {
        side[0].side = 0;
        side[1].side = 1;
        side[0].edge = side[1].edge = this;
    }
    CResultEdge(const CResultEdge&) = delete;
    CResultEdge& operator=(const CResultEdge&) = delete;

    bool HasNodes() const { return !m_nodes.empty(); }
    // Node i: -1 the copy of the start vertex, 0 .. nodeCount - 1 the inner
    // nodes from the start vertex on, nodeCount the copy of the end vertex.
    CResultEdgeNode& Node(int i) { return m_nodes[static_cast<std::size_t>(i + 1)]; }
    const CResultEdgeNode& Node(int i) const { return m_nodes[static_cast<std::size_t>(i + 1)]; }
    void AllocateNodes() { m_nodes.assign(static_cast<std::size_t>(nodeCount) + 2, CResultEdgeNode{}); }
    CResultVertex* StartVertex() const { return side[1].end; }
    CResultVertex* EndVertex() const { return side[0].end; }

private:
    std::vector<CResultEdgeNode> m_nodes;
};

struct CResultBlock {
    enum : std::uint16_t {
        Active = 1,
        Thermal = 2,        // stress: conducting in the linked heat-transfer problem
        Conducting = 8,     // harmonic: conductivity not 0
        HasSource = 0x10,   // scalar and harmonic
    };
    std::uint16_t flags = 0;
    CResultSide* start = nullptr;      // one side of the boundary; null for a point block and the outside
    std::uint16_t innerCount = 0;
    std::uint16_t meshEdgeCount = 0;
    std::int16_t boundaryCount = -1;   // -1: unmeshed
    std::vector<CResultNode> inner;
    CResultEdgeNode* boundary = nullptr;  // the document's shared boundary buffer (active blocks)
    std::vector<CResultMeshEdge> meshEdges;
    CResultBlock* holeLink = nullptr;  // owner: its first hole; hole: the next hole of its owner
    CResultBlock* owner = nullptr;
    CBlockProps* props = nullptr;
    std::int16_t label = -1;
    CRect2f rect;                      // bounding rectangle of the nodes; empty: all FLT_MAX
    std::vector<float> minima, maxima;  // per quantity slot; FLT_MAX / -FLT_MAX when empty

    CResultBlock() = default;
    CResultBlock(const CResultBlock&) = delete;
    CResultBlock& operator=(const CResultBlock&) = delete;
};

// A block label's properties as the quantities of a family need them.  One
// record serves every family; each fills its own part.
struct CBlockProps {
    // Scalar family.
    enum : std::uint16_t { ScMaterial = 1, ScSource = 2, ScCurve = 8, ScPolar = 0x10 };
    // Stress family.
    enum : std::uint16_t {
        SaElastic = 1, SaThermal = 4, SaPolar = 0x10,
        SaPolarElastic = 0x20,     // the elasticity needs polar axes
        SaPolarAllowable = 0x40,   // the allowable stresses depend on the direction
        SaHeatConductor = 0x100,
    };
    // Harmonic family.
    enum : std::uint16_t { HePermeability = 1, HeSource = 2, HePolar = 0x10, HeTotalCurrent = 0x80 };

    std::uint16_t flags = 0;
    // Scalar material pair (harmonic: the reluctivities along the material axes).
    float m1 = 0.0f, m2 = 0.0f;
    CSplineCurve curve;                // scalar material curve; empty when unused
    // Stress: Ex, Ey, Ez, nu xy, nu xz, nu yz, G xy; alpha x, y, z, delta T,
    // T0; allowable stresses in the order of the tag-91 payload.
    float elastic[7] = {};
    float thermal[5] = {};
    float allowable[6] = {};
    // Stress, derived at opening: stiffness Cxx, Cxy, Cyy, Cxz, Cyz, Czz;
    // thermal stress coefficients x, y, z; the plane-stress out-of-plane
    // strain factors; the Mohr strength ratio.
    double stiffness[6] = {};
    double beta[3] = {};
    double ez1 = 0.0, ez2 = 0.0;
    double mohrRatio = 1.0;
    // Harmonic source (A/m^2, conductors: see the label resolver) and conductivity.
    float sourceRe = 0.0f, sourceIm = 0.0f;
    float conductivity = 0.0f;
};
