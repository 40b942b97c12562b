// A material curve (flux density against field strength, a property against
// temperature) as a piecewise cubic, built from the curve item that the curve
// editor stores in a label's property stream.  Solver stages and postprocessor
// documents load their own curves and only read them afterwards; evaluation
// allocates nothing and keeps no state, so any thread may evaluate a curve.
//
// Segment k starts at x(k) (ascending); for d = t - x(k)
//   f(t)  = value + d (slope + d (c2 + d c3))
//   f'(t) = slope + 2 c2 d + 3 c3 d^2.
// The last segment's cubic serves every argument beyond the last point; below
// the first point the curve is the straight line value(0) + slope(0) (t - x(0)),
// except in IntegralTo and SecantFromSquare, which use the first cubic there.
// All arithmetic is in double; the stored fields are float.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/Geometry.h"

// One segment: the same five float32 as a point of the stored curve item.
struct CSplineSegment {
    float x = 0;      // argument at which the segment starts
    float value = 0;  // f(x)
    float slope = 0;  // f'(x)
    float c2 = 0;     // coefficient of d^2
    float c3 = 0;     // coefficient of d^3
};

class CSplineCurve {
public:
    // Curve item payload: u16 point count n, four float32 of the editor's view
    // range, then n segments of five float32.
    static constexpr std::size_t kHeaderBytes = 18;
    static constexpr std::size_t kSegmentBytes = 20;

    // An empty curve (never loaded) evaluates to 0 everywhere.
    CSplineCurve() = default;
    // A curve from segments built in code (at least one, x ascending).
    explicit CSplineCurve(std::vector<CSplineSegment> segments);

    // Fills the curve from a curve item payload.  A count of 0, or a count
    // whose segments are not all present in `payload`, is a damaged item:
    // fw::ArchiveError(BadFormat, sourceName) and the curve is left unchanged.
    void Load(std::span<const std::uint8_t> payload, const std::string& sourceName = {});

    bool IsEmpty() const { return m_segments.empty(); }
    std::size_t Count() const { return m_segments.size(); }
    const std::vector<CSplineSegment>& Segments() const { return m_segments; }

    // f(t); a NaN argument takes the straight-line branch.
    double Value(double t) const;
    void ValueAndSlope(double t, double& value, double& slope) const;
    // As ValueAndSlope, then a positive slope becomes 0.
    void ValueAndSlopeNonPositive(double t, double& value, double& slope) const;

    // f(r) / r for r the length of vector v (a CPointF converts exactly); at
    // r = 0 the first slope, the limit for a curve through the origin.
    double Secant(const CPointD& v) const { return SecantAtLength(std::hypot(v.x, v.y)); }
    double SecantAtLength(double r) const;

    // The integral of f from the first point to r = |v|; 0 at r = 0.  Below
    // the first point the first cubic is integrated backwards.
    double IntegralTo(const CPointD& v) const { return IntegralToLength(std::hypot(v.x, v.y)); }
    double IntegralToLength(double r) const;

    // For Newton's method on s = r^2: nu = f(r) / r and dnu = d nu / d s.
    // A negative dnu is limited so that nu + 5 s dnu never falls below 0.
    // s = 0 gives nu = first slope, dnu = 0.
    void SecantFromSquare(double s, double& secant, double& derivative) const;

private:
    // The segment whose cubic serves t (t > x(0) or any t for the cubic-only
    // evaluations): bisection over the ascending starts.
    std::size_t FindSegment(double t) const;

    std::vector<CSplineSegment> m_segments;
};
