// The substructured field solution of the time-harmonic stage: the condensed
// right-hand side, the interface iteration (CComplexRecurrence) and the
// completion of the solution in the block interiors (HarmonicCondensation.h).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/HarmonicSolver.h"

namespace {

// Targets for sum |r_k|^2 / sum |r_0|^2 by precision level (draft, normal, high).
constexpr double kInnerTargets[] = {1e-10, 1e-17, 1e-30};
// As the scalar iteration: a cap well above the count of unknowns.
constexpr int kMinIterationCap = 1000;
// The cap follows the count of interface unknowns: 200 of them give 800, so the floor of 1000
// applies, while 1000 of them give 4000.
constexpr int kIterationsPerUnknown = 4;

using Complex = std::complex<double>;

Complex Mul(const Complex& a, const Complex& b) { return CComplexValues::Mul(a, b); }
// a / b as a conj(b) / |b|^2.
Complex Div(const Complex& a, const Complex& b)
{
    // b must not be zero, or n is 0 and the quotient is not finite; Step tests its divisors before
    // it divides. Example: (1 + 2i) / i has n = 1 and gives 2 - i.
    const double n = b.real() * b.real() + b.imag() * b.imag();
    return {(a.real() * b.real() + a.imag() * b.imag()) / n, (a.imag() * b.real() - a.real() * b.imag()) / n};
}
bool IsZero(const Complex& z) { return z.real() == 0.0 && z.imag() == 0.0; }
bool IsFinite(const Complex& z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }
double Norm2(const std::vector<Complex>& v)
{
    double sum = 0;
    for (const Complex& z : v)
        sum += z.real() * z.real() + z.imag() * z.imag();
    return sum;
}
// Without a conjugate, a non-zero vector can have a zero product with itself: (1, i) gives 1 - 1 =
// 0, while Norm2 gives 2. Step has to handle that case as a breakdown.
Complex Dot(const std::vector<Complex>& a, const std::vector<Complex>& b)
{
    Complex sum{};
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += Mul(a[i], b[i]);
    return sum;
}

}  // namespace

// --- the recurrence ---

double CComplexRecurrence::Start()
{
    const std::size_t n = m_b.size();
    m_y = m_b;
    m_yPrev.assign(n, Complex{});
    m_rPrev.assign(n, Complex{});
    m_w.assign(n, Complex{});
    m_p.assign(n, Complex{});
    m_r.assign(n, Complex{});
    // With a zero right-hand side the solution is y = 0, which m_y already holds, so Run returns
    // without a step.
    if (Norm2(m_b) == 0.0)
        return 0.0;
    // y0 = b': r0 = (S - M) M^-1 b'.
    m_w = m_y;
    // The operator on y is S M^-1 = I + (S - M) M^-1, so starting from y = b' the identity part
    // cancels b' in the residual and the remainder part is what is left.
    solveWithM(m_w);
    applyRemainder(m_w, m_r);
    return Norm2(m_r);
}

// Leaves M^-1 r in m_w and (S - M) M^-1 r in m_p. When rho is zero it returns early and m_p is
// stale, so the caller must test rho before using m_p or s. applyRemainder has to overwrite its
// output, because m_p still holds the previous step's product.
void CComplexRecurrence::PreconditionAndApply(Complex& rho, Complex& s)
{
    m_w = m_r;
    solveWithM(m_w);
    rho = Dot(m_r, m_w);
    s = Complex{};
    if (IsZero(rho))
        return;
    applyRemainder(m_w, m_p);
    s = Dot(m_w, m_p);
}

// One step of conjugate gradients in three-term form, where r + p is the operator applied to r.
// With one unknown, M = 2, S = 3 and b' = 4: y = 4 and r = 2, then w = 1, p = 1, rho = 2, s = 1
// and q = 1.5. The new y is 4 - 2 / 1.5 = 2.667 and the new r is 2 - 3 / 1.5 = 0.
double CComplexRecurrence::Step(Complex& rhoPrev, Complex& qPrev, bool& broken)
{
    broken = false;
    Complex rho, s;
    PreconditionAndApply(rho, s);
    if (IsZero(rho)) {
        const double sum = Norm2(m_r);
        // A zero rho with a zero residual means convergence; with a residual left it is a
        // breakdown, as the division by rho below is impossible.
        broken = sum != 0.0;
        return sum;
    }
    // qPrev is zero on the first step and after a restart, which drops the term in the previous
    // iterate. Otherwise rhoPrev is non-zero too, since the two are stored together after both
    // passed their tests.
    const Complex e = IsZero(qPrev) ? Complex{} : Div(Mul(rho, qPrev), rhoPrev);
    const Complex q = Div(s, rho) + 1.0 - e;
    if (IsZero(q) || !IsFinite(q)) {
        broken = true;
        return Norm2(m_r);
    }
    double sum = 0;
    for (std::size_t i = 0; i < m_y.size(); ++i) {
        // The old y and r are kept aside because the update needs them together with the previous
        // ones, which they then replace.
        const Complex y = m_y[i];
        const Complex r = m_r[i];
        m_y[i] = y - Div(r - Mul(e, y - m_yPrev[i]), q);
        m_yPrev[i] = y;
        m_r[i] = r - Div(r + m_p[i] - Mul(e, r - m_rPrev[i]), q);
        m_rPrev[i] = r;
        sum += m_r[i].real() * m_r[i].real() + m_r[i].imag() * m_r[i].imag();
    }
    rhoPrev = rho;
    qPrev = q;
    return sum;
}

// Recomputes the residual from the iterate instead of from the recurrence. The cleared previous
// vectors have no effect as long as the caller also zeroes rhoPrev and qPrev, as Run does.
double CComplexRecurrence::Restart()
{
    // r = y + (S - M) M^-1 y - b' of the current iterate.
    m_w = m_y;
    solveWithM(m_w);
    applyRemainder(m_w, m_p);
    for (std::size_t i = 0; i < m_y.size(); ++i) {
        m_r[i] = m_y[i] + m_p[i] - m_b[i];
        m_rPrev[i] = Complex{};
        m_yPrev[i] = Complex{};
    }
    return Norm2(m_r);
}

int CComplexRecurrence::Run(const Vector& b, double target, std::int64_t cap)
{
    m_b = b;
    m_nRestarts = 0;
    const double r0 = Start();
    if (!std::isfinite(r0))
        throw fw::TextError(fw::FormatIdPrintf(IDS_ITERATION_NOT_FINITE));
    if (poll)
        poll(1, 1.0);
    if (r0 == 0.0)
        return 0;
    Complex rhoPrev{}, qPrev{};
    for (std::int64_t k = 1;; ++k) {
        if (k > cap)
            throw fw::TextError(fw::FormatIdPrintf(IDS_ITERATION_NO_CONVERGENCE, static_cast<int>(cap)));
        bool broken = false;
        double sum = Step(rhoPrev, qPrev, broken);
        if (broken) {
            // One restart is allowed per run; a second breakdown ends it with an error.
            if (m_nRestarts > 0)
                throw fw::TextError(fw::FormatIdPrintf(IDS_ITERATION_BREAKDOWN));
            ++m_nRestarts;
            sum = Restart();
            rhoPrev = qPrev = Complex{};
        }
        const double ratio = sum / r0;
        if (!std::isfinite(ratio))
            throw fw::TextError(fw::FormatIdPrintf(IDS_ITERATION_NOT_FINITE));
        if (poll)
            poll(static_cast<int>(std::min<std::int64_t>(k + 1, INT32_MAX)), ratio);
        // Both sums are of squares, so a target of 1e-10 asks for a residual 1e-5 times the first
        // one.
        if (ratio <= target)
            return static_cast<int>(k);
    }
}

// --- the stage's field solution ---

void CHarmonicSolver::ApplyRemainder(const std::vector<CPhasor>& w, std::vector<CPhasor>& p)
{
    m_interface.ApplyRemainder(w, p);
    // Every block's part: p loses A_BI A_II^-1 A_IB w; the products are
    // added in block order, so the bits do not depend on the workers.
    CWorkerPool::Loop loop;
    // The interior solve has no right-hand side here, so it yields -A_II^-1 A_IB w. Product()
    // carries a further minus sign, hence the subtraction below, where CondensedRightHandSide
    // adds.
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

std::vector<CPhasor> CHarmonicSolver::CondensedRightHandSide(const std::vector<CPhasor>& rhs)
{
    // b' = b_B - A_BI A_II^-1 b_I.
    std::vector<CPhasor> b(rhs.begin(), rhs.begin() + static_cast<std::ptrdiff_t>(m_nInterface));
    CWorkerPool::Loop loop;
    // With no interface values the interior solve gives A_II^-1 b_I, and the product is already
    // the negative term to add to b'.
    loop.work = [&](std::size_t i, int) {
        CHarmonicBlockPart& part = *m_parts[i];
        part.SolveInterior(rhs.data(), nullptr);
        part.BoundaryProducts();
    };
    loop.finish = [&](std::size_t i) {
        const CHarmonicBlockPart& part = *m_parts[i];
        for (std::size_t k = 0; k < part.Boundary().size(); ++k)
            b[part.Boundary()[k]] += part.Product()[k];
    };
    RunLoop(m_parts.size(), std::move(loop));
    return b;
}

std::vector<CPhasor> CHarmonicSolver::CompleteSolution(const std::vector<CPhasor>& rhs, const std::vector<CPhasor>& y)
{
    std::vector<CPhasor> x(rhs.size());
    // x = M^-1 y on the interface.
    std::vector<CPhasor> w = y;
    m_interface.SolveWithM(w);
    // The interface values come first in x and must be in place before the loop, whose interior
    // solves read them from there.
    std::copy(w.begin(), w.end(), x.begin());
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
    CComplexRecurrence recurrence;
    recurrence.solveWithM = [&](std::vector<CPhasor>& v) { m_interface.SolveWithM(v); };
    recurrence.applyRemainder = [&](const std::vector<CPhasor>& w, std::vector<CPhasor>& p) { ApplyRemainder(w, p); };
    const double target = kInnerTargets[std::clamp(Settings().m_nPrecision, 0, 2)];
    const double logTarget = std::log(target);
    recurrence.poll = [&](int k, double ratio) {
        if (k == 1) {
            CheckAbort();
            ShowIteration(1, 0.0);
            return;
        }
        // The share of the way to the target, on the logarithmic scale.
        double d = std::log(ratio) / logTarget;
        // The negated test also catches a NaN. A ratio above 1 gives a negative share and is
        // raised to 0.02; a ratio of 0 gives infinity and is cut to 1 below. For a target of
        // 1e-10, a ratio of 1e-5 shows 0.5.
        if (!(d >= 0.02))
            d = 0.02;
        d = std::min(d, 1.0);
        ShowIteration(k, d);
        CheckAbort();
    };
    const std::int64_t cap =
        std::max<std::int64_t>(kMinIterationCap, kIterationsPerUnknown * static_cast<std::int64_t>(m_nInterface));
    m_nInnerIterations += recurrence.Run(CondensedRightHandSide(rhs), target, cap);
    return CompleteSolution(rhs, recurrence.Iterate());
}
