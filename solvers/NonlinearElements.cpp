// The equations of a Newton pass, linearised at the current solution u: the
// right-hand side b is the residual (sources minus the couplings applied to
// u), the matrix the tangent operator; the system is solved for the
// correction.
//
// A triangle (A, B, H) of the mesh edge (A, B), with e1 = A - H, e2 = B - H
// and cross = e1 x e2, has for an isotropic material value m the secant
// weight ws = g m (e1 . e2) / (2 cross) (g the axisymmetric factor of the
// linear equations).  The residual takes ws (uA - uB) from A and gives it to
// B.  For a B-H curve, nu(s) = H/B with s = B^2, the tangent weight is
//     wt = ws + g dnu (e1 . Bv)(e2 . Bv) / cross,
// the derivative of the residual: the extra term is d nu/ds times the
// products of the shape-function gradients with the flux density (the
// rotation by 90 degrees from the gradient keeps the dot products).  For
// lambda(T) the conductivity is taken at the triangle's mean temperature and
// updated pass by pass (wt = ws).  Constant materials keep the linear
// equations' weights; their residual is found from the weights once built,
// since an edge weight w couples A and B by w (uA - uB).
#include <cmath>

#include "resources/ids/StringsSolvers.h"
#include "solvers/NonlinearSolver.h"

namespace {

constexpr float kThird = 0.33333334f;

double Dot(const CPointF& a, const CPointD& b) { return a.x * b.x + a.y * b.y; }

}  // namespace

CPointD CNonlinearSolver::FluxDensity(const CSolverNode& a, const CSolverNode& b, const CSolverNode& c) const
{
    const double xa = a.x, ya = a.y, xb = b.x, yb = b.y, xc = c.x, yc = c.y;
    double ua = a.u, ub = b.u, uc = c.u;
    const bool axisymmetric = IsAxisymmetric();
    if (axisymmetric) {
        ua = ya != 0.0 ? ua / ya : 0.0;
        ub = yb != 0.0 ? ub / yb : 0.0;
        uc = yc != 0.0 ? uc / yc : 0.0;
    }
    const double d = (yb - yc) * (xa - xc) - (xb - xc) * (ya - yc);
    CPointD out{((ub - uc) * (xa - xc) - (ua - uc) * (xb - xc)) / d,
                ((ub - uc) * (ya - yc) - (ua - uc) * (yb - yc)) / d};
    if (axisymmetric) {
        const double r = ya + yb + yc;
        if (r != 0.0)
            out.x += (ua + ub + uc) / r;
    }
    return out;
}

void CNonlinearSolver::BlockEquations(CSolverBlock& block)
{
    LinearisedElements(block);
    DropFixedColumns(block);
}

void CNonlinearSolver::LinearisedElements(CSolverBlock& block)
{
    const CBlockProperty& property = *block.property;
    const bool magnetic = ProblemType() == ProblemMagnetostatics;
    const bool axisymmetric = IsAxisymmetric();
    const std::size_t boundary = static_cast<std::size_t>(block.boundaryCount);
    const std::vector<CCouplingEntry*>& entries = block.entries;

    auto isInterior = [&](const CSolverNode* node) { return IsInteriorOf(block, node); };
    auto addDiagonal = [&](CSolverNode& node, double w) {
        if (isInterior(&node))
            node.diagonal += w;
        else
            static_cast<CEdgeNode&>(node).dN += w;
    };
    auto meanRadiusFactor = [](const CSolverNode& a, const CSolverNode& b) {
        const double rm = (static_cast<double>(a.y) + b.y) / 2;
        return rm == 0.0 ? 0.0 : 1.0 / rm;
    };
    auto centroidRadius = [](const CSolverNode& a, const CSolverNode& b, const CSolverNode& h) {
        return static_cast<double>((a.y + b.y + h.y) * kThird);
    };
    // The axisymmetric factor g of the triangle (a, b, h) at the edge (a, b).
    auto factor = [&](const CSolverNode& a, const CSolverNode& b, const CSolverNode& h) {
        if (!axisymmetric)
            return 1.0;
        return magnetic ? meanRadiusFactor(a, b) : centroidRadius(a, b, h);
    };

    if (!property.HasMaterialCurve()) {
        // The linear equations (constant materials, constant sources,
        // coercive force), then the couplings applied to u.  A boundary
        // record's cM and cN hold its one segment's weight.
        ElementMatrices(block);
        for (std::size_t index = 0; index < entries.size(); ++index) {
            CCouplingEntry& entry = *entries[index];
            CSolverNode& a = *entry.half[1].other;
            CSolverNode& b = *entry.half[0].other;
            double w;
            if (index < boundary) {
                const CEdgeNode& ra = static_cast<CEdgeNode&>(a);
                w = -(ra.cM + ra.cN);
            } else {
                w = -entry.a;
            }
            const double flow = w * (a.u - b.u);
            a.b -= flow;
            b.b += flow;
        }
    } else {
        // One triangle's secant and tangent weights and the weight R of a
        // boundary segment's preconditioning part.
        struct Weights {
            double ws = 0, wt = 0, r = 0, cross = 0;
        };
        auto triangle = [&](const CSolverNode& a, const CSolverNode& b, const CSolverNode& h) {
            Weights out;
            const CPointF e1{a.x - h.x, a.y - h.y};
            const CPointF e2{b.x - h.x, b.y - h.y};
            out.cross = static_cast<double>(e1.x) * e2.y - static_cast<double>(e1.y) * e2.x;
            const double g = factor(a, b, h);
            const double dot = static_cast<double>(e1.x) * e2.x + static_cast<double>(e1.y) * e2.y;
            const double ex = static_cast<double>(b.x) - a.x, ey = static_cast<double>(b.y) - a.y;
            const double length2 = ex * ex + ey * ey;
            if (magnetic) {
                const CPointD bv = FluxDensity(a, b, h);
                const double s = bv.x * bv.x + bv.y * bv.y;
                double nu = 0, dnu = 0;
                property.materialCurve.SecantFromSquare(s, nu, dnu);
                out.ws = g * nu * dot / (2 * out.cross);
                out.wt = out.ws + g * dnu * Dot(e1, bv) * Dot(e2, bv) / out.cross;
                out.r = out.cross * g * (nu + s * dnu / 2) / (3 * length2);
            } else {
                const double t = (a.u + b.u + h.u) / 3;
                const double lambda = property.materialCurve.Value(t);
                out.ws = out.wt = g * lambda * dot / (2 * out.cross);
                out.r = out.cross * g * lambda / (3 * length2);
            }
            return out;
        };
        const bool source = (block.flags & CSolverBlock::HasSource) && !property.HasSourceCurve();
        const double sourceValue = property.source;
        auto load = [&](CSolverNode& a, CSolverNode& b, const CSolverNode& h, double cross) {
            if (!source)
                return;
            if (!axisymmetric || magnetic) {
                a.b += cross * sourceValue / 12;
                b.b += cross * sourceValue / 12;
            } else {
                a.b += cross * sourceValue * (2.0 * a.y + b.y + h.y) / 48;
                b.b += cross * sourceValue * (a.y + 2.0 * b.y + h.y) / 48;
            }
        };

        for (std::size_t index = 0; index < entries.size(); ++index) {
            CCouplingEntry& entry = *entries[index];
            CSolverNode& a = *entry.half[1].other;
            CSolverNode& b = *entry.half[0].other;
            CSolverNode& h = *entry.half[1].next->other;
            const Weights t = triangle(a, b, h);
            load(a, b, h, t.cross);
            double ws = t.ws;
            if (index < boundary) {
                CEdgeNode& ra = static_cast<CEdgeNode&>(a);
                CEdgeNode& rb = static_cast<CEdgeNode&>(b);
                ra.diagonal += t.r;
                rb.diagonal += t.r;
                ra.cM -= t.r;
                ra.dN += t.wt - t.r;
                rb.dN += t.wt - t.r;
                ra.cN -= t.wt - t.r;
            } else {
                CSolverNode& h2 = *entry.half[0].next->other;
                const Weights t2 = triangle(b, a, h2);
                load(b, a, h2, t2.cross);
                ws += t2.ws;
                const double wt = t.wt + t2.wt;
                addDiagonal(a, wt);
                addDiagonal(b, wt);
                entry.a = -wt;
            }
            const double flow = ws * (a.u - b.u);
            a.b -= flow;
            b.b += flow;
        }
        if (magnetic)
            CoerciveLoads(block);
    }

    // A heat source given as q(T): its value at the triangle's mean
    // temperature, and the mass term of a falling slope (a rising one is
    // taken as flat so the tangent stays positive definite).
    if (!magnetic && property.HasSourceCurve() && (block.flags & CSolverBlock::HasSource)) {
        auto sourceTerms = [&](CSolverNode& a, CSolverNode& b, const CSolverNode& h) {
            const double cross = (static_cast<double>(a.x) - h.x) * (static_cast<double>(b.y) - h.y) -
                                 (static_cast<double>(a.y) - h.y) * (static_cast<double>(b.x) - h.x);
            const double g = axisymmetric ? centroidRadius(a, b, h) : 1.0;
            double q = 0, dq = 0;
            property.sourceCurve.ValueAndSlopeNonPositive((a.u + b.u + h.u) / 3, q, dq);
            a.b += cross * g * q / 12;
            b.b += cross * g * q / 12;
            return dq * g * cross / 24;
        };
        for (std::size_t index = 0; index < entries.size(); ++index) {
            CCouplingEntry& entry = *entries[index];
            CSolverNode& a = *entry.half[1].other;
            CSolverNode& b = *entry.half[0].other;
            const double c = sourceTerms(a, b, *entry.half[1].next->other);
            if (index < boundary) {
                CEdgeNode& ra = static_cast<CEdgeNode&>(a);
                ra.diagonal -= c;
                static_cast<CEdgeNode&>(b).diagonal -= c;
                ra.cM -= c;
            } else {
                const double c2 = sourceTerms(b, a, *entry.half[0].next->other);
                addDiagonal(a, -(c + c2));
                addDiagonal(b, -(c + c2));
                entry.a -= c + c2;
            }
        }
    }
}

void CNonlinearSolver::DropFixedColumns(CSolverBlock& block)
{
    for (std::size_t i = 0; i < static_cast<std::size_t>(block.boundaryCount); ++i) {
        CEdgeNode& record = block.boundary[i];
        if (!record.fixed || !record.ring)
            continue;
        CHalf* start = record.ring;
        CHalf* h = start;
        do {
            EntryOf(h)->a = 0;
            h = h->next;
        } while (h != start);
    }
}

void CNonlinearSolver::EdgeConditions(CSolverEdge& edge)
{
    if ((edge.flags & CSolverEdge::Convection) && edge.property)
        ConvectionAndRadiation(edge);
    FinishEdge(edge);
}

void CNonlinearSolver::ConvectionAndRadiation(CSolverEdge& edge)
{
    const CEdgeProperty& property = *edge.property;
    const std::int32_t n = edge.innerCount;
    CSolverVertex* start = edge.StartVertex();
    CSolverVertex* end = edge.EndVertex();
    // The chain as in FinishEdge: node 0 the start vertex, 1..n the inner
    // nodes, n + 1 the end vertex; segment i's coupling in M lies in the edge
    // (i = 0) or in inner node i - 1.
    auto node = [&](std::int32_t i) -> CInterfaceNode& {
        if (i == 0)
            return *start;
        if (i == n + 1)
            return *end;
        return edge.nodes[i - 1];
    };
    auto cM = [&](std::int32_t i) -> double& { return i == 0 ? edge.condensed : edge.nodes[i - 1].cM; };
    const bool radial = IsAxisymmetric() && ProblemType() != ProblemMagnetostatics;

    // The first pass starts radiating surfaces hot: T^4 is flat near 0 K, so
    // Newton's method started from 0 would take its first steps far off.
    // The blocks of this pass were built with the values the nodes had then.
    if (m_bFirstPass) {
        const double ts = property.radiationAmbient < 1000.0f ? 1100.0 : 1.1 * property.radiationAmbient;
        for (std::int32_t i = 0; i <= n + 1; ++i)
            if (!node(i).fixed)
                node(i).u = ts;
    }

    const double tc = property.ambient;
    const double tr = property.radiationAmbient;
    const double tr4 = tr * tr * tr * tr;
    for (std::int32_t i = 0; i <= n; ++i) {
        CInterfaceNode& p = node(i);
        CInterfaceNode& q = node(i + 1);
        const double length = std::hypot(static_cast<double>(q.x) - p.x, static_cast<double>(q.y) - p.y);
        const double d = radial ? (static_cast<double>(p.y) + q.y) / 2 : 1.0;
        if (property.alpha != 0.0f) {
            const double h = length * d * property.alpha / 3;
            p.diagonal += h;
            q.diagonal += h;
            cM(i) += h / 2;
            p.b += h * (1.5 * tc - p.u - q.u / 2);
            q.b += h * (1.5 * tc - q.u - p.u / 2);
        }
        if (property.beta != 0.0f) {
            // beta (Tr^4 - T^4) times each end's shape function, integrated
            // exactly for T linear from X to W, and its derivative.
            double x = p.u, w = q.u;
            if (x == 0.0 && w == 0.0)
                x = w = 1.0;
            const double c = length * d * property.beta / 30;
            const double x2 = x * x, w2 = w * w, x3 = x2 * x, w3 = w2 * w;
            p.diagonal += c * (20 * x3 + 12 * x2 * w + 6 * x * w2 + 2 * w3);
            q.diagonal += c * (2 * x3 + 6 * x2 * w + 12 * x * w2 + 20 * w3);
            cM(i) += c * (4 * x3 + 6 * x2 * w + 6 * x * w2 + 4 * w3);
            p.b += c * (15 * tr4 - 5 * x2 * x2 - 4 * x3 * w - 3 * x2 * w2 - 2 * x * w3 - w2 * w2);
            q.b += c * (15 * tr4 - x2 * x2 - 2 * x3 * w - 3 * x2 * w2 - 4 * x * w3 - 5 * w2 * w2);
        }
    }
}
