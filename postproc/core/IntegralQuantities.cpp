// The integral engine: the contour walk, the region walk with the clipping
// of crossed blocks, the three families' integrands and their finishing.
#include "postproc/core/IntegralQuantities.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "postproc/core/ContourWalker.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/Picking.h"
#include "postproc/core/ShowDoc.h"
#include "resources/ids/StringsModel.h"

// --- the vector ------------------------------------------------------------------

IntegralVector::IntegralVector(int size) : m_size(std::clamp(size, 1, kMax)) {}

IntegralVector::IntegralVector(const ShowDoc& doc) : IntegralVector(IntegralVectorSize(doc)) {}

void IntegralVector::Zero()
{
    for (double& x : m_v)
        x = 0.0;
}

void IntegralVector::Scale(double c)
{
    for (int i = 0; i < m_size; ++i)
        m_v[i] *= c;
}

void IntegralVector::Divide(double c)
{
    for (int i = 0; i < m_size; ++i)
        m_v[i] /= c;
}

void IntegralVector::Add(const IntegralVector& other)
{
    for (int i = 0; i < m_size; ++i)
        m_v[i] += other.m_v[i];
}

void IntegralVector::Subtract(const IntegralVector& other)
{
    for (int i = 0; i < m_size; ++i)
        m_v[i] -= other.m_v[i];
}

int IntegralVectorSize(const ShowDoc& doc)
{
    return doc.Family().GetIndex() == CResultsFamily::Harmonic ? IntegralVector::kMax : 7;
}

// --- point location --------------------------------------------------------------

namespace {

int Sign(double x) { return x > 0.0 ? 1 : x < 0.0 ? -1 : 0; }

bool IsUpper(double dx, double dy) { return dy > 0.0 || (dy == 0.0 && dx > 0.0); }

}  // namespace

int LocatePoint(const CContourPart& part, double x, double y)
{
    const CContourSegment* s = part.m_pFirst;
    if (!s)
        return 2;
    double px = static_cast<double>(s->x0) - x, py = static_cast<double>(s->y0) - y;
    if (px == 0.0 && py == 0.0)
        return 1;
    int count = 0;
    for (; s; s = s->m_pNext) {
        const double dx = static_cast<double>(s->x1) - x, dy = static_cast<double>(s->y1) - y;
        if (dx == 0.0 && dy == 0.0)
            return 1;
        const int m = Sign(px * dy - py * dx);
        bool crossingTest = true;
        if (s->IsArc()) {
            const double r = s->radius;
            const double cx = static_cast<double>(s->cx) - x, cy = static_cast<double>(s->cy) - y;
            if (r * r >= cx * cx + cy * cy) {
                const bool cw = s->IsClockwise();
                if (m == 0) {
                    count += cw ? -1 : +1;
                    crossingTest = false;
                } else if (!cw && m == -1) {
                    count += 2;
                } else if (cw && m == +1) {
                    count -= 2;
                }
            }
        }
        if (crossingTest && IsUpper(px, py) != IsUpper(dx, dy)) {
            if (m == 0 && !s->IsArc())
                return 1;
            count += m;
        }
        px = dx;
        py = dy;
    }
    return (count == 2 || count == -2) ? 2 : 0;
}

// --- kernels ---------------------------------------------------------------------

namespace {

using V2 = CPointD;

double Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
V2 Plus(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 Times(V2 a, double c) { return {a.x * c, a.y * c}; }

double TwiceArea(const CResultNode& n1, const CResultNode& n2, const CResultNode& n3)
{
    const double x1 = n1.x, y1 = n1.y, x2 = n2.x, y2 = n2.y, x3 = n3.x, y3 = n3.y;
    return (x1 - x3) * (y2 - y3) - (y1 - y3) * (x2 - x3);
}

// --- scalar family ---

struct ScalarPoint {
    double x, y, u;
    V2 g, f;
};

ScalarPoint ScalarAt(const ShowDoc& doc, const CResultNode& n)
{
    ScalarPoint p;
    p.x = n.x;
    p.y = n.y;
    p.u = n.f[0];
    if (doc.m_bAxisymmetricMS)
        p.u = n.y != 0.0f ? static_cast<double>(n.f[0]) / n.y : 0.0;
    p.g = V2(n.f[1], n.f[2]);
    p.f = doc.GetFlux(n, p.g);
    return p;
}

// The Maxwell traction over a step (dx, dy) for the field g and flux f.
V2 Traction(V2 g, V2 f, double dx, double dy)
{
    const double P = 0.5 * (f.x * g.x - f.y * g.y), R = 0.5 * (f.y * g.x + f.x * g.y);
    return {P * dy - R * dx, R * dy + P * dx};
}

void ScalarSegment(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2, const ShowDoc& doc)
{
    const bool axi = doc.m_bAxisymmetric != 0;
    const ScalarPoint a = ScalarAt(doc, n1), b = ScalarAt(doc, n2);
    const double dx = b.x - a.x, dy = b.y - a.y, dl = std::hypot(dx, dy);
    const double y1 = a.y, y2 = b.y;
    v[2] += dl;
    if (axi)
        v[4] += 0.5 * (y1 + y2) * dl;
    const bool fieldVector = id == 2 || id == 3;
    const V2 V1 = fieldVector ? a.g : a.f, V2v = fieldVector ? b.g : b.f;
    switch (id) {
    case 0:
        v[0] += axi ? ((2 * y1 + y2) * a.u + (y1 + 2 * y2) * b.u) * dl / 6 : 0.5 * (a.u + b.u) * dl;
        break;
    case 2:
    case 4: v[0] += 0.5 * ((V1.x + V2v.x) * dx + (V1.y + V2v.y) * dy); break;
    case 3:
    case 5:
        if (axi)
            v[0] += ((V1.x * dy - V1.y * dx) * (2 * y1 + y2) + (V2v.x * dy - V2v.y * dx) * (y1 + 2 * y2)) / 6;
        else
            v[0] += 0.5 * ((V1.x + V2v.x) * dy - (V1.y + V2v.y) * dx);
        break;
    case 10: {
        const double e11 = Dot(a.g, a.f), e22 = Dot(b.g, b.f), e12 = Dot(a.g, b.f) + Dot(b.g, a.f);
        v[0] += axi ? dl / 12 * (e11 * (3 * y1 + y2) + e22 * (y1 + 3 * y2) + e12 * (y1 + y2))
                    : dl / 6 * (2 * e11 + 2 * e22 + e12);
        break;
    }
    case 15:
    case 16: {
        const V2 t1 = Traction(a.g, a.f, dx, dy), t2 = Traction(b.g, b.f, dx, dy);
        const V2 tm = Traction(Times(Plus(a.g, b.g), 0.5), Times(Plus(a.f, b.f), 0.5), dx, dy);
        const double xm = 0.5 * (a.x + b.x), ym = 0.5 * (y1 + y2);
        if (id == 15) {
            if (axi) {
                v[0] += (y1 * t1.x + 4 * ym * tm.x + y2 * t2.x) / 6;
                v[1] += (y1 * t1.y + 4 * ym * tm.y + y2 * t2.y) / 6;
            } else {
                v[0] += (t1.x + 4 * tm.x + t2.x) / 6;
                v[1] += (t1.y + 4 * tm.y + t2.y) / 6;
            }
        } else {
            const double m1 = a.x * t1.y - y1 * t1.x, m2 = b.x * t2.y - y2 * t2.x, mm = xm * tm.y - ym * tm.x;
            v[0] += (m1 + 4 * mm + m2) / 6;
        }
        break;
    }
    default: break;
    }
}

// Sum over the three corner pairs (i, j) with k the third corner.
template <class F>
double PairSum(F f)
{
    return f(0, 1, 2) + f(1, 2, 0) + f(2, 0, 1);
}

void ScalarTriangle(int id, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc)
{
    const bool axi = doc.m_bAxisymmetric != 0;
    const double B = TwiceArea(*n[0], *n[1], *n[2]);
    const ScalarPoint p[3] = {ScalarAt(doc, *n[0]), ScalarAt(doc, *n[1]), ScalarAt(doc, *n[2])};
    const double r[3] = {p[0].y, p[1].y, p[2].y};
    v[6] = B;
    v[3] += B;
    if (axi)
        v[5] += B * (r[0] + r[1] + r[2]) / 6;
    // The linear rule of a corner value, and the product rule of a pair of vectors.
    const auto linear = [&](auto value) {
        if (!axi)
            return B * (value(0) + value(1) + value(2)) / 6;
        return B / 24 * PairSum([&](int i, int j, int) { return (value(i) + value(j)) * (r[i] + r[j]); });
    };
    const auto product = [&](auto a, auto b) {
        const double pairs = PairSum([&](int i, int j, int k) {
            const double w = Dot(Plus(a(i), a(j)), Plus(b(i), b(j)));
            return axi ? w * (r[k] + 2 * r[i] + 2 * r[j]) : w;
        });
        if (!axi)
            return B / 24 * pairs;
        double corners = 0.0;
        for (int i = 0; i < 3; ++i)
            corners += Dot(a(i), b(i)) * (2 * r[i] - r[(i + 1) % 3] - r[(i + 2) % 3]);
        return B / 120 * (pairs + corners);
    };
    const auto g = [&](int i) { return p[i].g; };
    const auto f = [&](int i) { return p[i].f; };
    const CBlockProps* props = doc.m_pCurBlock ? doc.m_pCurBlock->props : nullptr;
    const bool curve = props && (props->flags & CBlockProps::ScCurve) && !props->curve.IsEmpty();
    const auto curveEnergy = [&]() {
        double w[3];
        for (int i = 0; i < 3; ++i)
            w[i] = props->curve.IntegralToLength(std::hypot(p[i].g.x, p[i].g.y));
        if (!axi)
            return B / 3 * (w[0] + w[1] + w[2]);
        return B / 12 * PairSum([&](int i, int j, int) { return (w[i] + w[j]) * (r[i] + r[j]); });
    };
    switch (id) {
    case 1:
    case 17: v[0] += linear([&](int i) { return p[i].u; }); break;
    case 6:
    case 8: {
        const auto vec = [&](int i) { return id == 6 ? p[i].g : p[i].f; };
        v[0] += linear([&](int i) { return vec(i).x; });
        v[1] += linear([&](int i) { return vec(i).y; });
        break;
    }
    case 7: v[0] += product(g, g); break;
    case 9: v[0] += product(f, f); break;
    case 11:
    case 12: v[0] += product(g, f); break;
    case 13: v[0] += curve ? curveEnergy() : product(g, f); break;
    case 14:
        v[0] += product(g, f);
        v[1] += curve ? curveEnergy() : product(g, f);
        break;
    default: break;
    }
}

// --- stress family ---

struct StressPoint {
    double x, y;
    CSymTriple s, e;
};

StressPoint StressAt(const ShowDoc& doc, const CResultNode& n)
{
    StressPoint p;
    p.x = n.x;
    p.y = n.y;
    p.e = CSymTriple{n.f[3], n.f[4], n.f[5]};
    p.s = doc.GetCartesianStress(n, p.e);
    return p;
}

V2 TensorTimes(const CSymTriple& t, double u, double w) { return {t.xx * u + t.xy * w, t.xy * u + t.yy * w}; }

double CrossOf(double px, double py, V2 t) { return px * t.y - py * t.x; }

void StressSegment(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2, const ShowDoc& doc)
{
    const bool axi = doc.m_bAxisymmetric != 0;
    const double x1 = n1.x, y1 = n1.y, x2 = n2.x, y2 = n2.y;
    const double dx = x2 - x1, dy = y2 - y1, dl = std::hypot(dx, dy);
    v[2] += dl;
    if (axi)
        v[4] += dl * (y1 + y2) / 2;
    if (id < 18 || id > 20)
        return;
    const StressPoint a = StressAt(doc, n1), b = StressAt(doc, n2);
    if (id == 18 || id == 20) {
        const V2 t1 = id == 18 ? TensorTimes(a.s, dy, -dx) : TensorTimes(a.e, dx, dy);
        const V2 t2 = id == 18 ? TensorTimes(b.s, dy, -dx) : TensorTimes(b.e, dx, dy);
        if (axi) {
            v[0] += (t1.x * (2 * y1 + y2) + t2.x * (y1 + 2 * y2)) / 6;
            v[1] += (t1.y * (2 * y1 + y2) + t2.y * (y1 + 2 * y2)) / 6;
        } else {
            v[0] += (t1.x + t2.x) / 2;
            v[1] += (t1.y + t2.y) / 2;
        }
        return;
    }
    const V2 t1 = TensorTimes(a.s, dy, -dx), t2 = TensorTimes(b.s, dy, -dx);
    if (axi)
        v[0] += ((y1 + y2) * CrossOf(x1 + x2, y1 + y2, Plus(t1, t2)) + 2 * y1 * CrossOf(x1, y1, t1) +
                 2 * y2 * CrossOf(x2, y2, t2)) / 12;
    else
        v[0] += (CrossOf(2 * x1 + x2, 2 * y1 + y2, t1) + CrossOf(x1 + 2 * x2, y1 + 2 * y2, t2)) / 6;
}

void StressTriangle(IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc)
{
    const double D = TwiceArea(*n[0], *n[1], *n[2]);
    v[3] += D;
    v[6] = D;
    if (doc.m_bAxisymmetric)
        v[5] += D * (static_cast<double>(n[0]->y) + n[1]->y + n[2]->y) / 6;
}

// --- harmonic family ---

struct Triple {
    double a = 0, b = 0, c = 0;
    Triple operator+(const Triple& o) const { return {a + o.a, b + o.b, c + o.c}; }
    Triple operator-(const Triple& o) const { return {a - o.a, b - o.b, c - o.c}; }
    Triple operator*(double k) const { return {a * k, b * k, c * k}; }
};

// (Re(u conj v), Re(u v), Im(u v)).
Triple P(CComplex u, CComplex w) { return {u.re * w.re + u.im * w.im, u.re * w.re - u.im * w.im, u.re * w.im + u.im * w.re}; }
CComplex Cx(const CComplexVector& v) { return {v.rx, v.ix}; }
CComplex Cy(const CComplexVector& v) { return {v.ry, v.iy}; }
Triple P(const CComplexVector& u, const CComplexVector& w) { return P(Cx(u), Cx(w)) + P(Cy(u), Cy(w)); }
CComplexVector Sum(const CComplexVector& u, const CComplexVector& w) { return {u.rx + w.rx, u.ry + w.ry, u.ix + w.ix, u.iy + w.iy}; }
CComplex Sum(CComplex u, CComplex w) { return {u.re + w.re, u.im + w.im}; }

struct Sextet {
    double e[6] = {};
    Sextet operator+(const Sextet& o) const
    {
        Sextet s;
        for (int i = 0; i < 6; ++i)
            s.e[i] = e[i] + o.e[i];
        return s;
    }
    Sextet operator*(double k) const
    {
        Sextet s;
        for (int i = 0; i < 6; ++i)
            s.e[i] = e[i] * k;
        return s;
    }
    Triple X() const { return {e[0], e[2], e[4]}; }
    Triple Y() const { return {e[1], e[3], e[5]}; }
};

Sextet Q(CComplex j, const CComplexVector& w)
{
    const Triple x = P(j, Cx(w)), y = P(j, Cy(w));
    return {{x.a, y.a, x.b, y.b, x.c, y.c}};
}

struct HarmonicPoint {
    double x, y;
    CComplex a;
    CComplexVector b, h;
};

HarmonicPoint HarmonicAt(const ShowDoc& doc, const CResultNode& n, bool withH)
{
    HarmonicPoint p;
    p.x = n.x;
    p.y = n.y;
    p.a = CComplex(n.f[0], n.f[1]);
    if (doc.m_bAxisymmetric)
        p.a = n.y != 0.0f ? CComplex(n.f[0] / p.y, n.f[1] / p.y) : CComplex();
    p.b = CComplexVector{n.f[2], n.f[3], n.f[4], n.f[5]};
    if (withH)
        p.h = doc.GetFieldStrength(n, p.b);
    return p;
}

void AddTriple(IntegralVector& v, int at, const Triple& t)
{
    v[at] += t.a;
    v[at + 1] += t.b;
    v[at + 2] += t.c;
}

// The Maxwell traction of complex H and B on the normal n: (fx, fy) triples.
void MaxwellTraction(const CComplexVector& h, const CComplexVector& b, double nx, double ny, Triple& fx, Triple& fy)
{
    const Triple d = P(Cx(h), Cx(b)) - P(Cy(h), Cy(b));
    const Triple s = P(Cx(h), Cy(b)) + P(Cy(h), Cx(b));
    fx = d * (nx / 2) + s * (ny / 2);
    fy = s * (nx / 2) - d * (ny / 2);
}

void HarmonicSegment(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2, const ShowDoc& doc)
{
    const bool axi = doc.m_bAxisymmetric != 0;
    const bool withH = id != 0 && id != 2 && id != 3;
    const HarmonicPoint p1 = HarmonicAt(doc, n1, withH), p2 = HarmonicAt(doc, n2, withH);
    const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    const double dx = x2 - x1, dy = y2 - y1, dl = std::hypot(dx, dy);
    const double nx = dy, ny = -dx;
    v[17] += dl;
    if (axi)
        v[19] += dl * (y1 + y2) / 2;
    // Linear and product rules along the step.
    const auto linear = [&](double f1, double f2, double measure) {
        return axi ? (f1 * (2 * y1 + y2) + f2 * (y1 + 2 * y2)) / 6 * measure : (f1 + f2) / 2 * measure;
    };
    const auto product = [&](const Triple& t1, const Triple& t2, const Triple& ts) {
        return axi ? (t1 * y1 + t2 * y2 + ts * ((y1 + y2) / 2)) * (1.0 / 6) : (t1 + t2 + ts) * (1.0 / 6);
    };
    switch (id) {
    case 0:
        v[2] += linear(p1.a.re, p2.a.re, dl);
        v[3] += linear(p1.a.im, p2.a.im, dl);
        break;
    case 2:
    case 4: {
        const CComplexVector& a = id == 2 ? p1.b : p1.h;
        const CComplexVector& b = id == 2 ? p2.b : p2.h;
        v[2] += ((a.rx + b.rx) * dx + (a.ry + b.ry) * dy) / 2;
        v[3] += ((a.ix + b.ix) * dx + (a.iy + b.iy) * dy) / 2;
        break;
    }
    case 3:
    case 5: {
        const CComplexVector& a = id == 3 ? p1.b : p1.h;
        const CComplexVector& b = id == 3 ? p2.b : p2.h;
        v[2] += linear(a.rx * nx + a.ry * ny, b.rx * nx + b.ry * ny, 1.0);
        v[3] += linear(a.ix * nx + a.iy * ny, b.ix * nx + b.iy * ny, 1.0);
        break;
    }
    case 10:
        AddTriple(v, 4, product(P(p1.h, p1.b), P(p2.h, p2.b), P(Sum(p1.h, p2.h), Sum(p1.b, p2.b))) * dl);
        break;
    case 15:
    case 16: {
        Triple fx1, fy1, fx2, fy2, fxs, fys;
        MaxwellTraction(p1.h, p1.b, nx, ny, fx1, fy1);
        MaxwellTraction(p2.h, p2.b, nx, ny, fx2, fy2);
        MaxwellTraction(Sum(p1.h, p2.h), Sum(p1.b, p2.b), nx, ny, fxs, fys);
        if (id == 15) {
            const Triple fx = product(fx1, fx2, fxs), fy = product(fy1, fy2, fys);
            const double s[6] = {fx.a, fy.a, fx.b, fy.b, fx.c, fy.c};
            for (int i = 0; i < 6; ++i)
                v[7 + i] += s[i];
        } else {
            // Counter-clockwise positive: x fy - y fx.
            const Triple m = (fys * (x1 + x2) - fxs * (y1 + y2) + (fy1 * x1 - fx1 * y1) * 2 + (fy2 * x2 - fx2 * y2) * 2) *
                             (1.0 / 12);
            AddTriple(v, 4, m);
        }
        break;
    }
    case 22: {
        const auto flow = [&](const CResultNode& n, const HarmonicPoint& p) {
            const CComplex ez = doc.GetElectricField(n);
            return P(ez, CComplex(-p.h.ry, -p.h.iy)) * nx + P(ez, Cx(p.h)) * ny;
        };
        const CComplex e1 = doc.GetElectricField(n1), e2 = doc.GetElectricField(n2);
        const CComplexVector hs = Sum(p1.h, p2.h);
        const Triple gs = P(Sum(e1, e2), CComplex(-hs.ry, -hs.iy)) * nx + P(Sum(e1, e2), Cx(hs)) * ny;
        AddTriple(v, 4, product(flow(n1, p1), flow(n2, p2), gs));
        break;
    }
    default: break;
    }
}

void HarmonicTriangle(int id, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc)
{
    const bool axi = doc.m_bAxisymmetric != 0;
    const double D = TwiceArea(*n[0], *n[1], *n[2]);
    v[18] += D;
    v[21] = D;
    HarmonicPoint p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = HarmonicAt(doc, *n[i], true);
    const double y[3] = {p[0].y, p[1].y, p[2].y}, x[3] = {p[0].x, p[1].x, p[2].x};
    if (axi)
        v[20] += D * (y[0] + y[1] + y[2]) / 6;
    const auto linearWith = [&](bool weighted, auto value) {
        if (!weighted)
            return D / 6 * (value(0) + value(1) + value(2));
        return D / 24 * PairSum([&](int i, int j, int) { return (value(i) + value(j)) * (y[i] + y[j]); });
    };
    const auto linear = [&](auto value) { return linearWith(axi, value); };
    // The product rule of a triple-valued pair function.
    const auto product = [&](auto pf) {
        Triple pairs;
        for (int k = 0; k < 3; ++k) {
            const int i = (k + 1) % 3, j = (k + 2) % 3;
            const Triple t = pf(i, j, true);
            pairs = pairs + (axi ? t * (y[k] + 2 * (y[i] + y[j])) : t);
        }
        if (!axi)
            return pairs * (D / 24);
        Triple corners;
        for (int i = 0; i < 3; ++i)
            corners = corners + pf(i, i, false) * (2 * y[i] - y[(i + 1) % 3] - y[(i + 2) % 3]);
        return (pairs + corners) * (D / 120);
    };
    const auto pairOf = [&](auto field, int i, int j, bool sum) { return sum ? Sum(field(i), field(j)) : field(i); };
    const auto bOf = [&](int i) { return p[i].b; };
    const auto hOf = [&](int i) { return p[i].h; };
    CComplex jt[3];
    if (id == 21 || id == 23 || id == 24)
        for (int i = 0; i < 3; ++i)
            jt[i] = doc.GetTotalCurrentDensity(*n[i]);
    // B' = (-By, Bx): the density J z x B is J B'.
    const auto bTurned = [&](int i) { return CComplexVector{-p[i].b.ry, p[i].b.rx, -p[i].b.iy, p[i].b.ix}; };
    switch (id) {
    case 1:
        v[2] += linear([&](int i) { return p[i].a.re; });
        v[3] += linear([&](int i) { return p[i].a.im; });
        break;
    case 18:
    case 19:
    case 20: {
        CComplex j[3];
        for (int i = 0; i < 3; ++i)
            j[i] = id == 18 ? doc.GetTotalCurrentDensity(*n[i])
                            : id == 19 ? doc.GetSourceCurrentDensity(*n[i]) : doc.GetEddyCurrentDensity(*n[i]);
        v[2] += linearWith(false, [&](int i) { return j[i].re; });
        v[3] += linearWith(false, [&](int i) { return j[i].im; });
        break;
    }
    case 6:
    case 8: {
        const auto field = [&](int i) { return id == 6 ? p[i].b : p[i].h; };
        v[13] += linear([&](int i) { return field(i).rx; });
        v[14] += linear([&](int i) { return field(i).ry; });
        v[15] += linear([&](int i) { return field(i).ix; });
        v[16] += linear([&](int i) { return field(i).iy; });
        break;
    }
    case 7: AddTriple(v, 4, product([&](int i, int j, bool s) { const auto b = pairOf(bOf, i, j, s); return P(b, b); })); break;
    case 9: AddTriple(v, 4, product([&](int i, int j, bool s) { const auto h = pairOf(hOf, i, j, s); return P(h, h); })); break;
    case 13:
        AddTriple(v, 4, product([&](int i, int j, bool s) { return P(pairOf(hOf, i, j, s), pairOf(bOf, i, j, s)); }));
        break;
    case 21:
        AddTriple(v, 4, product([&](int i, int j, bool s) {
                      const CComplex c = s ? Sum(jt[i], jt[j]) : jt[i];
                      return P(c, c);
                  }));
        break;
    case 23: {
        // The product rule on each of the sextet's two triples.
        const auto part = [&](bool yPart) {
            return product([&](int i, int j, bool s) {
                const Sextet q = Q(s ? Sum(jt[i], jt[j]) : jt[i], pairOf(bTurned, i, j, s));
                return yPart ? q.Y() : q.X();
            });
        };
        const Triple fx = part(false), fy = part(true);
        const double s[6] = {fx.a, fy.a, fx.b, fy.b, fx.c, fy.c};
        for (int i = 0; i < 6; ++i)
            v[7 + i] += s[i];
        break;
    }
    case 24: {
        Triple m;
        for (int k = 0; k < 3; ++k) {
            const int i = (k + 1) % 3, j = (k + 2) % 3;
            const Sextet q = Q(Sum(jt[i], jt[j]), Sum(bTurned(i), bTurned(j)));
            m = m + q.Y() * (x[k] + 2 * (x[i] + x[j])) - q.X() * (y[k] + 2 * (y[i] + y[j]));
        }
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3, k = (i + 2) % 3;
            const Sextet q = Q(jt[i], bTurned(i));
            m = m + q.Y() * (2 * x[i] - x[j] - x[k]) - q.X() * (2 * y[i] - y[j] - y[k]);
        }
        AddTriple(v, 4, m * (D / 120));
        break;
    }
    default: break;
    }
}

}  // namespace

void SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2, const ShowDoc& doc)
{
    switch (doc.Family().GetIndex()) {
    case CResultsFamily::Stress: StressSegment(id, v, n1, n2, doc); break;
    case CResultsFamily::Harmonic: HarmonicSegment(id, v, n1, n2, doc); break;
    default: ScalarSegment(id, v, n1, n2, doc); break;
    }
}

void TriangleIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                       const CResultNode& n3, const ShowDoc& doc)
{
    const CResultNode* n[3] = {&n1, &n2, &n3};
    switch (doc.Family().GetIndex()) {
    case CResultsFamily::Stress: StressTriangle(v, n, doc); break;
    case CResultsFamily::Harmonic: HarmonicTriangle(id, v, n, doc); break;
    default: ScalarTriangle(id, v, n, doc); break;
    }
}

// --- finishing -------------------------------------------------------------------

namespace {

void FinishScalarContour(int id, IntegralVector& v, const ShowDoc& doc)
{
    const bool axi = doc.m_bAxisymmetric != 0;
    const double s = doc.m_dUnitsPerMetre;
    const double L = v[2], S = axi ? kTwoPi * v[4] : L;
    if (axi) {
        if (id != 2 && id != 4)
            v.Scale(kTwoPi);
        if (id == 15)
            v[1] = 0.0;
    }
    if (id == 2 || id == 4 || (id == 0 && doc.m_bAxisymmetricMS) || !axi)
        v.Divide(s);
    else
        v.Divide(s * s);
    if (id == 16)
        v.Divide(s);
    v[2] = L / s;
    v[4] = axi ? S / (s * s) : S / s;
    if (id == 100)
        v[0] = v[2];
    if (id == 101)
        v[0] = v[4];
}

void FinishStressContour(int id, IntegralVector& v, const ShowDoc& doc)
{
    const bool axi = doc.m_bAxisymmetric != 0;
    const double F = doc.m_dUnitsPerMetre;
    const double L = v[2] / F;
    double c = axi ? kTwoPi * v[4] : v[2];
    if (axi)
        v.Scale(kTwoPi);
    c /= F;
    if (axi)
        c /= F;
    v.Divide(axi ? F * F : F);
    if (id == 19)
        v.Divide(F);
    if (id == 20)
        v.Scale(F);
    v[2] = L;
    v[4] = c;
    if (id == 100)
        v[0] = L;
    if (id == 101)
        v[0] = c;
}

void FinishHarmonicContour(int id, IntegralVector& v, const ShowDoc& doc)
{
    const bool axi = doc.m_bAxisymmetric != 0;
    const double F = doc.m_dUnitsPerMetre;
    const double L = v[17] / F;
    double c = axi ? kTwoPi * v[19] : v[17];
    if (axi) {
        if (id != 2 && id != 4)
            v.Scale(kTwoPi);
        if (id == 15)
            v[8] = v[10] = v[12] = 0.0;
    }
    c /= F;
    if (axi)
        c /= F;
    const double divisor = (id == 0 || id == 2 || id == 4) ? F : axi ? F * F : F;
    v.Divide(divisor);
    if (id == 16)
        v.Divide(F);
    v[17] = L;
    v[19] = c;
    if (id == 100)
        v[0] = L;
    if (id == 101)
        v[0] = c;
}

void FinishScalarBlocks(int id, IntegralVector& v, const ShowDoc& doc)
{
    const bool axi = doc.m_bAxisymmetric != 0;
    const double s = doc.m_dUnitsPerMetre;
    if (axi) {
        const double area = v[3], volume = v[5];
        v.Scale(kTwoPi);
        if (id == 1 && doc.m_bAxisymmetricMS)
            v.Scale(s);
        v[3] = area;
        v[5] = kTwoPi * volume;
    } else {
        v[5] = v[3] / 2;
    }
    if (s != 1.0) {
        v.Divide(axi ? s * s * s : s * s);
        if (axi)
            v[3] *= s;
    }
    switch (id) {
    case 17: v.Scale(v[3] != 0.0 ? (axi ? s : 1.0) * 2 / v[3] : 0.0); break;
    case 12:
    case 13: v.Divide(2.0); break;
    case 14: v[0] -= v[1] / 2; break;
    case 102: v[0] = v[5]; break;
    case 103: v[0] = v[3] / 2; break;
    default: break;
    }
}

void FinishStressBlocks(int id, IntegralVector& v, const ShowDoc& doc)
{
    const bool axi = doc.m_bAxisymmetric != 0;
    const double F = doc.m_dUnitsPerMetre;
    if (axi) {
        const double area = v[3], volume = kTwoPi * v[5];
        v.Scale(kTwoPi);
        v[3] = area;
        v[5] = volume;
    } else {
        v[5] = v[3] * 0.5;
    }
    if (F != 1.0) {
        v.Divide(axi ? F * F * F : F * F);
        if (axi)
            v[3] *= F;
    }
    if (id == 102)
        v[0] = v[5];
    if (id == 103)
        v[0] = v[3] * 0.5;
}

void FinishHarmonicBlocks(int id, IntegralVector& v, const ShowDoc& doc)
{
    const bool axi = doc.m_bAxisymmetric != 0;
    const double F = doc.m_dUnitsPerMetre;
    if (axi) {
        const double area = v[18], volume = kTwoPi * v[20];
        if (id >= 18 && id <= 20) {
            v[2] *= F;
            v[3] *= F;
        } else {
            v.Scale(kTwoPi);
        }
        if (id == 1)
            v.Scale(F);
        if (id == 23)
            v[8] = v[10] = v[12] = 0.0;
        v[18] = area;
        v[20] = volume;
    } else {
        v[20] = v[18] * 0.5;
    }
    v.Divide(axi ? F * F * F : F * F);
    if (axi)
        v[18] *= F;
    if (id == 24)
        for (int i = 4; i <= 6; ++i)
            v[i] /= F;
    if (id == 13)
        v.Divide(2.0);
    if (id == 102)
        v[0] = v[20];
    if (id == 103)
        v[0] = v[18] * 0.5;
}

// --- the region walk ---------------------------------------------------------------

// Marks of this walk on mesh halves (bit 0 tells the halves apart; the
// drawing and the element search have their own bits).
constexpr std::uint8_t kHalfDoneMark = 0x40;     // the triangle walk has formed this half's triangle
constexpr std::uint8_t kHalfClippedMark = 0x20;  // the triangle was clipped by the contour

void ClearMarks(CResultBlock& b, std::uint8_t marks)
{
    for (CResultMeshEdge& e : b.meshEdges)
        for (CResultMeshSide& h : e.half)
            h.flags &= static_cast<std::uint8_t>(~marks);
}

// Every triangle of the block once (outward halves of the boundary preset).
template <class F>
void ForEachTriangle(CResultBlock& b, F f)
{
    ClearMarks(b, kHalfDoneMark);
    const std::size_t boundary =
        std::min<std::size_t>(b.meshEdges.size(), static_cast<std::size_t>(std::max<int>(b.boundaryCount, 0)));
    for (std::size_t i = 0; i < boundary; ++i)
        b.meshEdges[i].half[1].flags |= kHalfDoneMark;
    for (CResultMeshEdge& e : b.meshEdges)
        for (CResultMeshSide& h : e.half) {
            if (h.flags & kHalfDoneMark)
                continue;
            CResultMeshSide* h1 = NextInElement(&h);
            CResultMeshSide* h2 = NextInElement(h1);
            if (!h1 || !h2 || !h.end || !h1->end || !h2->end)
                continue;
            h.flags |= kHalfDoneMark;
            h1->flags |= kHalfDoneMark;
            h2->flags |= kHalfDoneMark;
            f(&h, h1, h2);
        }
}

// The triangle a half belongs to, by its first half in address order.
CResultMeshSide* TriangleKey(CResultMeshSide* h)
{
    CResultMeshSide* h1 = NextInElement(h);
    CResultMeshSide* h2 = NextInElement(h1);
    return std::min({h, h1, h2});
}

// A point of a walker step with where it lies on its triangle's boundary:
// s in [0, 3) (side k from corner k to corner k + 1 at k + t), or -1 inside.
struct ClipPoint {
    CResultNode node;
    double s = -1.0;
};

// The boundary position of a point on the triangle, -1 when it lies on none
// of its sides within the tolerance.
double BoundaryPosition(const CResultNode* c[3], double x, double y, double tol)
{
    for (int k = 0; k < 3; ++k)
        if (std::hypot(x - c[k]->x, y - c[k]->y) <= tol)
            return k;
    double best = tol, s = -1.0;
    for (int k = 0; k < 3; ++k) {
        const double ax = c[k]->x, ay = c[k]->y, bx = c[(k + 1) % 3]->x, by = c[(k + 1) % 3]->y;
        const double ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey;
        if (len2 <= 0.0)
            continue;
        const double t = ((x - ax) * ex + (y - ay) * ey) / len2;
        if (t < 0.0 || t > 1.0)
            continue;
        const double d = std::fabs((x - ax) * ey - (y - ay) * ex) / std::sqrt(len2);
        if (d < best) {
            best = d;
            s = k + t;
        }
    }
    return s >= 3.0 ? s - 3.0 : s;
}

// Whether two boundary positions lie on one side (corners belong to both of theirs).
bool OnOneSide(double a, double b)
{
    for (int k = 0; k < 3; ++k) {
        const auto on = [k](double s) { return (s >= k && s <= k + 1) || (k == 2 && s == 0.0); };
        if (on(a) && on(b))
            return true;
    }
    return false;
}

// The part of a crossed block inside the contour's first part: every piece
// of a triangle cut off by the contour is integrated as a fan from the
// point where the contour entered the triangle; a triangle that the pieces
// cover n whole times too often loses n times its whole integral.
class CrossedBlockClipper {
public:
    CrossedBlockClipper(ShowDoc& doc, CResultBlock& block, int id, IntegralVector& v)
        : m_doc(doc), m_block(block), m_id(id), m_v(v)
    {
    }

    // One walker step of the block.  False when the step could not be
    // placed (the rest of the segment's walk in this block is dropped).
    bool Step(CResultMeshSide* element, const CResultNode& a, const CResultNode& b, double tol)
    {
        if (!element)
            return Fail();
        // Boundary positions count from the triangle's first half.
        element = TriangleKey(element);
        Pending p{element, {a, -1.0}, {b, -1.0}};
        const CResultNode* c[3];
        Corners(element, c);
        // Where the ends lie is decided by the geometry: a piece's first and
        // last samples are not classified by the walk.
        p.a.s = BoundaryPosition(c, a.x, a.y, tol);
        p.b.s = BoundaryPosition(c, b.x, b.y, tol);
        if (m_bSkipping) {
            m_pending.push_back(p);
            if (p.b.s >= 0.0)
                m_bSkipping = false;
            return true;
        }
        if (!m_bOpen && p.a.s < 0.0 && !m_bSecondPass) {
            // The contour begins inside a triangle: these steps close the
            // piece that stays open at the end.
            m_bSkipping = p.b.s < 0.0;
            m_pending.push_back(p);
            return true;
        }
        return Use(p);
    }

    // The steps skipped at the start, continuing the piece left open.
    bool SecondPass()
    {
        m_bSecondPass = true;
        m_doc.LoadElementGeometry(m_block);
        m_doc.m_pCurBlock = &m_block;
        bool ok = true;
        for (const Pending& p : m_pending) {
            ok = Use(p) && ok;
            if (!m_bOpen)
                break;
        }
        m_pending.clear();
        return ok;
    }

    // The overcount correction and the triangles not clipped whose centroid
    // lies inside the part.
    void Finish(const CContourPart& part)
    {
        m_doc.LoadElementGeometry(m_block);
        m_doc.m_pCurBlock = &m_block;
        ForEachTriangle(m_block, [&](CResultMeshSide* h0, CResultMeshSide* h1, CResultMeshSide* h2) {
            const CResultNode* c[3] = {h0->end, h1->end, h2->end};
            if (h0->flags & kHalfClippedMark) {
                const auto it = m_coverage.find(TriangleKey(h0));
                if (it == m_coverage.end() || it->second == 0.0)
                    return;
                const double whole = TwiceArea(*c[0], *c[1], *c[2]);
                const double n = whole != 0.0 ? std::floor(it->second / whole) : 0.0;
                if (n > 0.0) {
                    IntegralVector t(m_v.Size());
                    TriangleIntegrand(m_id, t, *c[0], *c[1], *c[2], m_doc);
                    t.Scale(n);
                    m_v.Subtract(t);
                }
                return;
            }
            const double cx = (static_cast<double>(c[0]->x) + c[1]->x + c[2]->x) / 3;
            const double cy = (static_cast<double>(c[0]->y) + c[1]->y + c[2]->y) / 3;
            if (LocatePoint(part, cx, cy) != 0)
                TriangleIntegrand(m_id, m_v, *c[0], *c[1], *c[2], m_doc);
        });
        ClearMarks(m_block, kHalfClippedMark | kHalfDoneMark);
    }

    bool Failed() const { return m_bFailed; }

private:
    struct Pending {
        CResultMeshSide* element;
        ClipPoint a, b;
    };

    static void Corners(CResultMeshSide* h, const CResultNode* c[3])
    {
        const CResultMeshSide* h1 = NextInElement(h);
        c[0] = h->end;
        c[1] = h1->end;
        c[2] = NextInElement(h1)->end;
    }

    bool Fail()
    {
        m_bFailed = true;
        m_bOpen = false;
        return false;
    }

    void Fan(const CResultMeshSide* key, const CResultNode& to)
    {
        TriangleIntegrand(m_id, m_v, m_anchor, m_prev, to, m_doc);
        m_coverage[key] += m_v[m_v.LastAreaSlot()];
        m_prev = to;
    }

    bool Use(const Pending& p)
    {
        // A step along a side of the triangle adds nothing.
        if (p.a.s >= 0.0 && p.b.s >= 0.0 && OnOneSide(p.a.s, p.b.s))
            return true;
        CResultMeshSide* h1 = NextInElement(p.element);
        CResultMeshSide* h2 = NextInElement(h1);
        p.element->flags |= kHalfClippedMark;
        h1->flags |= kHalfClippedMark;
        h2->flags |= kHalfClippedMark;
        const CResultMeshSide* key = TriangleKey(p.element);
        if (p.a.s >= 0.0 || !m_bOpen) {
            m_anchor = p.a.node;
            m_prev = p.b.node;
            m_entry = p.a.s;
            m_key = key;
            m_bOpen = true;
            if (m_entry < 0.0)
                m_entry = -1.0;
        } else {
            if (key != m_key)
                return Fail();
            Fan(key, p.b.node);
        }
        if (p.b.s < 0.0)
            return true;
        // Leaving: the corners from the exit round to the entry.
        if (m_entry >= 0.0) {
            const CResultNode* c[3];
            Corners(p.element, c);
            const double span = std::fmod(m_entry - p.b.s + 3.0, 3.0);
            const int base = static_cast<int>(std::floor(p.b.s));
            for (int j = 1; j <= 3; ++j) {
                const int corner = (base + j) % 3;
                const double at = j - (p.b.s - base);
                if (at > 0.0 && at < span)
                    Fan(key, *c[corner]);
            }
        }
        m_bOpen = false;
        return true;
    }

    ShowDoc& m_doc;
    CResultBlock& m_block;
    int m_id;
    IntegralVector& m_v;
    std::unordered_map<const CResultMeshSide*, double> m_coverage;
    std::vector<Pending> m_pending;
    CResultNode m_anchor, m_prev;
    double m_entry = -1.0;
    const CResultMeshSide* m_key = nullptr;
    bool m_bOpen = false;
    bool m_bSkipping = false;
    bool m_bSecondPass = false;
    bool m_bFailed = false;
};

bool IsActiveBlock(const CResultBlock& b)
{
    return (b.flags & CResultBlock::Active) && b.props && !b.meshEdges.empty() && b.boundaryCount > 0;
}

// The model vertices that the walks of the part's segments pass within their
// tolerance, and the vertices of its picked edges.
std::unordered_set<const CResultVertex*> TouchedVertices(ShowDoc& doc, const CContourPart& part)
{
    std::unordered_set<const CResultVertex*> touched;
    for (const CContourSegment* s = part.m_pFirst; s; s = s->m_pNext) {
        CContourWalker w;
        w.Init(doc, *s, 0);
        touched.insert(w.TouchedVertices().begin(), w.TouchedVertices().end());
    }
    return touched;
}

// Whether a block not marked by the contour lies inside the first part: the
// first boundary vertex the contour does not touch decides (inside or on the
// part: yes); a block with every vertex touched is left out.
bool BlockInsidePart(const ShowDoc& doc, const CResultBlock& b, const CContourPart& part,
                     const std::unordered_set<const CResultVertex*>& touched)
{
    int where = 0;
    ForEachBoundarySide(b, doc.m_nEdges, [&](const CResultSide* s) {
        const CResultVertex* v = StartVertex(s);
        if (!v || touched.count(v))
            return true;
        where = LocatePoint(part, v->x, v->y);
        return false;
    });
    return where != 0;
}

void ReportInternalError()
{
    fw::ShowMessageId(IDS_INTERNAL_ERROR, fw::MbOk | fw::MbIconQuestion);
}

}  // namespace

// --- the walks -------------------------------------------------------------------

IntegralStatus IntegrateContour(ShowDoc& doc, int code, const CContour& contour, IntegralVector& v)
{
    const int id = IntegralId(code);
    for (const CContourPart* p = contour.FirstPart(); p; p = contour.NextPart(p))
        for (const CContourSegment* s = p->m_pFirst; s; s = s->m_pNext) {
            CContourWalker w;
            w.Init(doc, *s, 3);
            while (w.NextElement()) {
                if (!w.HasResults())
                    continue;
                doc.m_pCurBlock = w.Block();
                while (w.NextStep()) {
                    CResultNode a, b;
                    w.GetStepPoints(a, b);
                    SegmentIntegrand(id, v, a, b, doc);
                }
            }
        }
    switch (doc.Family().GetIndex()) {
    case CResultsFamily::Stress: FinishStressContour(id, v, doc); break;
    case CResultsFamily::Harmonic: FinishHarmonicContour(id, v, doc); break;
    default: FinishScalarContour(id, v, doc); break;
    }
    return IntegralStatus::Complete;
}

IntegralStatus IntegrateBlocks(ShowDoc& doc, int code, const CContour& contour, IntegralVector& v)
{
    const int id = IntegralId(code);
    const bool harmonic = doc.Family().GetIndex() == CResultsFamily::Harmonic;
    MarkContourEdges(doc, contour);
    MarkBlocksInContour(doc, contour, nullptr);
    const CContourPart* first = contour.FirstPart();
    const bool entered = (contour.m_nFlags & CContour::HasEntered) && first;
    const std::unordered_set<const CResultVertex*> touched =
        entered ? TouchedVertices(doc, *first) : std::unordered_set<const CResultVertex*>{};
    bool failed = false;
    for (int i = 0; i < doc.m_nBlocks; ++i) {
        CResultBlock& b = *doc.BlockAt(i);
        if (!IsActiveBlock(b))
            continue;
        const bool crossed = (b.flags & kBlockCrossed) && entered;
        bool inside = (b.flags & kBlockInside) != 0;
        if (!inside && entered)
            inside = BlockInsidePart(doc, b, *first, touched);
        if (!inside)
            continue;
        const bool joule = harmonic && id == 21;
        if (joule && !(b.flags & CResultBlock::Conducting))
            continue;
        IntegralVector saved = v;
        if (joule)
            v.Zero();
        doc.LoadElementGeometry(b);
        doc.m_pCurBlock = &b;
        if (!crossed) {
            ForEachTriangle(b, [&](CResultMeshSide* h0, CResultMeshSide* h1, CResultMeshSide* h2) {
                TriangleIntegrand(id, v, *h0->end, *h1->end, *h2->end, doc);
            });
            ClearMarks(b, kHalfDoneMark);
        } else {
            ClearMarks(b, kHalfClippedMark | kHalfDoneMark);
            CrossedBlockClipper clip(doc, b, id, v);
            for (const CContourSegment* s = first->m_pFirst; s; s = s->m_pNext) {
                if (!s->IsEntered())
                    continue;
                CContourWalker w;
                w.Init(doc, *s, 0);
                bool dropped = false;
                while (w.NextElement()) {
                    if (w.Block() != &b || !w.HasResults())
                        continue;
                    doc.m_pCurBlock = &b;
                    dropped = false;
                    while (!dropped && w.NextStep()) {
                        CResultNode p1, p2;
                        w.GetStepPoints(p1, p2);
                        const double tol = std::max(4.0 * w.Tolerance(), 1e-6 * std::max(1.0, static_cast<double>(std::hypot(b.rect.x1 - b.rect.x0, b.rect.y1 - b.rect.y0))));
                        dropped = !clip.Step(w.LastElement(), p1, p2, tol);
                    }
                }
            }
            if (!clip.SecondPass())
                failed = true;
            clip.Finish(*first);
            if (clip.Failed())
                failed = true;
        }
        if (joule) {
            const double sigma = b.props ? b.props->conductivity : 0.0f;
            for (int k = 4; k <= 6; ++k)
                v[k] = sigma != 0.0 ? v[k] / sigma : 0.0;
            v.Add(saved);
        }
    }
    doc.m_pCurBlock = nullptr;
    if (failed)
        ReportInternalError();
    switch (doc.Family().GetIndex()) {
    case CResultsFamily::Stress: FinishStressBlocks(id, v, doc); break;
    case CResultsFamily::Harmonic: FinishHarmonicBlocks(id, v, doc); break;
    default: FinishScalarBlocks(id, v, doc); break;
    }
    return failed ? IntegralStatus::Incomplete : IntegralStatus::Complete;
}
