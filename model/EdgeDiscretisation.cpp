#include "model/EdgeDiscretisation.h"

#include <cmath>

#include "foundation/ItemPool.h"
#include "model/EdgeGeometry.h"
#include "model/ModelRecords.h"

namespace {

// 2^-23: below this relative grading the spacings count as equal.
constexpr double kEqualGrading = 1.1920928955078125e-7;

void Append(CItemPool* list, double x, double y)
{
    auto* node = static_cast<CEdgeNode*>(list->Alloc());
    node->x = static_cast<float>(x);
    node->y = static_cast<float>(y);
}

}  // namespace

int CountEdgeNodes(const CModelEdge* edge, CItemPool* list)
{
    return CountEdgeNodesWithSpacings(edge, StartVertex(edge)->fSpacing, EndVertex(edge)->fSpacing, list);
}

int CountEdgeNodesWithSpacings(const CModelEdge* edge, float startSpacing, float endSpacing, CItemPool* list)
{
    const CModelVertex* start = StartVertex(edge);
    const CModelVertex* end = EndVertex(edge);
    const double a = startSpacing;
    const double c = endSpacing;
    if (!(a > 0.0) || !(c > 0.0))
        return -1;  // also a NaN spacing

    // Number of segments of a geometric progression whose first segment is
    // near a and whose last is near c.
    const double L = EdgeLength(edge);
    const double g = (c - a) / (2.0 * L);
    double x;
    if (-kEqualGrading < g && g < kEqualGrading)
        x = 2.0 * L / (a + c);
    else
        x = std::log(c / a) / (2.0 * std::log(g + std::sqrt(g * g + 1.0)));
    // A zero-length edge with equal spacings gives 0/0: no segment.
    if (std::isnan(x))
        return 0;
    const double rounded = std::floor(x + 0.5);  // halves round upwards
    if (rounded < 2.0)
        return 0;
    if (rounded - 1.0 > kMaxEdgeNodes)
        return -1;
    const int n = static_cast<int>(rounded);
    if (!list)
        return n - 1;

    // Growth ratio of successive segments and the first segment's share.
    const double q = std::pow(c / a, 1.0 / n);
    const double t = q == 1.0 ? 1.0 / n : (1.0 - q) / (1.0 - std::pow(q, n));
    if (!IsArc(edge)) {
        double px = start->x;
        double py = start->y;
        double sx = t * (double(end->x) - start->x);
        double sy = t * (double(end->y) - start->y);
        for (int k = 1; k < n; ++k) {
            px += sx;
            py += sy;
            Append(list, px, py);
            sx *= q;
            sy *= q;
        }
    } else {
        // Turn the radius vector counter-clockwise about the centre; L / r
        // is the angle the arc subtends.
        double phi = t * L / edge->fRadius;
        double vx = double(start->x) - edge->cx;
        double vy = double(start->y) - edge->cy;
        for (int k = 1; k < n; ++k) {
            const double cs = std::cos(phi);
            const double sn = std::sin(phi);
            const double nx = vx * cs - vy * sn;
            const double ny = vx * sn + vy * cs;
            vx = nx;
            vy = ny;
            Append(list, edge->cx + vx, edge->cy + vy);
            phi *= q;
        }
    }
    return n - 1;
}

float SmallestEdgeSpacing(const CModelEdge* edge)
{
    // Equal spacings s give floor(L / s + 0.5) segments, which is at most
    // kMaxEdgeNodes + 1 while s > L / (kMaxEdgeNodes + 1.5).  The float
    // nearest to that bound is moved to the first one the counting accepts;
    // a few steps at most, bounded all the same.
    const double bound = EdgeLength(edge) / (kMaxEdgeNodes + 1.5);
    auto accepted = [edge](float s) { return CountEdgeNodesWithSpacings(edge, s, s, nullptr) >= 0; };
    float s = static_cast<float>(bound);
    for (int n = 0; n < 64 && !accepted(s); ++n)
        s = std::nextafter(s, HUGE_VALF);
    for (int n = 0; n < 64 && s > 0.0f && accepted(std::nextafter(s, 0.0f)); ++n)
        s = std::nextafter(s, 0.0f);
    return s;
}
