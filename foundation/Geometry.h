// The small value types that every subsystem passes around: float and double
// points, float rectangles, 2x2 matrices, float triples, complex numbers and
// the snap grid.  All are plain values, copied freely; none owns anything.
//
// Model coordinates live in floats; intermediate geometry and the solvers work
// in doubles.  A float result is computed in double and rounded to float once,
// when it is stored.
#pragma once

#include <cfloat>
#include <cstdint>

#include "foundation/NumericHelpers.h"

struct CPointD;

// A point or vector in world (model) coordinates.
struct CPointF {
    float x = 0.0f;
    float y = 0.0f;

    CPointF() = default;
    CPointF(float x_, float y_) : x(x_), y(y_) {}
    explicit CPointF(const CPointD& p);   // each coordinate rounded to float

    CPointF operator+(const CPointF& b) const { return {x + b.x, y + b.y}; }
    CPointF operator-(const CPointF& b) const { return {x - b.x, y - b.y}; }
    // Products and quotients are taken in double and rounded to float.
    CPointF operator*(double d) const { return {static_cast<float>(x * d), static_cast<float>(y * d)}; }
    CPointF operator/(double d) const { return {static_cast<float>(x / d), static_cast<float>(y / d)}; }
    CPointF& operator-=(const CPointD& b);   // each difference rounded to float
    bool operator==(const CPointF&) const = default;
};
inline CPointF operator*(double d, const CPointF& p) { return p * d; }

// The same in double precision.
struct CPointD {
    double x = 0.0;
    double y = 0.0;

    CPointD() = default;
    CPointD(double x_, double y_) : x(x_), y(y_) {}
    CPointD(const CPointF& p) : x(p.x), y(p.y) {}   // widening, so implicit

    CPointD operator+(const CPointD& b) const { return {x + b.x, y + b.y}; }
    CPointD operator-(const CPointD& b) const { return {x - b.x, y - b.y}; }
    CPointD operator*(double d) const { return {x * d, y * d}; }
    CPointD operator/(double d) const { return {x / d, y / d}; }
    // The vector turned by +90 degrees.
    CPointD Perpendicular() const { return {-y, x}; }
    bool operator==(const CPointD&) const = default;
};

inline CPointF::CPointF(const CPointD& p) : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)) {}
inline CPointF& CPointF::operator-=(const CPointD& b)
{
    x = static_cast<float>(x - b.x);
    y = static_cast<float>(y - b.y);
    return *this;
}

// An integer device point.
struct CPointI {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const CPointI&) const = default;
};
// (floor(x), floor(y)) as 32-bit integers: world-derived pixel positions to
// device points.  Values outside the 32-bit range are clamped to it.
CPointI FloorPoint(const CPointF& p);

// A world rectangle: lower-left (x0, y0), upper-right (x1, y1) once
// normalised.  Empty when all four coordinates are FLT_MAX; a default-built
// rectangle is empty, so it can start a Union.
struct CRect2f {
    float x0 = FLT_MAX;
    float y0 = FLT_MAX;
    float x1 = FLT_MAX;
    float y1 = FLT_MAX;

    CRect2f() = default;
    CRect2f(float x0_, float y0_, float x1_, float y1_) : x0(x0_), y0(y0_), x1(x1_), y1(y1_) {}
    // The degenerate rectangle of one point.
    static CRect2f FromPoint(const CPointF& p) { return {p.x, p.y, p.x, p.y}; }

    // Compares the stored bit patterns with FLT_MAX's.
    bool IsEmpty() const;
    void SetEmpty() { x0 = y0 = x1 = y1 = FLT_MAX; }
    CPointF Size() const { return {x1 - x0, y1 - y0}; }
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
    // Edges included.
    bool Contains(const CPointF& p) const { return x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1; }
    // In place: swaps x0 and x1 when x0 > x1, y0 and y1 when y0 > y1.
    void Normalize();
    // this := a intersected with b: empty when either is empty or when they
    // do not meet; rectangles that touch along an edge give that edge.
    void Intersect(const CRect2f& a, const CRect2f& b);
    // this := the union of a and b: b unchanged when a is empty, a unchanged
    // when b is empty (normalised or not).
    void Union(const CRect2f& a, const CRect2f& b);
    bool operator==(const CRect2f&) const = default;
};

// 2x2 matrix of doubles, row by row: row0 = (m00, m01), row1 = (m10, m11).
struct CMatrix2D {
    CPointD row0;
    CPointD row1;

    CMatrix2D() = default;
    CMatrix2D(const CPointD& r0, const CPointD& r1) : row0(r0), row1(r1) {}
    CMatrix2D(double m00, double m01, double m10, double m11) : row0(m00, m01), row1(m10, m11) {}

    // The matrix times the point as a column: (m00 x + m01 y, m10 x + m11 y).
    CPointD operator*(const CPointF& p) const;
    // The TRANSPOSED product, x times row 0 plus y times row 1:
    // (m00 x + m10 y, m01 x + m11 y).  With rows (cos a, sin a), (-sin a,
    // cos a) it turns a point counter-clockwise by a; arc-node placement and
    // contour code are written against this form.
    CPointD operator*(const CPointD& p) const;
};

// 2x2 matrix of floats, row by row.
struct CMatrix2F {
    float m00 = 0.0f;
    float m01 = 0.0f;
    float m10 = 0.0f;
    float m11 = 0.0f;

    CMatrix2F() = default;
    // Each entry rounded to float.
    CMatrix2F(double a00, double a01, double a10, double a11)
        : m00(static_cast<float>(a00)), m01(static_cast<float>(a01)), m10(static_cast<float>(a10)),
          m11(static_cast<float>(a11)) {}
    explicit CMatrix2F(const CMatrix2D& m) : CMatrix2F(m.row0.x, m.row0.y, m.row1.x, m.row1.y) {}

    // The matrix times the point as a column, in double:
    // (m00 x + m01 y, m10 x + m11 y).
    CPointD operator*(const CPointD& p) const;
};

// A triple of floats: the stress modules' three-component records, and
// symmetric tensors held as (xx, yy, xy).
struct CVec3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    CVec3f() = default;
    CVec3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    static CVec3f FromPointF(const CPointF& p) { return {p.x, p.y, 0.0f}; }

    // Component-wise, each result rounded to float.
    CVec3f operator+(const CVec3f& b) const { return {x + b.x, y + b.y, z + b.z}; }
    CVec3f& operator+=(const CVec3f& b);
    CVec3f Scale(double d) const;
    bool operator==(const CVec3f&) const = default;
};

// A complex value of the time-harmonic modules (real part first).
struct CComplex {
    double re = 0.0;
    double im = 0.0;

    CComplex() = default;
    CComplex(double re_, double im_) : re(re_), im(im_) {}

    CComplex operator+(const CComplex& b) const { return {re + b.re, im + b.im}; }
    CComplex operator-(const CComplex& b) const { return {re - b.re, im - b.im}; }
    CComplex& operator+=(const CComplex& b);
    CComplex& operator-=(const CComplex& b);
    // The plain complex product (never with a conjugate).
    CComplex& operator*=(const CComplex& b);
    CComplex operator*(const CComplex& b) const { CComplex r = *this; return r *= b; }
    // a / b = a conj(b) / |b|^2; no test for a zero divisor.
    CComplex& operator/=(const CComplex& b);
    CComplex operator/(const CComplex& b) const { CComplex r = *this; return r /= b; }
    bool operator==(const CComplex&) const = default;
};

// A complex value stored as two floats (label properties, results records).
struct CComplexF {
    float re = 0.0f;
    float im = 0.0f;
    bool operator==(const CComplexF&) const = default;
};
// (m CosDeg(p), m SinDeg(p)) rounded to floats; phase p in degrees, so a phase
// that is a multiple of 90 degrees gives an exact zero part.
CComplexF PolarToComplex(float magnitude, float phaseDegrees);

// A snap grid: nodes at origin + k * step on each axis.
struct CViewGrid {
    double originX = 0.0;
    double originY = 0.0;
    double stepX = 1.0;
    double stepY = 1.0;

    // Origin (0, 0), steps NiceNumber(a) and NiceNumber(b).
    void SetSteps(double a, double b);
    // The node nearest to (x, y), rounded to float.
    CPointF Snap(double x, double y) const;
};

// The grid node nearest to the point, kept inside the bounds: a node that
// falls outside the bounds (by more than ten float epsilons of the bounds'
// larger side) is moved one step back inside, x first, then y.
CPointF SnapToGrid(const CViewGrid& grid, const CPointF& point, const CRect2f& bounds);
