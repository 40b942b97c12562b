// The value types the sparse elimination (Elimination.h) works on, one policy
// class per kind of unknown:
//
//   CRealValues     one real unknown per node (the linear and nonlinear
//                   scalar solvers);
//   CComplexValues  one complex unknown per node, complex symmetric (not
//                   Hermitian) systems: products never conjugate (the
//                   time-harmonic solver);
//   CBlock2Values   two unknowns per node: every coefficient a 2 by 2 block,
//                   every pivot a symmetric block (the stress solver).
//
// A policy names three types - Diagonal (a pivot), Coupling (an off-diagonal
// coefficient) and Vector (a right-hand side or solution value) - and the
// few operations the elimination needs.  Couplings are oriented: a coupling
// "with rows at k" couples the equations of node k to the unknowns of its
// neighbour; seen from the neighbour it is transposed.  For the two scalar
// kinds Transpose is the identity.
//
// The formulas keep the rounding of each kind's own description: the real
// kind divides by the pivot (l = a/d, a*a/d), the complex kind multiplies by
// the stored reciprocal (l = a*(1/d)), the block kind multiplies by the
// inverted symmetric pivot.
#pragma once

#include <cmath>
#include <complex>

#include "foundation/Tensor.h"

struct CRealValues {
    using Diagonal = double;
    using Coupling = double;
    using Vector = double;

    static bool IsUsablePivot(double d) { return d != 0.0 && std::isfinite(d); }
    static double Reciprocal(double d) { return 1.0 / d; }
    // The factor l of coupling a (rows at the pivot's node).
    static double Factor(double a, double d, double /*reciprocal*/) { return a / d; }
    // What the neighbour's diagonal loses: a*a/d.
    static double DiagonalLoss(double a, double d, double /*factor*/) { return a * a / d; }
    // What the coupling (i, j), with rows at i, loses: C_ki^T F_kj.
    static double PairLoss(double aki, double lkj) { return lkj * aki; }
    static double Transpose(double a) { return a; }
    static double Negate(double a) { return -a; }
    static void Subtract(double& target, double value) { target -= value; }
    static void SubtractDiagonal(double& target, double value) { target -= value; }

    static bool IsZero(double w) { return w == 0.0; }
    // Forward substitution: w_j -= F^T w_k.
    static void ForwardUpdate(double& wj, double l, double wk) { wj -= l * wk; }
    // Backward substitution: w_k -= F w_j.
    static void BackwardUpdate(double& wk, double l, double wj) { wk -= l * wj; }
    static double MulPivot(double reciprocal, double w) { return w * reciprocal; }
};

struct CComplexValues {
    using Complex = std::complex<double>;
    using Diagonal = Complex;
    using Coupling = Complex;
    using Vector = Complex;

    static bool IsUsablePivot(const Complex& d)
    {
        return std::isfinite(d.real()) && std::isfinite(d.imag()) && (d.real() != 0.0 || d.imag() != 0.0);
    }
    // (1, 0)/d as a quotient a conj(b) / |b|^2.
    static Complex Reciprocal(const Complex& d)
    {
        const double n = d.real() * d.real() + d.imag() * d.imag();
        return {d.real() / n, -d.imag() / n};
    }
    static Complex Factor(const Complex& a, const Complex& /*d*/, const Complex& reciprocal)
    {
        return Mul(a, reciprocal);
    }
    static Complex DiagonalLoss(const Complex& a, const Complex& /*d*/, const Complex& l) { return Mul(a, l); }
    static Complex PairLoss(const Complex& aki, const Complex& lkj) { return Mul(lkj, aki); }
    static Complex Transpose(const Complex& a) { return a; }
    static Complex Negate(const Complex& a) { return -a; }
    static void Subtract(Complex& target, const Complex& value) { target -= value; }
    static void SubtractDiagonal(Complex& target, const Complex& value) { target -= value; }

    static bool IsZero(const Complex& w) { return w.real() == 0.0 && w.imag() == 0.0; }
    static void ForwardUpdate(Complex& wj, const Complex& l, const Complex& wk) { wj -= Mul(l, wk); }
    static void BackwardUpdate(Complex& wk, const Complex& l, const Complex& wj) { wk -= Mul(l, wj); }
    static Complex MulPivot(const Complex& reciprocal, const Complex& w) { return Mul(w, reciprocal); }

    // The plain product (ac - bd, ad + bc), without the library's recovery
    // of infinite parts, so every platform rounds alike.
    static Complex Mul(const Complex& a, const Complex& b)
    {
        return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
    }
};

// A pair of unknowns (x, y).
struct CPair2D {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const CPair2D&) const = default;
};

struct CBlock2Values {
    using Diagonal = CSymTensor2D;
    using Coupling = CGenTensor2D;
    using Vector = CPair2D;

    static bool IsUsablePivot(const CSymTensor2D& d)
    {
        const double det = d.xx * d.yy - d.xy * d.xy;
        return det != 0.0 && std::isfinite(det) && std::isfinite(d.xx) && std::isfinite(d.yy) &&
               std::isfinite(d.xy);
    }
    static CSymTensor2D Reciprocal(const CSymTensor2D& d) { return InverseSym2x2(d); }
    // F = P C.
    static CGenTensor2D Factor(const CGenTensor2D& c, const CSymTensor2D& /*d*/, const CSymTensor2D& p)
    {
        return MulSymGen2x2(p, c);
    }
    // C^T F (symmetric).
    static CSymTensor2D DiagonalLoss(const CGenTensor2D& c, const CSymTensor2D& /*d*/, const CGenTensor2D& f)
    {
        return MulTransposed2x2(c, f);
    }
    // C_ki^T F_kj, rows at i.
    static CGenTensor2D PairLoss(const CGenTensor2D& cki, const CGenTensor2D& fkj)
    {
        return Mul2x2(Transpose(cki), fkj);
    }
    static CGenTensor2D Transpose(const CGenTensor2D& a) { return {a.m00, a.m10, a.m01, a.m11}; }
    static CGenTensor2D Negate(const CGenTensor2D& a) { return {-a.m00, -a.m01, -a.m10, -a.m11}; }
    static void Subtract(CGenTensor2D& t, const CGenTensor2D& v)
    {
        t.m00 -= v.m00;
        t.m01 -= v.m01;
        t.m10 -= v.m10;
        t.m11 -= v.m11;
    }
    static void SubtractDiagonal(CSymTensor2D& t, const CSymTensor2D& v)
    {
        t.xx -= v.xx;
        t.yy -= v.yy;
        t.xy -= v.xy;
    }

    static bool IsZero(const CPair2D& w) { return w.x == 0.0 && w.y == 0.0; }
    static void ForwardUpdate(CPair2D& wj, const CGenTensor2D& f, const CPair2D& wk)
    {
        wj.x -= f.m00 * wk.x + f.m10 * wk.y;
        wj.y -= f.m01 * wk.x + f.m11 * wk.y;
    }
    static void BackwardUpdate(CPair2D& wk, const CGenTensor2D& f, const CPair2D& wj)
    {
        wk.x -= f.m00 * wj.x + f.m01 * wj.y;
        wk.y -= f.m10 * wj.x + f.m11 * wj.y;
    }
    static CPair2D MulPivot(const CSymTensor2D& p, const CPair2D& w)
    {
        return {p.xx * w.x + p.xy * w.y, p.xy * w.x + p.yy * w.y};
    }
};
