// 2x2 tensor algebra of the stress solver and the stress postprocessor.
// General blocks are four doubles row by row (m00, m01, m10, m11); symmetric
// tensors are the triple (xx, yy, xy) - both diagonal terms first.  Results are
// returned by value; nothing tests for a zero determinant.
#pragma once

#include "foundation/Geometry.h"

// General 2x2 block of doubles, row by row.
struct CGenTensor2D {
    double m00 = 0.0;
    double m01 = 0.0;
    double m10 = 0.0;
    double m11 = 0.0;
    bool operator==(const CGenTensor2D&) const = default;
};

// Symmetric 2x2 tensor [[xx, xy], [xy, yy]] of doubles.
struct CSymTensor2D {
    double xx = 0.0;
    double yy = 0.0;
    double xy = 0.0;
    bool operator==(const CSymTensor2D&) const = default;
};

// A B.
CGenTensor2D Mul2x2(const CGenTensor2D& a, const CGenTensor2D& b);
// A S.
CGenTensor2D MulGenSym2x2(const CGenTensor2D& a, const CSymTensor2D& s);
// S B.
CGenTensor2D MulSymGen2x2(const CSymTensor2D& s, const CGenTensor2D& b);
// A^T B as a symmetric tensor: xx = a00 b00 + a10 b10, yy = a01 b01 + a11 b11,
// xy = a00 b01 + a10 b11 (the upper-right term only; callers use it where the
// product is symmetric, as in congruence transforms).
CSymTensor2D MulTransposed2x2(const CGenTensor2D& a, const CGenTensor2D& b);
// A B^T as a symmetric tensor: xx = a00 b00 + a01 b01, yy = a10 b10 + a11 b11,
// xy = a00 b10 + a01 b11.
CSymTensor2D MulByTransposed2x2(const CGenTensor2D& a, const CGenTensor2D& b);
// (m11, -m01, -m10, m00) / (m00 m11 - m10 m01), computed in double.
CMatrix2D Inverse2x2(const CMatrix2F& m);
// (yy, xx, -xy) / (xx yy - xy^2).
CSymTensor2D InverseSym2x2(const CSymTensor2D& s);

// A symmetric tensor turned by the direction d (only its direction counts):
// with sense +1 the components of a Cartesian tensor along d and its
// perpendicular, with sense -1 components given along d and its
// perpendicular turned back into Cartesian ones.  With C = dx^2 / q,
// S = dy^2 / q, X = sense dx dy / q (q = dx^2 + dy^2):
//   xx = C Txx + S Tyy + 2 X Txy,  yy = S Txx + C Tyy - 2 X Txy,
//   xy = X (Tyy - Txx) + (C - S) Txy.
// d = (0, 0) leaves the tensor as it is.  The float form (field records of
// the load kernels and the stress postprocessor) computes in double and
// rounds once.
CSymTensor2D RotateTensor2D(const CSymTensor2D& t, const CPointD& d, int sense);
CVec3f RotateTensor2D(const CVec3f& t, const CPointD& d, int sense);

// The principal values of a symmetric tensor of floats, larger first.
struct CPrincipalValues {
    float larger = 0.0f;
    float smaller = 0.0f;
};
// When `directions` is given it receives four floats: row 0 the unit direction
// of the larger value, row 1 that of the smaller one.  An isotropic tensor has
// no preferred direction: the smaller one's vector is then (0, 0).
CPrincipalValues PrincipalValues2x2(float xx, float yy, float xy, float* directions = nullptr);
inline CPrincipalValues PrincipalValues2x2(const CVec3f& t, float* directions = nullptr)
{
    return PrincipalValues2x2(t.x, t.y, t.z, directions);
}
