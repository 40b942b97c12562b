/*
 * Classifies a vertex's ring of sides and cuts it into sectors, counting the inactive sides as one
 * extra boundary however many there are.
 */
#include "solvers/ActiveSectors.h"

std::uint8_t ClassifyVertex(std::span<const CRingSide> ring)
{
    int interfaces = 0, jumps = 0;
    bool inactive = false;
    for (const CRingSide& s : ring) {
        interfaces += (s.edgeClass & kEdgeInterface) ? 1 : 0;
        jumps += (s.edgeClass & kEdgeJump) ? 1 : 0;
        inactive = inactive || !s.activeBlock;
    }
    const int h = inactive ? 1 : 0;
    std::uint8_t c = 0;
    // On a closed ring a single boundary still leaves one sector, so two are needed: one interface
    // side plus an inactive block gives 1 + 1 = 2.
    if (interfaces + h > 1)
        c |= kSeveralSectors;
    if (jumps + h > 1)
        c |= kSeveralJumpSectors;
    if (inactive)
        c |= kTouchesInactive;
    return c;
}

std::vector<std::size_t> SectorEnds(std::span<const CRingSide> ring, std::uint8_t bit)
{
    std::vector<std::size_t> ends;
    const std::size_t n = ring.size();
    if (n == 0)
        return ends;
    std::size_t first = 0;
    while (first < n && !(ring[first].edgeClass & bit))
        ++first;
    if (first == n)
        first = 0;
    bool inactiveUsed = false;
    for (std::size_t j = 1; j <= n; ++j) {
        // With n = 4, all blocks active and the bit at 1 and 3, first is 1, the walk visits 2, 3,
        // 0, 1 and the ends are 3, 1.
        const std::size_t at = (first + j) % n;
        bool closes = (ring[at].edgeClass & bit) != 0 || j == n;
        if (!ring[at].activeBlock && !inactiveUsed) {
            inactiveUsed = true;
            closes = true;
        }
        if (closes)
            ends.push_back(at);
    }
    return ends;
}
