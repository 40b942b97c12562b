// The point quantities of electrostatics, magnetostatics, heat transfer and
// current flow (CScalarFamily), and the document's scalar rules they are made
// of (the material pair, the flux, the energy density), which the picture and
// the integrals use as well.
#include <algorithm>
#include <cmath>

#include "foundation/Tensor.h"
#include "postproc/core/ScalarFamily.h"
#include "postproc/core/ShowDoc.h"
#include "problem/ProblemTypes.h"

// --- the document's scalar rules ---------------------------------------------------

void ShowDoc::MaterialPair(const CEvaluation& ev, const CResultNode& node, double& m1, double& m2) const
{
    // Without a block or its properties both values stay 0, so the flux and the energy density
    // made from them come out as 0 too.
    const CBlockProps* p = ev.block ? ev.block->props : nullptr;
    m1 = m2 = 0.0;
    if (!p)
        return;
    if (!(p->flags & CBlockProps::ScCurve)) {
        m1 = p->m1;
        m2 = p->m2;
    } else if (m_nProblemType == ProblemMagnetostatics) {
        // A curve gives one value for both axes, so such a material has no preferred direction.
        // Magnetostatics looks it up by the field vector, the other types by the node's potential
        // or temperature f[0].
        m1 = m2 = p->curve.Secant(CPointD(node.f[1], node.f[2]));
    } else {
        m1 = m2 = p->curve.Value(node.f[0]);
    }
}

bool ShowDoc::IsPolarMaterial(const CEvaluation& ev) const
{
    const CBlockProps* p = ev.block ? ev.block->props : nullptr;
    // With equal values the turn would cancel out, so such a material is handled in plain x and y.
    return p && (p->flags & CBlockProps::ScPolar) && !(p->flags & CBlockProps::ScCurve) && p->m1 != p->m2;
}

CPointD ShowDoc::GetFlux(const CEvaluation& ev, const CResultNode& node, CPointD v) const
{
    double m1, m2;
    MaterialPair(ev, node, m1, m2);
    if (!IsPolarMaterial(ev))
        return {m1 * v.x, m2 * v.y};
    // The pair applies along r and the angle, so the vector is turned there and back. With m1 = 2,
    // m2 = 5 and v = (1, 0) at a node on the positive y axis, v lies wholly along the angle and
    // the flux is (5, 0).
    const CPointD p = TurnVector(v, node.x, node.y, +1);
    return TurnVector({m1 * p.x, m2 * p.y}, node.x, node.y, -1);
}

double ShowDoc::GetEnergyDensity(const CEvaluation& ev, const CResultNode& node, CPointD v) const
{
    const CBlockProps* p = ev.block ? ev.block->props : nullptr;
    if (m_nProblemType == ProblemMagnetostatics && p && (p->flags & CBlockProps::ScCurve))
        return p->curve.IntegralTo(v);
    double m1, m2;
    MaterialPair(ev, node, m1, m2);
    // The vector must already be in the material's axes, since nothing is turned here. With m1 =
    // m2 = 2 and v = (3, 4), w is 50: current flow returns 50 as its power loss, the other types
    // 25 as stored energy.
    const double w = m1 * v.x * v.x + m2 * v.y * v.y;
    return m_nProblemType == ProblemCurrentFlow ? w : w / 2;
}

namespace {

// The relative property the user sees from the larger material value; 0
// where it would divide by a zero value.
double RelativeProperty(int type, double m)
{
    switch (type) {
    case ProblemElectrostatics: return m / kEpsilon0;
    // The magnetostatic value is a reciprocal permeability, so the larger of the pair gives the
    // smaller relative permeability.
    case ProblemMagnetostatics: return m != 0.0 ? 1.0 / (m * kMu0) : 0.0;
    case ProblemCurrentFlow: return m != 0.0 ? 1.0 / m : 0.0;
    default: return m;
    }
}

}  // namespace

// --- the family's point quantities --------------------------------------------------

CQuantityRecord CScalarFamily::GetQuantities(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node) const
{
    CQuantityRecord q{};
    double m1, m2;
    doc.MaterialPair(ev, node, m1, m2);
    const bool polarMaterial = doc.IsPolarMaterial(ev);
    const CPointD v(node.f[1], node.f[2]);
    // Magnitudes, flux and energy are worked out in the material's axes; the components are turned
    // to the display's axes at the end.
    const CPointD vm = polarMaterial ? TurnVector(v, node.x, node.y, +1) : v;
    const CPointD flux(m1 * vm.x, m2 * vm.y);
    // The node holds r A here, and 2 pi r A is the flux through the circle of radius r.
    q[0] = static_cast<float>(doc.IsAxisymmetricMS() ? kTwoPi * node.f[0] : node.f[0]);
    q[1] = static_cast<float>(std::hypot(vm.x, vm.y));
    q[4] = static_cast<float>(std::hypot(flux.x, flux.y));
    q[7] = static_cast<float>(RelativeProperty(doc.ProblemType(), std::max(m1, m2)));
    q[8] = static_cast<float>(doc.GetEnergyDensity(ev, node, vm));
    if (doc.QuantityCount() > 9) {
        CSymTriple g{node.f[3], node.f[4], node.f[5]};
        // Principal values are taken before the tensor is turned, as they do not depend on the
        // axes. For types with nine quantities or fewer, slots 9 to 13 stay 0.
        const CPrincipalValues pv = PrincipalValues2x2(node.f[3], node.f[4], node.f[5]);
        if (doc.IsPolar())
            g = TurnTensor(g, node.x, node.y, +1);
        q[9] = static_cast<float>(g.xx);
        q[10] = static_cast<float>(g.yy);
        q[11] = static_cast<float>(g.xy);
        q[12] = pv.larger;
        q[13] = pv.smaller;
    }
    // From the material's axes to the display's.
    const int sense = polarMaterial == doc.IsPolar() ? 0 : doc.IsPolar() ? +1 : -1;
    // The sense is 0 when material and display share axes, +1 from Cartesian to polar and -1 from
    // polar to Cartesian.
    const CPointD field = TurnVector(vm, node.x, node.y, sense);
    const CPointD shown = TurnVector(flux, node.x, node.y, sense);
    q[2] = static_cast<float>(field.x);
    q[3] = static_cast<float>(field.y);
    q[5] = static_cast<float>(shown.x);
    q[6] = static_cast<float>(shown.y);
    return q;
}

double CScalarFamily::GetQuantity(const ShowDoc& doc, const CEvaluation& ev, int i, const CResultNode& node, double nx,
                                  double ny) const
{
    if (i < 14)
        return GetQuantities(doc, ev, node)[static_cast<std::size_t>(i)];
    const CPointD v(node.f[1], node.f[2]);
    const CPointD f = i >= 16 ? doc.GetFlux(ev, node, v) : v;
    if (i == 14 || i == 16)
        return f.x * nx + f.y * ny;
    // The tangent is the normal turned a quarter left, (-ny, nx). With f = (3, 4) and normal (0,
    // 1) the normal part is 4 and the tangential part -3.
    if (i == 15 || i == 17)
        return f.y * nx - f.x * ny;
    return 0.0;
}

bool CScalarFamily::IsQuantityUndefined(const ShowDoc& doc, const CEvaluation&, int i) const
{
    return i == 8 && doc.ProblemType() == ProblemHeatTransfer;
}
