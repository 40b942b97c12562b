// The geometry and rules that the scalar derivative stage's walks share
// (ScalarDerivatives.cpp, ScalarDerivativeCorrections.cpp): directions and
// normals of edges, the agreement test of two sides, the heat an edge gives
// off, and the frame of one side of an interface.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/Geometry.h"
#include "solvers/ScalarDerivatives.h"
#include "solvers/SolverRecords.h"

namespace scalar_derivatives {

inline constexpr double kPi = 3.14159265358979323846;

// Two numbers agree when they differ by at most 5 percent of their sizes:
// only then are the two sides of an interface made continuous, so that real
// jumps stay.
inline bool Agree(double p, double q)
{
    return std::abs(p - q) <= 0.05 * (std::abs(p) + std::abs(q));
}

inline CPointD Normalized(double x, double y)
{
    const double l = std::hypot(x, y);
    return l > 0 ? CPointD{x / l, y / l} : CPointD{0, 0};
}

// The direction in which side s leaves its start vertex: towards the first
// node along it (the chord for a straight edge, nearly the tangent for an arc).
inline CPointD EdgeDirection(const CHalfSide* s)
{
    const CSolverEdge& edge = *s->edge;
    const CSolverVertex* from = Origin(s);
    const std::int32_t n = edge.innerCount;
    const CSolverNode* to = s->end;
    if (n > 0 && edge.nodes)
        to = s->side == 0 ? static_cast<const CSolverNode*>(&edge.nodes[0]) : &edge.nodes[n - 1];
    return {static_cast<double>(to->x) - from->x, static_cast<double>(to->y) - from->y};
}

// The unit normal of an edge at inner node k: the chord of the node's two
// chain neighbours turned by -90 degrees, (dy, -dx) for the direction from
// the start vertex towards the end vertex.  For a straight edge this is the
// normal of the whole chord.
inline CPointD EdgeNormalAt(const CSolverEdge& edge, std::int32_t k)
{
    const CSolverNode* a = edge.StartVertex();
    const CSolverNode* b = edge.EndVertex();
    if (!(edge.flags & CSolverEdge::Straight)) {
        if (k > 0)
            a = &edge.nodes[k - 1];
        if (k + 1 < edge.innerCount)
            b = &edge.nodes[k + 1];
    }
    return Normalized(static_cast<double>(b->y) - a->y, static_cast<double>(a->x) - b->x);
}

// The heat flux an edge gives off at temperature t: convection and radiation.
inline double ConvectedAndRadiated(const CEdgeProperty& p, double t)
{
    const double tr = p.radiationAmbient;
    return p.alpha * (t - p.ambient) + p.beta * (t * t * t * t - tr * tr * tr * tr);
}

}  // namespace scalar_derivatives

// The matrix P of one side of an interface: it maps the field vector g to the
// pair (a, b) of its normal flux and its tangential field.
struct CScalarDerivatives::Frame {
    double m[2][2] = {};
    CPointD Apply(CPointD g) const { return {m[0][0] * g.x + m[0][1] * g.y, m[1][0] * g.x + m[1][1] * g.y}; }
    CPointD Inverse(CPointD ab, CPointD fallback) const
    {
        const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
        if (det == 0.0 || !std::isfinite(det))
            return fallback;
        return {(m[1][1] * ab.x - m[0][1] * ab.y) / det, (m[0][0] * ab.y - m[1][0] * ab.x) / det};
    }
};
