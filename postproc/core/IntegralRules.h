// The small pieces the families' integrands share: plane vectors of
// doubles, the doubled signed area of a triangle of node records, and the
// sum over a triangle's three corner pairs.  Included by the integral
// kernels only (the family files and the region walk).
#pragma once

#include "foundation/Geometry.h"
#include "postproc/core/ResultRecords.h"

namespace integral_rules {

using V2 = CPointD;

inline double Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline V2 Plus(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 Times(V2 a, double c) { return {a.x * c, a.y * c}; }

// Positive when the corners run counter-clockwise.
inline double TwiceArea(const CResultNode& n1, const CResultNode& n2, const CResultNode& n3)
{
    const double x1 = n1.x, y1 = n1.y, x2 = n2.x, y2 = n2.y, x3 = n3.x, y3 = n3.y;
    return (x1 - x3) * (y2 - y3) - (y1 - y3) * (x2 - x3);
}

// Sum over the three corner pairs (i, j) with k the third corner.
template <class F>
double PairSum(F f)
{
    return f(0, 1, 2) + f(1, 2, 0) + f(2, 0, 1);
}

}  // namespace integral_rules
