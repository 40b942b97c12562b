// Active sets and sectors of the derivative stages: which edges separate
// materials, and how the ring of sides round a vertex falls into sectors
// that get a field of their own.
//
// Both derivative stages (scalar and stress) fit their field at a node from
// the node's mesh neighbours.  Across a material interface the field may
// jump, so a vertex keeps one value per sector of its ring: the sides between
// two interface sides form one sector, and the first side that lies in an
// inactive block also closes one (the region outside the active set is a
// boundary of its own).  The module works on the ring as a list of
// CRingSide, so it serves every stage's records alike.
//
//   std::vector<CRingSide> ring = ...;             // from the vertex's first side on
//   std::uint8_t cls = ClassifyVertex(ring);
//   for (std::size_t end : SectorEnds(ring, kEdgeJump)) ...  // the sides that close a run
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Edge classes.
inline constexpr std::uint8_t kEdgeInterface = 1;  // active between two active blocks of different material
inline constexpr std::uint8_t kEdgeJump = 2;       // the field may jump across it

// Vertex classes.
inline constexpr std::uint8_t kSeveralSectors = 1;      // several records in the final body
inline constexpr std::uint8_t kSeveralJumpSectors = 2;  // several values computed
inline constexpr std::uint8_t kTouchesInactive = 4;     // a side lies in an inactive block

// One side of a vertex's ring: its edge's class and whether the block that
// fills the sector before it is active.
struct CRingSide {
    std::uint8_t edgeClass = 0;
    bool activeBlock = false;
};

// An active edge separates materials when both its blocks are active and the
// edge carries a label or the two blocks carry different labels.
inline bool IsInterfaceEdge(bool active, bool block0Active, bool block1Active, bool labelled,
                            bool differentBlockLabels)
{
    return active && block0Active && block1Active && (labelled || differentBlockLabels);
}

// Two material values agree when they differ by at most 0.001 of their sizes
// (two zeros agree).
inline bool MaterialValuesAgree(double a, double b)
{
    return !(std::abs(a - b) > 0.001 * (std::abs(a) + std::abs(b)));
}

// The vertex class of a ring: several sectors when the interface sides and
// (once) the sides in inactive blocks count more than one; several jump
// sectors likewise with the jump sides.
std::uint8_t ClassifyVertex(std::span<const CRingSide> ring);

// The positions of the sides that close a sector, in walking order.  The walk
// starts after the first side whose class has `bit` (position 0 when none
// has) and goes once round; a side closes a sector when its class has `bit`,
// when it is the first side met in an inactive block, and the start side
// closes the last one.  Sector k holds the sides after the end of sector
// k - 1 up to its own end.
std::vector<std::size_t> SectorEnds(std::span<const CRingSide> ring, std::uint8_t bit);
