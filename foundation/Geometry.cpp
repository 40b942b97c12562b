/*
 * Does the arithmetic of the float rectangles, matrices, complex values and snap grid; the only
 * state is in the objects themselves. Four FLT_MAX coordinates mark a rectangle as empty, and
 * intersection and union test for that mark before comparing edges. Snapping works in double from
 * the grid origin and rounds the node to float; the bounded form then compares that float with the
 * bounds.
 */
#include "foundation/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr std::uint32_t kFltMaxBits = 0x7F7FFFFF;

bool IsFltMax(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == kFltMaxBits;
}

// Rounds towards minus infinity, so -0.5 gives -1 where a plain cast would give 0.
std::int32_t FloorToInt32(float v)
{
    const double f = std::floor(static_cast<double>(v));
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(f))
        return 0;
    if (f <= -2147483648.0)
        return INT32_MIN;
    if (f >= 2147483647.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(f);
}

// Ten float epsilons: how far a snapped node may lie outside the bounds.
constexpr double kSnapTolerance = 1.1920928955078125e-6;

}  // namespace

CPointI FloorPoint(const CPointF& p)
{
    return {FloorToInt32(p.x), FloorToInt32(p.y)};
}

// ---- CRect2f

bool CRect2f::IsEmpty() const
{
    return IsFltMax(x0) && IsFltMax(y0) && IsFltMax(x1) && IsFltMax(y1);
}

void CRect2f::Normalize()
{
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
}

void CRect2f::Intersect(const CRect2f& a, const CRect2f& b)
{
    if (a.IsEmpty() || b.IsEmpty()) {
        SetEmpty();
        return;
    }
    // Built apart from *this, so a or b may be the object being assigned.
    const CRect2f r(std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1));
    if (r.x0 > r.x1 || r.y0 > r.y1)
        SetEmpty();
    else
        *this = r;   // a zero width or height stays: touching rectangles meet
}

void CRect2f::Union(const CRect2f& a, const CRect2f& b)
{
    // An empty operand must not reach the min and max below: its FLT_MAX would become the
    // upper-right corner.
    if (a.IsEmpty()) {
        *this = b;
        return;
    }
    if (b.IsEmpty()) {
        *this = a;
        return;
    }
    *this = CRect2f(std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1));
}

// ---- Matrices

CPointD CMatrix2D::operator*(const CPointF& p) const
{
    const double x = p.x;
    const double y = p.y;
    return {row0.x * x + row0.y * y, row1.x * x + row1.y * y};
}

// The argument's type picks the product: with rows (0, 1) and (-1, 0), the double point (1, 0)
// gives (0, 1), the float point (1, 0) gives (0, -1).
CPointD CMatrix2D::operator*(const CPointD& p) const
{
    return {row0.x * p.x + row1.x * p.y, row0.y * p.x + row1.y * p.y};
}

CPointD CMatrix2F::operator*(const CPointD& p) const
{
    return {double(m00) * p.x + double(m01) * p.y, double(m10) * p.x + double(m11) * p.y};
}

// ---- CVec3f

CVec3f& CVec3f::operator+=(const CVec3f& b)
{
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
}

CVec3f CVec3f::Scale(double d) const
{
    return {static_cast<float>(x * d), static_cast<float>(y * d), static_cast<float>(z * d)};
}

// ---- CComplex

CComplex& CComplex::operator+=(const CComplex& b)
{
    re += b.re;
    im += b.im;
    return *this;
}

CComplex& CComplex::operator-=(const CComplex& b)
{
    re -= b.re;
    im -= b.im;
    return *this;
}

CComplex& CComplex::operator*=(const CComplex& b)
{
    // Both parts are computed before either is stored, so z *= z works.
    const double r = re * b.re - im * b.im;
    const double i = re * b.im + im * b.re;
    re = r;
    im = i;
    return *this;
}

CComplex& CComplex::operator/=(const CComplex& b)
{
    const double d = b.re * b.re + b.im * b.im;
    const double r = re * b.re + im * b.im;   // this times conj(b)
    const double i = im * b.re - re * b.im;
    re = r / d;
    im = i / d;
    return *this;
}

CComplexF PolarToComplex(float magnitude, float phaseDegrees)
{
    return {static_cast<float>(magnitude * CosDeg(phaseDegrees)),
            static_cast<float>(magnitude * SinDeg(phaseDegrees))};
}

// ---- Grid

void CViewGrid::SetSteps(double a, double b)
{
    originX = 0.0;
    originY = 0.0;
    stepX = NiceNumber(a);
    stepY = NiceNumber(b);
}

CPointF CViewGrid::Snap(double x, double y) const
{
    return {static_cast<float>(originX + RoundToStep(x - originX, stepX)),
            static_cast<float>(originY + RoundToStep(y - originY, stepY))};
}

namespace {

// One axis of SnapToGrid: the nearest node, then one step back inside the
// bounds [lo, hi] when it lies outside them by more than t.
float SnapAxis(double origin, double step, float p, float lo, float hi, double t)
{
    // One step back at most, without a second test. With origin 0, step 1 and bounds 0.3 to 9.7,
    // the point 9.6 rounds to node 10, which lies outside, and gives 9.
    const double node = origin + RoundToStep(p - origin, step);
    const double snapped = static_cast<float>(node);
    if (snapped < lo - t)
        return static_cast<float>(node + step);
    if (snapped > hi + t)
        return static_cast<float>(node - step);
    return static_cast<float>(snapped);
}

}  // namespace

CPointF SnapToGrid(const CViewGrid& grid, const CPointF& point, const CRect2f& bounds)
{
    // Both axes share the tolerance of the larger side: bounds of 100 by 20 allow about 0.00012 on
    // each.
    const double t = kSnapTolerance * std::max(double(bounds.x1) - bounds.x0, double(bounds.y1) - bounds.y0);
    return {SnapAxis(grid.originX, grid.stepX, point.x, bounds.x0, bounds.x1, t),
            SnapAxis(grid.originY, grid.stepY, point.y, bounds.y0, bounds.y1, t)};
}
