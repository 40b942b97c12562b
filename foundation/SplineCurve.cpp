#include "foundation/SplineCurve.h"

#include <cstring>

#include "platform/core/Archive.h"
#include "platform/core/Errors.h"

namespace {

// The one-third factor of the integral is the float constant, as the stored
// energy densities were computed with it; the half and quarter are exact.
constexpr double kOneThird = static_cast<double>(0.33333334f);

double CubicAt(const CSplineSegment& s, double d)
{
    return s.value + d * (s.slope + d * (static_cast<double>(s.c2) + d * s.c3));
}

double SlopeAt(const CSplineSegment& s, double d)
{
    return s.slope + d * (2.0 * s.c2 + 3.0 * s.c3 * d);
}

// The integral of the segment's cubic from its start over a length d.
double IntegralOver(const CSplineSegment& s, double d)
{
    return d * (s.value + d * (s.slope / 2.0 + d * (s.c2 * kOneThird + d * s.c3 / 4.0)));
}

}  // namespace

CSplineCurve::CSplineCurve(std::vector<CSplineSegment> segments) : m_segments(std::move(segments))
{
}

void CSplineCurve::Load(std::span<const std::uint8_t> payload, const std::string& sourceName)
{
    fw::ArchiveReader reader(std::vector<std::uint8_t>(payload.begin(), payload.end()), sourceName);
    if (reader.Remaining() < kHeaderBytes)
        throw fw::ArchiveError(fw::ArchiveError::BadFormat, sourceName);
    const std::uint16_t count = reader.U16();
    if (count == 0)
        throw fw::ArchiveError(fw::ArchiveError::BadFormat, sourceName);
    reader.Skip(kHeaderBytes - 2);  // the curve editor's view range
    reader.CheckCount(count, kSegmentBytes);
    std::vector<CSplineSegment> segments(count);
    for (CSplineSegment& s : segments) {
        s.x = reader.F32();
        s.value = reader.F32();
        s.slope = reader.F32();
        s.c2 = reader.F32();
        s.c3 = reader.F32();
    }
    m_segments = std::move(segments);
}

std::size_t CSplineCurve::FindSegment(double t) const
{
    const std::size_t last = m_segments.size() - 1;
    if (t >= m_segments[last].x)
        return last;
    // Invariant: x(lo) <= t or lo is the first segment; t < x(hi).
    std::size_t lo = 0;
    std::size_t hi = last;
    while (hi - lo > 1) {  // halves the interval each pass
        const std::size_t mid = lo + (hi - lo) / 2;
        if (t >= m_segments[mid].x)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

double CSplineCurve::Value(double t) const
{
    if (m_segments.empty())
        return 0;
    const CSplineSegment& first = m_segments.front();
    if (!(t > first.x))  // also a NaN argument
        return first.value + first.slope * (t - first.x);
    const CSplineSegment& s = m_segments[FindSegment(t)];
    return CubicAt(s, t - s.x);
}

void CSplineCurve::ValueAndSlope(double t, double& value, double& slope) const
{
    if (m_segments.empty()) {
        value = slope = 0;
        return;
    }
    const CSplineSegment& first = m_segments.front();
    if (!(t > first.x)) {
        value = first.value + first.slope * (t - first.x);
        slope = first.slope;
        return;
    }
    const CSplineSegment& s = m_segments[FindSegment(t)];
    const double d = t - s.x;
    value = CubicAt(s, d);
    slope = SlopeAt(s, d);
}

void CSplineCurve::ValueAndSlopeNonPositive(double t, double& value, double& slope) const
{
    ValueAndSlope(t, value, slope);
    if (slope > 0)
        slope = 0;
}

double CSplineCurve::SecantAtLength(double r) const
{
    if (m_segments.empty())
        return 0;
    const CSplineSegment& first = m_segments.front();
    if (r == 0)
        return first.slope;
    if (r <= first.x)
        return (first.value + first.slope * (r - first.x)) / r;
    const CSplineSegment& s = m_segments[FindSegment(r)];
    return CubicAt(s, r - s.x) / r;
}

double CSplineCurve::IntegralToLength(double r) const
{
    if (m_segments.empty() || r == 0)
        return 0;
    double sum = 0;
    std::size_t k = 0;
    // Whole segments up to r; the last segment's cubic runs on beyond the
    // last point, so the walk stops at the segment before last at the latest.
    while (k + 1 < m_segments.size() && r >= m_segments[k + 1].x) {
        const double length = static_cast<double>(m_segments[k + 1].x) - m_segments[k].x;
        sum += IntegralOver(m_segments[k], length);
        ++k;
    }
    return sum + IntegralOver(m_segments[k], r - m_segments[k].x);
}

void CSplineCurve::SecantFromSquare(double s, double& secant, double& derivative) const
{
    if (m_segments.empty()) {
        secant = derivative = 0;
        return;
    }
    if (s == 0) {
        secant = m_segments.front().slope;
        derivative = 0;
        return;
    }
    const double r = std::sqrt(s);
    const CSplineSegment& seg = m_segments[FindSegment(r)];
    const double d = r - seg.x;
    const double nu = CubicAt(seg, d) / r;
    double dnu = (SlopeAt(seg, d) - nu) / (2.0 * s);
    // Keep nu + 5 s dnu >= 0, which the Newton passes rely on for a
    // falling curve.
    if (dnu < 0 && nu + 5.0 * s * dnu < 0)
        dnu = -nu / (5.0 * s);
    secant = nu;
    derivative = dnu;
}
