/*
 * Keeps the points in ascending x and turns them into piecewise cubics that can be evaluated,
 * measured and packed. SetPoint and DeletePoint both end in ComputeSpline, which rewrites the
 * coefficients of every point, so these always match the points after an edit. Read instead takes
 * the stored coefficients as they are. Evaluation goes in two steps: FindInterval picks the piece,
 * then Evaluate applies its polynomial; GetRange builds on both. The editor is one function shared
 * by all curves and has to be installed before Edit can do anything.
 */
#include "data/MaterialCurve.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "foundation/NumericHelpers.h"
#include "platform/core/Errors.h"

namespace {
// The editor the interface installed; empty in engine-only programs.
CMaterialCurve::Editor& InstalledEditor()
{
    // Built on the first call, so SetEditor works even while other static objects are still being
    // initialised.
    static CMaterialCurve::Editor editor;
    return editor;
}
}  // namespace

void CMaterialCurve::SetEditor(Editor editor)
{
    InstalledEditor() = std::move(editor);
}

bool CMaterialCurve::Edit(const CCurveAxis& abscissa, const CCurveAxis& ordinate, double offset, bool swapped)
{
    const Editor& editor = InstalledEditor();
    // Calling an empty std::function would throw, so a missing editor is answered here.
    if (!editor)
        return false;
    return editor(*this, abscissa, ordinate, offset, swapped);
}

int CMaterialCurve::SetPoint(double x, double value)
{
    // Compare as stored: two different doubles that round to one float must
    // not become two points with the same x (a zero chord in the spline).
    const float fx = static_cast<float>(x);
    std::size_t i = 0;
    // Stops at the first point whose x is not below fx, which is either the match or the place to
    // insert. With x at 1, 2 and 4, fx = 3 gives i = 2 and the new point goes before 4.
    while (i < m_points.size() && m_points[i].x < fx)
        ++i;
    if (i < m_points.size() && m_points[i].x == fx) {
        m_points[i].value = static_cast<float>(value);
    } else {
        CCurvePoint p;
        p.x = fx;
        p.value = static_cast<float>(value);
        m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(i), p);
    }
    m_bModified = true;
    // The spline is one coupled system, so a single changed point can alter the coefficients of
    // all pieces. This also overwrites a slope set by SetSlope.
    ComputeSpline();
    return static_cast<int>(i);
}

void CMaterialCurve::SetSlope(int index, float c1)
{
    if (index >= 0 && index < GetCount())
        m_points[static_cast<std::size_t>(index)].c1 = c1;
}

void CMaterialCurve::DeletePoint(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    m_points.erase(m_points.begin() + index);
    m_bModified = true;
    ComputeSpline();
}

int CMaterialCurve::FindX(double x) const
{
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (EqualSignificant(m_points[i].x, x, 6))
            return static_cast<int>(i);
    return -1;
}

int CMaterialCurve::FindInterval(double x) const
{
    if (m_points.empty())
        return kNoPoints;
    // The index is tested before it is decremented, so the unsigned countdown ends after point 0.
    // With x at 1, 2 and 4, x = 3 answers 1 and x = 0.5 answers kBelowFirst.
    for (std::size_t i = m_points.size(); i-- > 0;)
        if (static_cast<double>(m_points[i].x) <= x)
            return static_cast<int>(i);
    return kBelowFirst;  // also for a NaN argument
}

double CMaterialCurve::Evaluate(double x, int piece) const
{
    // The empty test comes first because the branch below reads the front point.
    if (m_points.empty() || piece == kNoPoints)
        return m_fNominal;
    if (piece < 0 || piece >= GetCount()) {
        const CCurvePoint& p = m_points.front();
        return static_cast<double>(p.value) + (x - p.x) * static_cast<double>(p.c1);
    }
    const CCurvePoint& p = m_points[static_cast<std::size_t>(piece)];
    const double d = x - p.x;
    // Horner form. With value 1, c1 2, c2 0, c3 1 and d = 2 this is 1 + 2 (2 + 2 (0 + 2)) = 13.
    // The last point needs no branch of its own, since its c2 and c3 are 0 after ComputeSpline.
    return p.value + d * (p.c1 + d * (p.c2 + d * static_cast<double>(p.c3)));
}

void CMaterialCurve::GetRange(double x1, double x2, double& minimum, double& maximum) const
{
    const double v1 = Evaluate(x1), v2 = Evaluate(x2);
    minimum = std::min(v1, v2);
    maximum = std::max(v1, v2);
    if (m_points.empty())
        return;
    auto takeIn = [&](double v) {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    };
    // When x1 lies below the first point FindInterval answers -1, and the scan then starts at
    // point 0.
    const int first = std::max(FindInterval(x1), 0);
    const std::size_t n = m_points.size();
    for (std::size_t i = static_cast<std::size_t>(first); i < n && m_points[i].x < x2; ++i) {
        const CCurvePoint& p = m_points[i];
        takeIn(p.value);
        // Turning points of this piece's cubic (the last point's piece is a line).
        if (i + 1 >= n)
            continue;
        const double c1 = p.c1, c2 = p.c2, c3 = p.c3;
        double roots[2];
        int count = 0;
        // The roots of the slope c1 + 2 c2 d + 3 c3 d². With c1 = 9, c2 = -6, c3 = 1, disc is 9
        // and the roots are d = 3 and d = 1. A disc of 0 is only a level inflection, not an
        // extreme, so it is left out.
        if (c3 != 0) {
            const double disc = c2 * c2 - 3 * c1 * c3;
            if (disc > 0) {
                const double root = std::sqrt(disc);
                roots[count++] = (-c2 + root) / (3 * c3);
                roots[count++] = (-c2 - root) / (3 * c3);
            }
        } else if (c2 != 0) {
            roots[count++] = -c1 / (2 * c2);
        }
        for (int k = 0; k < count; ++k) {
            const double d = roots[k];
            const double t = p.x + d;
            // A root counts only inside its own piece and inside (x1, x2); elsewhere the cubic is
            // not the curve.
            if (d > 0 && t < m_points[i + 1].x && t > x1 && t < x2)
                takeIn(p.value + d * (c1 + d * (c2 + d * c3)));
        }
    }
}

void CMaterialCurve::Read(std::span<const std::uint8_t> payload)
{
    if (!CurvePayloadIsWhole(payload))
        throw fw::ArchiveError(fw::ArchiveError::BadFormat);
    const std::size_t count = LoadU16(payload.data());
    // Allocated before any member is written, so a failed allocation also leaves the curve
    // unchanged.
    std::vector<CCurvePoint> points(count);
    const std::uint8_t* p = payload.data() + 2;
    for (float& v : m_viewRange)
        v = LoadF32(p), p += 4;
    for (CCurvePoint& pt : points) {
        pt.x = LoadF32(p);
        pt.value = LoadF32(p + 4);
        pt.c1 = LoadF32(p + 8);
        pt.c2 = LoadF32(p + 12);
        pt.c3 = LoadF32(p + 16);
        p += kCurvePointBytes;
    }
    m_points = std::move(points);
}

std::vector<std::uint8_t> CMaterialCurve::PackedPayload() const
{
    // Three points take 18 + 60 = 78 bytes. The layout must stay the mirror of Read.
    std::vector<std::uint8_t> bytes(kCurveHeaderBytes + kCurvePointBytes * m_points.size());
    // A count that the u16 field cannot hold makes an item too long for its
    // int16 size as well; AppendPropertyItem refuses it, so only the low
    // bits could ever be wrong here, and they are never written.
    StoreU16(bytes.data(), static_cast<std::uint16_t>(m_points.size()));
    std::uint8_t* p = bytes.data() + 2;
    for (float v : m_viewRange)
        StoreF32(p, v), p += 4;
    for (const CCurvePoint& pt : m_points) {
        StoreF32(p, pt.x);
        StoreF32(p + 4, pt.value);
        StoreF32(p + 8, pt.c1);
        StoreF32(p + 12, pt.c2);
        StoreF32(p + 16, pt.c3);
        p += kCurvePointBytes;
    }
    return bytes;
}

void CMaterialCurve::Pack(CLabelItem& label, std::uint16_t code) const
{
    const std::vector<std::uint8_t> payload = PackedPayload();
    label.AppendPropertyItem(payload.data(), code, payload.size());
}

void CMaterialCurve::ComputeSpline()
{
    using Real = long double;
    const std::size_t n = m_points.size();
    if (n == 0)
        return;
    // A lone point gets slope 0, a constant curve, until SetSlope gives it another.
    if (n == 1) {
        m_points[0].c1 = m_points[0].c2 = m_points[0].c3 = 0;
        return;
    }
    // Per piece: h length, s chord slope, w weight. Per point: m and r are the elimination factors
    // and reduced right-hand sides, C the quadratic coefficients. All divisions by h rely on
    // strictly ascending x.
    std::vector<Real> h(n), s(n), w(n), m(n), r(n), C(n);
    // Chords of the n - 1 pieces.
    Real sum = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        h[i] = static_cast<Real>(m_points[i + 1].x) - m_points[i].x;
        const Real dv = static_cast<Real>(m_points[i + 1].value) - m_points[i].value;
        s[i] = dv / h[i];
        sum += dv * dv / h[i];
    }
    // Scale, and the weight of each piece: steep pieces get small weights.
    const Real d = sum != 0 ? sum / (static_cast<Real>(m_points[n - 1].x) - m_points[0].x) : 1;
    // Here d is the mean squared chord slope over the length, or 1 for a flat curve so that q
    // stays finite. The weight is (d + s²) to the power -2.5. For unit pieces with slopes 0 and 2,
    // d = 2 and the weights are about 0.177 and 0.0113.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Real q = 1 / (d + s[i] * s[i]);
        w[i] = q * q * std::sqrt(q);
    }
    // The last point has no piece; its weight only meets C[n-1] = 0.
    w[n - 1] = 1;
    // Quadratic coefficients: tridiagonal system, C[0] = C[n-1] = 0.
    m[0] = r[0] = 0;
    // Each row states that the slope is continuous at point i, multiplied through by w[i-1] w[i].
    // For points (0,0), (1,0), (2,2) it gives C[1] of about 2.82, where equal weights would give
    // 1.5. With two points the loop does not run and the curve is a straight line.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const Real D = 2 * w[i] * (h[i] * w[i - 1] + h[i - 1] * w[i]) - m[i - 1] * w[i - 1] * w[i] * h[i - 1];
        m[i] = h[i] * w[i + 1] * w[i - 1] / D;
        r[i] = (3 * (s[i] - s[i - 1]) - r[i - 1] * h[i - 1]) * w[i - 1] * w[i] / D;
    }
    C[n - 1] = 0;
    // Back substitution from n - 2 down to 0; each C needs the one after it.
    for (std::size_t i = n - 1; i-- > 0;)
        C[i] = r[i] - m[i] * C[i + 1];
    // Coefficients of each piece.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Weight times second derivative is what carries over from piece to piece, not c2 itself,
        // so F is the next point's product. It is 0 at the natural end.
        const Real F = i + 2 < n ? C[i + 1] * w[i + 1] : 0;
        CCurvePoint& p = m_points[i];
        p.c2 = static_cast<float>(C[i]);
        p.c3 = static_cast<float>((F - C[i] * w[i]) / (3 * w[i] * h[i]));
        p.c1 = static_cast<float>(s[i] - (F + 2 * C[i] * w[i]) * h[i] / (3 * w[i]));
    }
    // The last point: the slope of the last piece at its end.
    CCurvePoint& last = m_points[n - 1];
    // This matches the end slope of the last cubic, so the straight line beyond it continues
    // without a kink.
    last.c1 = static_cast<float>(s[n - 2] + C[n - 2] * h[n - 2] / 3);
    last.c2 = last.c3 = 0;
}
