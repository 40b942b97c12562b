// The nodal field derivatives: a linear field is recovered exactly from any
// ring of neighbours that spans the plane; neighbours on one line (or a
// single neighbour) give 0, never a division by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "postproc/core/GradientRecovery.h"

namespace {

// A node at (x0, y0) with a ring of halves ending at `around`; every node
// carries E = (a x + b y, c x + d y) in its first two sector floats.
struct Star {
    CResultNode centre;
    std::vector<CResultNode> around;
    std::vector<CResultMeshEdge> edges;

    Star(float x0, float y0, const std::vector<std::array<float, 2>>& points, double a, double b, double c, double d)
        : around(points.size()), edges(points.size())
    {
        auto field = [&](CResultNode& n) {
            n.f[1] = static_cast<float>(a * n.x + b * n.y);
            n.f[2] = static_cast<float>(c * n.x + d * n.y);
        };
        centre.x = x0;
        centre.y = y0;
        field(centre);
        for (std::size_t i = 0; i < points.size(); ++i) {
            around[i].x = points[i][0];
            around[i].y = points[i][1];
            field(around[i]);
            edges[i].half[0].end = &around[i];
            edges[i].half[0].next = &edges[(i + 1) % points.size()].half[0];
        }
        centre.incident = edges.empty() ? nullptr : &edges[0].half[0];
    }
};

}  // namespace

TEST(GradientRecovery, ALinearFieldIsRecoveredExactlyInMetres)
{
    // Distances in millimetres (1000 model units per metre): the gradient is per metre.
    const Star star(10, 20, {{12, 20}, {11, 23}, {7, 21}, {9, 16}, {13, 18}}, 3.0, -1.0, 2.0, 5.0);
    const std::array<float, 3> g = SolveGradient2x2(LeastSquaresRingSums2(star.centre, 1), 1000.0);
    EXPECT_NEAR(g[0], 3000.0, 1e-2);
    EXPECT_NEAR(g[1], 5000.0, 1e-2);
    EXPECT_NEAR(g[2], 500.0, 1e-2);  // (b + c) / 2
}

TEST(GradientRecovery, CollinearOrSingleNeighboursGiveZero)
{
    const std::vector<std::vector<std::array<float, 2>>> rings = {
        {{1, 1}, {2, 2}, {-1, -1}},  // all on the line y = x through the node
        {{1, 0}},                    // one neighbour
        {},                          // none
    };
    for (const auto& ring : rings) {
        const Star star(0, 0, ring, 1.0, 2.0, 3.0, 4.0);
        const std::array<float, 3> g = SolveGradient2x2(LeastSquaresRingSums2(star.centre, 1), 1.0);
        EXPECT_EQ(g[0], 0.0f);
        EXPECT_EQ(g[1], 0.0f);
        EXPECT_EQ(g[2], 0.0f);
    }
}
