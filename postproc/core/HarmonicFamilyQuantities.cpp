// The point quantities of time-harmonic magnetics (CHarmonicFamily): every
// quantity as a momentary value at the evaluation's phase, an RMS or
// time-average value, or a peak value, at a node of the evaluation's block;
// and the document's harmonic rules they are made of (current densities,
// field strength, Poynting vector, Lorentz force), which the picture and the
// integrals use as well.
#include <algorithm>
#include <cmath>

#include "postproc/core/HarmonicFamily.h"
#include "postproc/core/ShowDoc.h"

namespace {

const CBlockProps& PropsOf(const CResultBlock* block)
{
    static const CBlockProps none;
    return block && block->props ? *block->props : none;
}

double Abs(CComplex z) { return std::hypot(z.re, z.im); }

CComplexVector StoredB(const CResultNode& node) { return {node.f[2], node.f[3], node.f[4], node.f[5]}; }

// A material with different reluctivities along the radius and the angle.
bool HasPolarAxes(const CBlockProps& p) { return (p.flags & CBlockProps::HePolar) && p.m1 != p.m2; }

// H = nu B component by component, B given in the material's own axes.
CComplexVector StrengthInMaterialAxes(const CBlockProps& p, const CComplexVector& b)
{
    return {p.m1 * b.rx, p.m2 * b.ry, p.m1 * b.ix, p.m2 * b.iy};
}

// The components of a complex vector along the unit normal and tangent.
CComplex NormalPart(const CComplexVector& v, double nx, double ny)
{
    return {nx * v.rx + ny * v.ry, nx * v.ix + ny * v.iy};
}
CComplex TangentPart(const CComplexVector& v, double nx, double ny)
{
    return {nx * v.ry - ny * v.rx, nx * v.iy - ny * v.ix};
}

// The cross product of a complex z-directed scalar with a complex vector in
// the plane, (-a By, a Bx), of a kind: 0 momentary, 1 time average, 2 peak.
// A product of two harmonic values a(t) b(t) swings by |a b| / 2 about its
// average (Re a Re b + Im a Im b) / 2, so its peak is half the sum of the
// two; the sum itself would be twice the peak.
CPointD CrossKind(CComplex a, const CComplexVector& b, int kind, double cosPhase, double sinPhase)
{
    switch (kind) {
    case 0: {
        const double at = a.re * cosPhase + a.im * sinPhase;
        return {-at * (b.ry * cosPhase + b.iy * sinPhase), at * (b.rx * cosPhase + b.ix * sinPhase)};
    }
    case 1: return {-0.5 * (a.re * b.ry + a.im * b.iy), 0.5 * (a.re * b.rx + a.im * b.ix)};
    default: {
        const double mx = a.re * b.rx + a.im * b.ix, my = a.re * b.ry + a.im * b.iy;
        const double ax = Abs(a * CComplex(b.rx, b.ix)), ay = Abs(a * CComplex(b.ry, b.iy));
        return {-0.5 * (my + ay), 0.5 * (mx + ax)};
    }
    }
}

}  // namespace

double ShowDoc::ScalarKind(const CEvaluation& ev, CComplex z, int kind)
{
    switch (kind) {
    case 0: return AtPhase(ev, z);
    case 1: return Abs(z) * kRmsFactor;
    default: return Abs(z);
    }
}

double ShowDoc::MagnitudeKind(const CEvaluation& ev, const CComplexVector& v, int kind)
{
    switch (kind) {
    case 0: return std::hypot(v.rx * ev.phaseCos + v.ix * ev.phaseSin, v.ry * ev.phaseCos + v.iy * ev.phaseSin);
    case 1: return std::sqrt(v.rx * v.rx + v.ry * v.ry + v.ix * v.ix + v.iy * v.iy) * kRmsFactor;
    default: {
        const CPointD p = PeakVector(v);
        return std::hypot(p.x, p.y);
    }
    }
}

namespace {
bool Conducting(const CResultBlock* b) { return b && (b->flags & CResultBlock::Conducting); }
}  // namespace

CComplex ShowDoc::GetVoltage(const CEvaluation& ev) const
{
    if (!Conducting(ev.block))
        return {};
    const CBlockProps& p = PropsOf(ev.block);
    if (p.conductivity == 0.0f)
        return {};
    const double scale = (m_bAxisymmetric ? kTwoPi : 1.0) / p.conductivity;
    return {p.sourceRe * scale, p.sourceIm * scale};
}

CComplex ShowDoc::GetSourceCurrentDensity(const CEvaluation& ev, const CResultNode& node) const
{
    const CBlockProps& p = PropsOf(ev.block);
    CComplex s(p.sourceRe, p.sourceIm);
    const double r = RadiusMetres(node);
    if (m_bAxisymmetric && Conducting(ev.block) && r != 0.0)
        s = {s.re / r, s.im / r};
    return s;
}

CComplex ShowDoc::GetEddyCurrentDensity(const CEvaluation& ev, const CResultNode& node) const
{
    if (!Conducting(ev.block))
        return {};
    const CBlockProps& p = PropsOf(ev.block);
    const double w = static_cast<float>(static_cast<double>(p.conductivity) * -2.0 * m_dFrequency * 3.14159265358979323846);
    CComplex j(-w * node.f[1], w * node.f[0]);
    if (m_bAxisymmetric) {
        const double r = RadiusMetres(node);
        if (r == 0.0)
            return {};
        j = {j.re / r, j.im / r};
    }
    return j;
}

CComplex ShowDoc::GetTotalCurrentDensity(const CEvaluation& ev, const CResultNode& node) const
{
    return GetSourceCurrentDensity(ev, node) + GetEddyCurrentDensity(ev, node);
}

CComplex ShowDoc::GetElectricField(const CEvaluation& ev, const CResultNode& node) const
{
    const CBlockProps& p = PropsOf(ev.block);
    if (Conducting(ev.block) && p.conductivity != 0.0f) {
        const CComplex j = GetTotalCurrentDensity(ev, node);
        return {j.re / p.conductivity, j.im / p.conductivity};
    }
    const double w = kTwoPi * m_dFrequency;
    return {w * node.f[1], -w * node.f[0]};
}

// H of the Cartesian B at the node, in Cartesian axes: the one source of H
// for the values, the picture and the integrals.
CComplexVector ShowDoc::GetFieldStrength(const CEvaluation& ev, const CResultNode& node, const CComplexVector& b) const
{
    const CBlockProps& p = PropsOf(ev.block);
    if (!HasPolarAxes(p))
        return StrengthInMaterialAxes(p, b);
    // The reluctivities hold along the radius and the angle at the node.
    const CComplexVector polar = RotateComplexVector(b, node.x, node.y, +1);
    return RotateComplexVector(StrengthInMaterialAxes(p, polar), node.x, node.y, -1);
}

double ShowDoc::GetEnergyDensity(const CEvaluation& ev, const CComplexVector& b, int kind) const
{
    const CComplexVector h = StrengthInMaterialAxes(PropsOf(ev.block), b);
    const double rr = h.rx * b.rx + h.ry * b.ry, ii = h.ix * b.ix + h.iy * b.iy;
    switch (kind) {
    case 0: {
        const double c = ev.phaseCos, s = ev.phaseSin;
        return ((h.rx * c + h.ix * s) * (b.rx * c + b.ix * s) + (h.ry * c + h.iy * s) * (b.ry * c + b.iy * s)) * 0.5;
    }
    case 1: return (rr + ii) * 0.25;
    default: {
        const double ir = h.ix * b.rx + h.iy * b.ry, ri = h.rx * b.ix + h.ry * b.iy;
        return (std::hypot(rr - ii, ir + ri) + rr + ii) * 0.25;
    }
    }
}

CPointD ShowDoc::GetPoyntingVector(const CEvaluation& ev, const CResultNode& node, const CComplexVector& b,
                                   int kind) const
{
    // S = E x H with E along z: (-E Hy, E Hx).
    return CrossKind(GetElectricField(ev, node), GetFieldStrength(ev, node, b), kind, ev.phaseCos, ev.phaseSin);
}

CPointD ShowDoc::GetLorentzForce(const CEvaluation& ev, const CResultNode& node, const CComplexVector& b,
                                 int kind) const
{
    // F = j x B with j along z: (-j By, j Bx).
    return CrossKind(GetTotalCurrentDensity(ev, node), b, kind, ev.phaseCos, ev.phaseSin);
}

// --- the family's point quantities --------------------------------------------------

CQuantityRecord CHarmonicFamily::GetQuantities(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node) const
{
    CQuantityRecord q{};
    auto put = [&q](int quantity, int kind, double value) {
        q[static_cast<std::size_t>(MakeValueIndex(quantity, kind))] = static_cast<float>(value);
    };
    const CBlockProps& p = PropsOf(ev.block);
    const bool polarMaterial = HasPolarAxes(p);
    // B in the material's axes (polar when they are), turned for the display.
    const int sense = polarMaterial == doc.IsPolar() ? 0 : doc.IsPolar() ? +1 : -1;
    const CComplexVector b = polarMaterial ? RotateComplexVector(StoredB(node), node.x, node.y, +1) : StoredB(node);
    const CComplexVector bShown = RotateComplexVector(b, node.x, node.y, sense);
    // H and the Poynting vector from the Cartesian B, turned for the display.
    const int toShown = doc.IsPolar() ? +1 : 0;
    const CComplexVector h = doc.GetFieldStrength(ev, node, StoredB(node));
    const CComplexVector hShown = RotateComplexVector(h, node.x, node.y, toShown);
    const CComplex a(node.f[0], node.f[1]), u = doc.GetVoltage(ev);
    const CComplex js = doc.GetSourceCurrentDensity(ev, node), je = doc.GetEddyCurrentDensity(ev, node), j = js + je;
    const bool conducting = Conducting(ev.block) && p.conductivity != 0.0f;
    for (int k = 0; k < 3; ++k) {
        put(0, k, doc.ScalarKind(ev, a, k));
        put(1, k, doc.ScalarKind(ev, u, k));
        put(2, k, doc.MagnitudeKind(ev, b, k));
        put(3, k, doc.ScalarKind(ev, {bShown.rx, bShown.ix}, k));
        put(4, k, doc.ScalarKind(ev, {bShown.ry, bShown.iy}, k));
        put(5, k, doc.MagnitudeKind(ev, h, k));
        put(6, k, doc.ScalarKind(ev, {hShown.rx, hShown.ix}, k));
        put(7, k, doc.ScalarKind(ev, {hShown.ry, hShown.iy}, k));
        put(8, k, doc.ScalarKind(ev, j, k));
        put(9, k, doc.ScalarKind(ev, js, k));
        put(10, k, doc.ScalarKind(ev, je, k));
        if (conducting) {
            const double sq = j.re * j.re + j.im * j.im;
            const double at = ShowDoc::AtPhase(ev, j);
            put(11, k, k == 0 ? at * at / p.conductivity : k == 1 ? sq / p.conductivity * 0.5 : sq / p.conductivity);
        }
        put(12, k, doc.GetEnergyDensity(ev, b, k));
        const CPointD s = TurnVector(doc.GetPoyntingVector(ev, node, StoredB(node), k), node.x, node.y, toShown);
        put(13, k, k < 2 ? std::hypot(s.x, s.y) : 0.0);
        put(14, k, s.x);
        put(15, k, s.y);
        const CPointD f = doc.GetLorentzForce(ev, node, b, k);
        put(16, k, k < 2 ? std::hypot(f.x, f.y) : 0.0);
        put(17, k, f.x);
        put(18, k, f.y);
    }
    put(19, 0, p.conductivity);
    const double nu = std::max(p.m1, p.m2);
    put(20, 0, nu != 0.0 ? 1.0 / (nu * kMu0) : 0.0);
    return q;
}

double CHarmonicFamily::GetQuantity(const ShowDoc& doc, const CEvaluation& ev, int slot, const CResultNode& node,
                                    double nx, double ny) const
{
    int q, k;
    SplitValueIndex(slot, q, k);
    if (q > 28)
        return 0.0;  // the sample point of a contour is no node value
    const CComplexVector b = StoredB(node);
    if (q == 17 || q == 18) {
        const CPointD f = doc.GetLorentzForce(ev, node, b, k);
        return q == 17 ? f.x : f.y;
    }
    if (q < 21)
        return GetQuantities(doc, ev, node)[static_cast<std::size_t>(slot)];
    switch (q) {
    case 21: return doc.ScalarKind(ev, NormalPart(b, nx, ny), k);
    case 22: return doc.ScalarKind(ev, TangentPart(b, nx, ny), k);
    case 23:
    case 24: {
        const CComplexVector h = doc.GetFieldStrength(ev, node, b);
        return doc.ScalarKind(ev, q == 23 ? NormalPart(h, nx, ny) : TangentPart(h, nx, ny), k);
    }
    default: {
        if (k == 2)
            return 0.0;
        const CPointD v = q <= 26 ? doc.GetPoyntingVector(ev, node, b, k) : doc.GetLorentzForce(ev, node, b, k);
        return (q == 25 || q == 27) ? v.x * nx + v.y * ny : v.y * nx - v.x * ny;
    }
    }
}

bool CHarmonicFamily::IsQuantityUndefined(const ShowDoc&, const CEvaluation& ev, int slot) const
{
    int q, k;
    SplitValueIndex(slot, q, k);
    const std::uint16_t flags = ev.block ? ev.block->flags : 0;
    const bool conducting = (flags & CResultBlock::Conducting) != 0;
    if (!conducting && (q == 1 || q == 10 || q == 11 || q == 19))
        return true;
    if (flags & CResultBlock::HasSource)
        return false;
    if (q == 9)
        return true;
    if (conducting)
        return false;
    return q == 8 || q == 16 || q == 17 || q == 18;
}
