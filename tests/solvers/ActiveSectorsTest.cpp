// The sectors of a vertex's ring: which sides close a sector, and the vertex
// classes, on rings written as strings (one letter per side: 'i' interface,
// 'j' interface with a jump, '-' plain side in an active block, 'o' plain side
// in an inactive block).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solvers/ActiveSectors.h"

namespace {

std::vector<CRingSide> Ring(const std::string& text)
{
    std::vector<CRingSide> ring;
    for (char c : text) {
        CRingSide s;
        s.edgeClass = c == 'i' ? kEdgeInterface : c == 'j' ? (kEdgeInterface | kEdgeJump) : 0;
        s.activeBlock = c != 'o';
        ring.push_back(s);
    }
    return ring;
}

struct SectorCase {
    const char* ring;
    std::uint8_t bit;
    std::vector<std::size_t> ends;
    std::uint8_t cls;
};

TEST(ActiveSectors, SectorEndsAndClassesOfRings)
{
    const SectorCase cases[] = {
        // No interface, all active: one sector closed by the first side.
        {"---", kEdgeInterface, {0}, 0},
        // One interface inside the active region: still one sector (the start side).
        {"-i-", kEdgeInterface, {1}, 0},
        // Two interfaces: two sectors, walking from after the first one.
        {"-i-i", kEdgeInterface, {3, 1}, kSeveralSectors},
        // An interface and the outside: the first inactive side closes a sector.
        {"i-o-", kEdgeInterface, {2, 0}, kSeveralSectors | kTouchesInactive},
        // Only the outside: one sector, touching it.
        {"-o-", kEdgeInterface, {1, 0}, kTouchesInactive},
        // Two inactive sides count once.
        {"io-o", kEdgeInterface, {1, 0}, kSeveralSectors | kTouchesInactive},
        // Interfaces that are not jumps share one value.
        {"i-j-i", kEdgeJump, {2}, kSeveralSectors},
        {"j-j-i", kEdgeJump, {2, 0}, kSeveralSectors | kSeveralJumpSectors},
    };
    for (const SectorCase& c : cases) {
        const std::vector<CRingSide> ring = Ring(c.ring);
        EXPECT_EQ(SectorEnds(ring, c.bit), c.ends) << c.ring;
        EXPECT_EQ(ClassifyVertex(ring), c.cls) << c.ring;
    }
    EXPECT_TRUE(SectorEnds({}, kEdgeJump).empty());
}

TEST(ActiveSectors, InterfaceEdgesAndAgreeingValues)
{
    EXPECT_TRUE(IsInterfaceEdge(true, true, true, false, true));
    EXPECT_TRUE(IsInterfaceEdge(true, true, true, true, false));
    EXPECT_FALSE(IsInterfaceEdge(true, true, true, false, false));
    EXPECT_FALSE(IsInterfaceEdge(true, true, false, true, true));
    EXPECT_FALSE(IsInterfaceEdge(false, true, true, true, true));
    EXPECT_TRUE(MaterialValuesAgree(0, 0));
    EXPECT_TRUE(MaterialValuesAgree(1000, 1001.9));
    EXPECT_FALSE(MaterialValuesAgree(1000, 1002.1));
    EXPECT_FALSE(MaterialValuesAgree(0, 1e-30));
}

}  // namespace
