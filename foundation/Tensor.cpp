/*
 * Closed-form 2x2 tensor algebra without loops or shared state: rotation, products, inverses and
 * principal values. The products that return a symmetric tensor compute one off-diagonal term and
 * leave the other out. Float inputs are widened to double for the arithmetic, and float results
 * are narrowed at the end.
 */
#include "foundation/Tensor.h"

#include <cmath>

CSymTensor2D RotateTensor2D(const CSymTensor2D& t, const CPointD& d, int sense)
{
    const double q = d.x * d.x + d.y * d.y;
    if (q == 0.0)
        return t;
    // Squared cosine, squared sine and signed product of the direction; dividing by q makes the
    // length of d irrelevant without a square root. For d = (1, 1) and sense 1 all three are 0.5,
    // which turns (2, 0, 0) into (1, 1, -1).
    const double c = d.x * d.x / q, s = d.y * d.y / q, x = sense * d.x * d.y / q;
    return {c * t.xx + s * t.yy + 2 * x * t.xy, s * t.xx + c * t.yy - 2 * x * t.xy, x * (t.yy - t.xx) + (c - s) * t.xy};
}

CVec3f RotateTensor2D(const CVec3f& t, const CPointD& d, int sense)
{
    const CSymTensor2D r = RotateTensor2D(CSymTensor2D{t.x, t.y, t.z}, d, sense);
    return {static_cast<float>(r.xx), static_cast<float>(r.yy), static_cast<float>(r.xy)};
}

CGenTensor2D Mul2x2(const CGenTensor2D& a, const CGenTensor2D& b)
{
    return {a.m00 * b.m00 + a.m01 * b.m10, a.m00 * b.m01 + a.m01 * b.m11,
            a.m10 * b.m00 + a.m11 * b.m10, a.m10 * b.m01 + a.m11 * b.m11};
}

CGenTensor2D MulGenSym2x2(const CGenTensor2D& a, const CSymTensor2D& s)
{
    return {a.m00 * s.xx + a.m01 * s.xy, a.m00 * s.xy + a.m01 * s.yy,
            a.m10 * s.xx + a.m11 * s.xy, a.m10 * s.xy + a.m11 * s.yy};
}

CGenTensor2D MulSymGen2x2(const CSymTensor2D& s, const CGenTensor2D& b)
{
    return {s.xx * b.m00 + s.xy * b.m10, s.xx * b.m01 + s.xy * b.m11,
            s.xy * b.m00 + s.yy * b.m10, s.xy * b.m01 + s.yy * b.m11};
}

CSymTensor2D MulTransposed2x2(const CGenTensor2D& a, const CGenTensor2D& b)
{
    return {a.m00 * b.m00 + a.m10 * b.m10, a.m01 * b.m01 + a.m11 * b.m11, a.m00 * b.m01 + a.m10 * b.m11};
}

CSymTensor2D MulByTransposed2x2(const CGenTensor2D& a, const CGenTensor2D& b)
{
    return {a.m00 * b.m00 + a.m01 * b.m01, a.m10 * b.m10 + a.m11 * b.m11, a.m00 * b.m10 + a.m01 * b.m11};
}

CMatrix2D Inverse2x2(const CMatrix2F& m)
{
    const double a = m.m00, b = m.m01, c = m.m10, d = m.m11;
    const double det = a * d - c * b;
    return CMatrix2D(d / det, -b / det, -c / det, a / det);
}

CSymTensor2D InverseSym2x2(const CSymTensor2D& s)
{
    const double det = s.xx * s.yy - s.xy * s.xy;
    return {s.yy / det, s.xx / det, -s.xy / det};
}

CPrincipalValues PrincipalValues2x2(float xx, float yy, float xy, float* directions)
{
    const double d = (double(xx) + yy) / 2;
    // Half the distance between the two values, with d as their mean: (5, -1, 4) gives d = 2, c =
    // 5 and the values 7 and -3.
    const double c = std::hypot((double(xx) - yy) / 2, double(xy));
    const CPrincipalValues result{static_cast<float>(d + c), static_cast<float>(d - c)};
    if (directions) {
        // An eigenvector of the smaller value; taking the row that does not
        // degenerate (the one with the larger diagonal term).
        const double lambda = d - c;
        double vx, vy;
        // In either branch the half difference and c add up with the same sign, so the subtraction
        // from lambda does not cancel.
        if (xx > yy) {
            vx = xy;
            vy = lambda - xx;
        } else {
            vx = lambda - yy;
            vy = xy;
        }
        float nx = static_cast<float>(vx);
        float ny = static_cast<float>(vy);
        const double h = std::hypot(vx, vy);
        // h is 0 when xx equals yy and xy is 0; the division is then skipped and the zero vector
        // kept.
        if (h != 0) {
            nx = static_cast<float>(vx / h);
            ny = static_cast<float>(vy / h);
        }
        // Row 0: direction of the larger value; row 1: of the smaller one.
        directions[0] = -ny;
        // Eigenvectors of a symmetric tensor are perpendicular, so row 0 is row 1 turned by 90
        // degrees.
        directions[1] = nx;
        directions[2] = nx;
        directions[3] = ny;
    }
    return result;
}
