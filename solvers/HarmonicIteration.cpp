// The substructured field solution of the time-harmonic stage: the condensed
// right-hand side, the interface iteration and the completion of the
// solution in the block interiors (HarmonicCondensation.h).
//
// The iteration is the three-term preconditioned conjugate-gradient
// recurrence of the linear scalar solver (ScalarIteration.cpp) run on
// y = M x for (I + (S - M) M^-1) y = b', in complex values: rho = sum r w
// and s = sum w p are complex sums of products without conjugation, and the
// test of convergence is sum |r|^2 / sum |r0|^2 against the target of the
// precision level.  r is the negative residual y + (S - M) M^-1 y - b'.
//
// With the unconjugated form rho or q may become 0 while r is not (a
// breakdown of the recurrence, which the Hermitian case cannot meet).  The
// iteration then restarts once from its current iterate with the residual
// computed afresh; a second breakdown fails the stage with a message.
#include <algorithm>
#include <cmath>

#include "resources/ids/StringsSolvers.h"
#include "solvers/HarmonicSolver.h"

namespace {

// Targets for sum |r_k|^2 / sum |r_0|^2 by precision level (draft, normal, high).
constexpr double kInnerTargets[] = {1e-10, 1e-17, 1e-30};
// As the scalar iteration: a cap well above the count of unknowns.
constexpr int kMinIterationCap = 1000;
constexpr int kIterationsPerUnknown = 4;

CPhasor Mul(const CPhasor& a, const CPhasor& b) { return CComplexValues::Mul(a, b); }
// a / b as a conj(b) / |b|^2.
CPhasor Div(const CPhasor& a, const CPhasor& b)
{
    const double n = b.real() * b.real() + b.imag() * b.imag();
    return {(a.real() * b.real() + a.imag() * b.imag()) / n, (a.imag() * b.real() - a.real() * b.imag()) / n};
}
bool IsZero(const CPhasor& z) { return z.real() == 0.0 && z.imag() == 0.0; }
bool IsFinite(const CPhasor& z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }
double Norm2(const std::vector<CPhasor>& v)
{
    double sum = 0;
    for (const CPhasor& z : v)
        sum += z.real() * z.real() + z.imag() * z.imag();
    return sum;
}
CPhasor Dot(const std::vector<CPhasor>& a, const std::vector<CPhasor>& b)
{
    CPhasor sum{};
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += Mul(a[i], b[i]);
    return sum;
}

}  // namespace

void CHarmonicSolver::ApplyRemainder(const std::vector<CPhasor>& w, std::vector<CPhasor>& p)
{
    m_interface.ApplyRemainder(w, p);
    // Every block's part: p loses A_BI A_II^-1 A_IB w; the products are
    // added in block order, so the bits do not depend on the workers.
    CWorkerPool::Loop loop;
    loop.work = [&](std::size_t i, int) {
        CHarmonicBlockPart& part = *m_parts[i];
        part.SolveInterior(nullptr, w.data());
        part.BoundaryProducts();
    };
    loop.finish = [&](std::size_t i) {
        const CHarmonicBlockPart& part = *m_parts[i];
        for (std::size_t k = 0; k < part.Boundary().size(); ++k)
            p[part.Boundary()[k]] -= part.Product()[k];
    };
    RunLoop(m_parts.size(), std::move(loop));
}

double CHarmonicSolver::InitialResidual(const std::vector<CPhasor>& rhs)
{
    const std::size_t n = m_nInterface;
    m_b.assign(rhs.begin(), rhs.begin() + static_cast<std::ptrdiff_t>(n));
    CWorkerPool::Loop loop;
    loop.work = [&](std::size_t i, int) {
        CHarmonicBlockPart& part = *m_parts[i];
        part.SolveInterior(rhs.data(), nullptr);
        part.BoundaryProducts();
    };
    loop.finish = [&](std::size_t i) {
        const CHarmonicBlockPart& part = *m_parts[i];
        for (std::size_t k = 0; k < part.Boundary().size(); ++k)
            m_b[part.Boundary()[k]] += part.Product()[k];
    };
    RunLoop(m_parts.size(), std::move(loop));
    m_y = m_b;
    m_yPrev.assign(n, CPhasor{});
    m_rPrev.assign(n, CPhasor{});
    m_w.assign(n, CPhasor{});
    m_p.assign(n, CPhasor{});
    m_r.assign(n, CPhasor{});
    if (Norm2(m_b) == 0.0)
        return 0.0;
    // y0 = b': r0 = (S - M) M^-1 b'.
    m_w = m_y;
    m_interface.SolveWithM(m_w);
    ApplyRemainder(m_w, m_r);
    return Norm2(m_r);
}

void CHarmonicSolver::PreconditionAndApply(CPhasor& rho, CPhasor& s)
{
    m_w = m_r;
    m_interface.SolveWithM(m_w);
    rho = Dot(m_r, m_w);
    s = CPhasor{};
    if (IsZero(rho))
        return;
    ApplyRemainder(m_w, m_p);
    s = Dot(m_w, m_p);
}

double CHarmonicSolver::IterationStep(CPhasor& rhoPrev, CPhasor& qPrev, bool& broken)
{
    broken = false;
    CPhasor rho, s;
    PreconditionAndApply(rho, s);
    if (IsZero(rho)) {
        const double sum = Norm2(m_r);
        broken = sum != 0.0;
        return sum;
    }
    const CPhasor e = IsZero(qPrev) ? CPhasor{} : Div(Mul(rho, qPrev), rhoPrev);
    const CPhasor q = Div(s, rho) + 1.0 - e;
    if (IsZero(q) || !IsFinite(q)) {
        broken = true;
        return Norm2(m_r);
    }
    double sum = 0;
    for (std::size_t i = 0; i < m_y.size(); ++i) {
        const CPhasor y = m_y[i];
        const CPhasor r = m_r[i];
        m_y[i] = y - Div(r - Mul(e, y - m_yPrev[i]), q);
        m_yPrev[i] = y;
        m_r[i] = r - Div(r + m_p[i] - Mul(e, r - m_rPrev[i]), q);
        m_rPrev[i] = r;
        sum += std::norm(m_r[i]);
    }
    rhoPrev = rho;
    qPrev = q;
    return sum;
}

double CHarmonicSolver::RestartIteration()
{
    // r = y + (S - M) M^-1 y - b' of the current iterate.
    m_w = m_y;
    m_interface.SolveWithM(m_w);
    ApplyRemainder(m_w, m_p);
    for (std::size_t i = 0; i < m_y.size(); ++i) {
        m_r[i] = m_y[i] + m_p[i] - m_b[i];
        m_rPrev[i] = CPhasor{};
        m_yPrev[i] = CPhasor{};
    }
    return Norm2(m_r);
}

void CHarmonicSolver::InnerIterate(const std::vector<CPhasor>& rhs)
{
    const double target = kInnerTargets[std::clamp(Settings().m_nPrecision, 0, 2)];
    const double r0 = InitialResidual(rhs);
    if (!std::isfinite(r0))
        Fail(IDS_ITERATION_NOT_FINITE);
    CheckAbort();
    if (r0 == 0.0)
        return;
    const std::int64_t cap =
        std::max<std::int64_t>(kMinIterationCap, kIterationsPerUnknown * static_cast<std::int64_t>(m_nInterface));
    CPhasor rhoPrev{}, qPrev{};
    bool restarted = false;
    for (std::int64_t k = 1;; ++k) {
        if (k > cap)
            Fail(IDS_ITERATION_NO_CONVERGENCE, static_cast<int>(cap));
        bool broken = false;
        double sum = IterationStep(rhoPrev, qPrev, broken);
        ++m_nInnerIterations;
        if (broken) {
            if (restarted)
                Fail(IDS_ITERATION_BREAKDOWN);
            restarted = true;
            sum = RestartIteration();
            rhoPrev = qPrev = CPhasor{};
        }
        const double ratio = sum / r0;
        if (!std::isfinite(ratio))
            Fail(IDS_ITERATION_NOT_FINITE);
        CheckAbort();
        if (ratio <= target)
            break;
    }
}

std::vector<CPhasor> CHarmonicSolver::CompleteSolution(const std::vector<CPhasor>& rhs)
{
    std::vector<CPhasor> x(rhs.size());
    // x = M^-1 y on the interface.
    m_w = m_y;
    m_interface.SolveWithM(m_w);
    std::copy(m_w.begin(), m_w.end(), x.begin());
    // Every block's interior from its right-hand side and the interface.
    CWorkerPool::Loop loop;
    loop.work = [&](std::size_t i, int) { m_parts[i]->SolveInterior(rhs.data(), x.data()); };
    loop.finish = [&](std::size_t i) {
        CHarmonicBlockPart& part = *m_parts[i];
        CheckAbort();
        for (std::size_t k = 0; k < part.InteriorCount(); ++k)
            x[part.First() + k] = part.Interior(k);
    };
    RunLoop(m_parts.size(), std::move(loop));
    return x;
}

std::vector<CPhasor> CHarmonicSolver::SolveSubstructured(const std::vector<CPhasor>& rhs)
{
    InnerIterate(rhs);
    return CompleteSolution(rhs);
}
