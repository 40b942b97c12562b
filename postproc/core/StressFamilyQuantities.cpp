// The point quantities of stress analysis (CStressFamily): stresses from the
// strains through each block material's coefficients, principal values,
// failure criteria, strains and the contour components; and the document's
// stress rules they are made of, which the picture, the walker and the
// integrals use as well.
#include <cmath>

#include "data/PropertyTags.h"
#include "foundation/Tensor.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/core/StressFamily.h"

namespace {

// A missing block or record yields a shared default record, so callers can read properties without
// a null check. It is static because a reference to it is returned.
const CBlockProps& PropsOf(const CResultBlock* block)
{
    static const CBlockProps none;
    return block && block->props ? *block->props : none;
}

CPrincipalValues Principal(const CSymTriple& t)
{
    return PrincipalValues2x2(static_cast<float>(t.xx), static_cast<float>(t.yy), static_cast<float>(t.xy));
}

// The components of a symmetric tensor along the unit normal and tangent:
// n, t and nt.
CSymTriple AlongNormal(const CSymTriple& s, double nx, double ny)
{
    // Expects a unit normal; the tangent is (-ny, nx). The results go into xx (normal), yy
    // (tangential) and xy (shear). For s = {10, 4, 3} and the normal (0, 1) they are 4, 10 and -3.
    return {s.xx * nx * nx + s.yy * ny * ny + 2 * s.xy * nx * ny, s.xx * ny * ny + s.yy * nx * nx - 2 * s.xy * nx * ny,
            (s.yy - s.xx) * nx * ny + s.xy * (nx * nx - ny * ny)};
}

}  // namespace

void ShowDoc::ComputeMaterialCoefficients(CBlockProps& props) const
{
    // An axisymmetric problem takes the same branch as plane strain, since both have a stress
    // across the plane.
    ComputeStressCoefficients(props, m_bAxisymmetric || m_bPlaneStrain);
}

// With a linked temperature field the change varies from node to node, as f[2] less the block's
// thermal[4], and is zero in blocks that do not conduct heat. Without a link it is the block's
// constant thermal[3].
double ShowDoc::TemperatureChange(const CEvaluation& ev, const CResultNode& node) const
{
    const CBlockProps& p = PropsOf(ev.block);
    if (m_bTemperatureLink)
        return (p.flags & CBlockProps::SaHeatConductor) ? node.f[2] - static_cast<double>(p.thermal[4]) : 0.0;
    return p.thermal[3];
}

namespace {

// The hoop strain of an axisymmetric problem (the radius is y): the radial
// displacement over the radius, on the axis the radial strain.
double HoopStrain(const CResultNode& node, const CSymTriple& strain)
{
    // The test keeps a node on the axis from dividing by zero. Off the axis, a displacement of
    // 0.002 at radius 4 gives 0.0005.
    return node.y != 0.0f ? static_cast<double>(node.f[1]) / node.y : strain.yy;
}

}  // namespace

// Works in the axes of the material: the caller must turn the strain into them first, and the
// stress comes back in the same axes.
CSymTriple ShowDoc::StressFromStrain(const CEvaluation& ev, const CResultNode& node, const CSymTriple& e) const
{
    const CBlockProps& p = PropsOf(ev.block);
    const double* c = p.stiffness;
    // e.xy is the tensor shear, half the engineering one, hence the factor 2. With elastic[6] =
    // 80000 and e.xy = 0.001 the shear stress is 160.
    CSymTriple s{c[0] * e.xx + c[1] * e.yy, c[1] * e.xx + c[2] * e.yy, 2 * static_cast<double>(p.elastic[6]) * e.xy};
    // Takes off the stress of the expansion that is not free to happen. There is no shear term, so
    // heating alone changes only the direct stresses.
    if (p.flags & CBlockProps::SaThermal) {
        const double dt = TemperatureChange(ev, node);
        s.xx -= dt * p.beta[0];
        s.yy -= dt * p.beta[1];
    }
    if (m_bAxisymmetric) {
        const double hoop = HoopStrain(node, e);
        s.xx += c[3] * hoop;
        s.yy += c[4] * hoop;
    }
    return s;
}

// Zero in plane stress by definition. Otherwise it is the third row of the law used in
// StressFromStrain and expects the strain in the same axes; the hoop term exists only in
// axisymmetric problems.
double ShowDoc::GetStressZ(const CEvaluation& ev, const CResultNode& node, const CSymTriple& e) const
{
    if (!m_bAxisymmetric && !m_bPlaneStrain)
        return 0.0;
    const CBlockProps& p = PropsOf(ev.block);
    const double* c = p.stiffness;
    double sz = c[3] * e.xx + c[4] * e.yy;
    if (p.flags & CBlockProps::SaThermal)
        sz -= TemperatureChange(ev, node) * p.beta[2];
    if (m_bAxisymmetric)
        sz += c[5] * HoopStrain(node, e);
    return sz;
}

// The out-of-plane strain is the hoop strain in axisymmetric problems and zero in plane strain. In
// plane stress it follows from the in-plane strains by way of the in-plane stiffness terms.
double ShowDoc::GetStrainZ(const CEvaluation& ev, const CResultNode& node, const CSymTriple& e) const
{
    if (m_bAxisymmetric)
        return HoopStrain(node, e);
    if (m_bPlaneStrain)
        return 0.0;
    const CBlockProps& p = PropsOf(ev.block);
    const double* c = p.stiffness;
    return p.ez1 * (c[0] * e.xx + c[1] * e.yy) + p.ez2 * (c[1] * e.xx + c[2] * e.yy);
}

CSymTriple ShowDoc::GetCartesianStress(const CEvaluation& ev, const CResultNode& node, const CSymTriple& strain) const
{
    const bool polar = (PropsOf(ev.block).flags & CBlockProps::SaPolarElastic) != 0;
    if (!polar)
        return StressFromStrain(ev, node, strain);
    // Polar coefficients hold along the radius and angle at this node, so the strain is turned
    // into those axes (+1), the law applied there, and the stress turned back (-1).
    const CSymTriple s = StressFromStrain(ev, node, TurnTensor(strain, node.x, node.y, +1));
    return TurnTensor(s, node.x, node.y, -1);
}

// --- the family's point quantities --------------------------------------------------

namespace {

// The point quantities with the strain taken in polar axes or not.
CQuantityRecord StressRecordIn(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node, bool polarMaterial)
{
    CQuantityRecord q{};
    const CBlockProps& p = PropsOf(ev.block);
    // From here down to slot 20 all work is done in the material's axes. The turn to the
    // document's axes comes last, because the material law and the failure index depend on the
    // material's own directions.
    CSymTriple e{node.f[3], node.f[4], node.f[5]};
    if (polarMaterial)
        e = TurnTensor(e, node.x, node.y, +1);
    const CPointD d(node.f[0], node.f[1]);
    q[0] = static_cast<float>(std::hypot(d.x, d.y));

    CSymTriple s = doc.StressFromStrain(ev, node, e);
    const CPrincipalValues ps = Principal(s);
    const double sz = doc.GetStressZ(ev, node, e);
    q[6] = ps.larger;
    q[7] = ps.smaller;
    q[8] = static_cast<float>(sz);
    double a = ps.larger, b = ps.smaller, c = sz;
    const double mises = std::sqrt(((a - b) * (a - b) + (b - c) * (b - c) + (c - a) * (c - a)) / 2);
    // The von Mises stress above does not depend on order, but the differences below need a as the
    // largest and c as the smallest. In-plane values 50 and 20 with sz = 80 sort to 80, 50, 20, so
    // slot 1 is 60 and not 30.
    SortDescending3(a, b, c);
    const double k = p.mohrRatio;
    q[1] = static_cast<float>(a - c);
    q[2] = static_cast<float>(mises);
    q[3] = static_cast<float>(a - k * c);
    // The other branch divides by the compressive allowable, so a zero one must be caught here;
    // slot 4 then repeats slot 2.
    if (k == 1.0 || p.allowable[kAllowCompressionX] == 0.0f) {
        q[4] = static_cast<float>(mises);
    } else {
        // m is the mean stress times (r - 1) / (r + 1). For k = 0.25, r is 0.5, and principal
        // stresses summing to 90 give m = -10.
        const double r = std::sqrt(k), m = (r - 1) * (a + b + c) / (3 * (r + 1));
        q[4] = static_cast<float>(mises * (r + 1) + (m / p.allowable[kAllowCompressionX] + r) * m);
    }
    // Compares the stress components with allowables given along the material's directions, so it
    // has to come before s is turned below.
    q[5] = static_cast<float>(TsaiHillIndex(s, p));
    q[14] = static_cast<float>(doc.TemperatureChange(ev, node));
    const CPrincipalValues pe = Principal(e);
    q[18] = pe.larger;
    q[19] = pe.smaller;
    q[20] = static_cast<float>(doc.GetStrainZ(ev, node, e));

    // The displacement is still Cartesian whatever the material, so its turn depends on the
    // document alone, unlike that of e and s.
    const CPointD shown = TurnVector(d, node.x, node.y, doc.IsPolar() ? +1 : 0);
    q[12] = static_cast<float>(shown.x);
    q[13] = static_cast<float>(shown.y);
    // e and s are in the material's axes at this point. No turn is needed when the document uses
    // the same kind; otherwise +1 goes to polar for a polar document and -1 back to Cartesian.
    const int sense = polarMaterial == doc.IsPolar() ? 0 : doc.IsPolar() ? +1 : -1;
    e = TurnTensor(e, node.x, node.y, sense);
    s = TurnTensor(s, node.x, node.y, sense);
    q[9] = static_cast<float>(s.xx);
    q[10] = static_cast<float>(s.yy);
    q[11] = static_cast<float>(s.xy);
    q[15] = static_cast<float>(e.xx);
    q[16] = static_cast<float>(e.yy);
    // Shown as engineering shear, twice the tensor component.
    q[17] = static_cast<float>(2 * e.xy);
    return q;
}

}  // namespace

CQuantityRecord CStressFamily::GetQuantities(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node) const
{
    const CBlockProps& p = PropsOf(ev.block);
    // One record serves every slot and so has a single choice of axes. Polar allowables alone are
    // enough to make it polar, since slot 5 needs its stress along them.
    const bool polarMaterial = (p.flags & (CBlockProps::SaPolarElastic | CBlockProps::SaPolarAllowable)) != 0;
    return StressRecordIn(doc, ev, node, polarMaterial);
}

// Slots 0 to 20 come from the point record; 21 to 23 are stress, 24 to 26 strain and 27 and 28
// displacement, taken along the unit normal (nx, ny) and its tangent. Higher slots give 0. A point
// slot builds the whole record for one value, so use GetQuantities when several are wanted.
double CStressFamily::GetQuantity(const ShowDoc& doc, const CEvaluation& ev, int i, const CResultNode& node, double nx,
                                  double ny) const
{
    const std::uint16_t flags = PropsOf(ev.block).flags;
    if (i < 21) {
        // Slot 5 alone depends on the directions of the allowables; the others follow the elastic
        // axes.
        const std::uint16_t polar =
            i == 5 ? CBlockProps::SaPolarElastic | CBlockProps::SaPolarAllowable : CBlockProps::SaPolarElastic;
        return StressRecordIn(doc, ev, node, (flags & polar) != 0)[static_cast<std::size_t>(i)];
    }
    // The normal is Cartesian, so this path uses the node's strain unturned and the Cartesian
    // stress, even in a polar document.
    const CSymTriple strain{node.f[3], node.f[4], node.f[5]};
    if (i <= 23) {
        const CSymTriple s = AlongNormal(doc.GetCartesianStress(ev, node, strain), nx, ny);
        return i == 21 ? s.xx : i == 22 ? s.yy : s.xy;
    }
    if (i <= 26) {
        const CSymTriple e = AlongNormal(strain, nx, ny);
        return i == 24 ? e.xx : i == 25 ? e.yy : e.xy;
    }
    if (i > 28)
        return 0.0;
    const double dx = node.f[0], dy = node.f[1];
    // The tangent is (-ny, nx), as in AlongNormal. With the normal (0, 1), a displacement of (3,
    // 2) gives 2 along the normal and -3 along the tangent.
    return i == 27 ? dx * nx + dy * ny : dy * nx - dx * ny;
}

bool CStressFamily::IsQuantityUndefined(const ShowDoc& doc, const CEvaluation& ev, int i) const
{
    // Only a linked problem can lack a temperature: there a block must carry the Thermal flag,
    // which BlockFlags sets for heat conductors. A missing block counts as undefined.
    if (i == 14)
        return doc.HasTemperatureLink() && !(ev.block && (ev.block->flags & CResultBlock::Thermal));
    if (i == 5) {
        const CBlockProps& p = PropsOf(ev.block);
        return p.allowable[kAllowTensionX] == 0.0f && p.allowable[kAllowTensionY] == 0.0f &&
               p.allowable[kAllowShearPositive] == 0.0f;
    }
    return false;
}
