// A small fixture for kernel tests: a new model document and helpers that
// draw with the kernel's own operations, as the mouse tools do.
#pragma once

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/EdgeGeometry.h"
#include "model/ModelDoc.h"
#include "model/ModelInvariants.h"

namespace modeltest {

inline constexpr double kPi = 3.14159265358979323846;

template <class T> std::vector<T*> Records(const CItemPool& pool)
{
    std::vector<T*> out;
    CItemPoolCursor cur;
    for (void* p = cur.First(pool); p; p = cur.Next())
        out.push_back(static_cast<T*>(p));
    return out;
}

// Reference winding number of a contour about p, from a fine polyline of its
// sides (arcs cut into pieces whose sagitta is far below the test distances).
inline int ReferenceWinding(const CModelBlock* b, double px, double py)
{
    if (!b->pStart || (b->nFlags & BF_POINT))
        return 0;
    double total = 0.0;
    auto addSegment = [&](double x0, double y0, double x1, double y1) {
        const double a0 = std::atan2(y0 - py, x0 - px);
        const double a1 = std::atan2(y1 - py, x1 - px);
        double d = a1 - a0;
        while (d > kPi)
            d -= 2 * kPi;
        while (d < -kPi)
            d += 2 * kPi;
        total += d;
    };
    const CEdgeSide* s = b->pStart;
    do {
        const CModelEdge* e = EdgeOf(s);
        const CModelVertex* o = Origin(s);
        const CModelVertex* t = s->pVertex;
        if (!IsArc(e)) {
            addSegment(o->x, o->y, t->x, t->y);
        } else {
            const double cx = e->cx, cy = e->cy;
            const double sweep = EdgeArcAngle(e) * (s->nSide == 0 ? 1 : -1);
            const double a0 = std::atan2(o->y - cy, o->x - cx);
            const double r0 = std::hypot(o->x - cx, o->y - cy);
            const double r1 = std::hypot(t->x - cx, t->y - cy);
            const int n = 400;
            double x = o->x, y = o->y;
            for (int i = 1; i < n; ++i) {
                const double a = a0 + sweep * i / n;
                const double r = r0 + (r1 - r0) * i / n;
                const double nx = cx + r * std::cos(a), ny = cy + r * std::sin(a);
                addSegment(x, y, nx, ny);
                x = nx;
                y = ny;
            }
            addSegment(x, y, t->x, t->y);
        }
        s = Twin(s)->pNext;
    } while (s != b->pStart);
    return static_cast<int>(std::lround(total / (2 * kPi)));
}

// A new model and helpers that draw with the kernel's own operations, as the
// mouse tools do.
class Drawing {
public:
    // Pick tolerance of the drawing helpers, model units.
    static constexpr double kTol = 1e-3;

    Drawing()
    {
        doc.SetAutoDelete(false);
        doc.OnNewDocument();
    }
    virtual ~Drawing() = default;

    CModelVertex* V(float x, float y) { return doc.AddVertex(x, y, kTol); }
    void Line(float x0, float y0, float x1, float y1) { doc.AddEdge(V(x0, y0), V(x1, y1), 0.0, kTol); }
    void Arc(float x0, float y0, float x1, float y1, double angle) { doc.AddEdge(V(x0, y0), V(x1, y1), angle, kTol); }
    // A closed polygon through the points, in the order given.
    void Polygon(std::initializer_list<std::pair<float, float>> pts)
    {
        std::vector<std::pair<float, float>> p(pts);
        for (size_t i = 0; i < p.size(); ++i) {
            const auto& a = p[i];
            const auto& b = p[(i + 1) % p.size()];
            Line(a.first, a.second, b.first, b.second);
        }
    }
    // A circle of n equal arcs, counter-clockwise, the first vertex at angle a0.
    void Circle(float cx, float cy, float r, int n, double a0 = 0.0)
    {
        for (int i = 0; i < n; ++i) {
            const double t0 = a0 + 2 * kPi * i / n;
            const double t1 = a0 + 2 * kPi * (i + 1) / n;
            Arc(static_cast<float>(cx + r * std::cos(t0)), static_cast<float>(cy + r * std::sin(t0)),
                static_cast<float>(cx + r * std::cos(t1)), static_cast<float>(cy + r * std::sin(t1)), 2 * kPi / n);
        }
    }

    // A random model on the half-unit grid of [0, 8] x [0, 8]: two to five
    // rectangles, lines, half lenses (a quarter arc and its chord) and point
    // vertices, drawn one after the other.
    void RandomShapes(std::mt19937& rng)
    {
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto coord = [&] { return 0.5f * static_cast<float>(uniform(0, 16)); };
        const int shapes = uniform(2, 5);
        for (int i = 0; i < shapes; ++i) {
            const float x = coord(), y = coord();
            const float w = 0.5f * static_cast<float>(uniform(1, 6)), h = 0.5f * static_cast<float>(uniform(1, 6));
            switch (uniform(0, 3)) {
            case 0:
                Polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
                break;
            case 1:
                Line(x, y, x + w, y + h);
                break;
            case 2:
                Arc(x, y, x + w, y, uniform(0, 1) ? kPi / 2 : -kPi / 2);
                Line(x + w, y, x, y);
                break;
            default:
                V(x, y);
                break;
            }
        }
    }

    std::vector<CModelVertex*> Vertices() const { return Records<CModelVertex>(doc.m_vertices); }
    std::vector<CModelEdge*> Edges() const { return Records<CModelEdge>(doc.m_edges); }
    std::vector<CModelBlock*> Blocks() const { return Records<CModelBlock>(doc.m_blocks); }
    // Blocks without owner other than the outer block.
    std::vector<CModelBlock*> Regions() const
    {
        std::vector<CModelBlock*> out;
        for (CModelBlock* b : Blocks())
            if (!b->pOwner && b != doc.m_pOuterBlock)
                out.push_back(b);
        return out;
    }
    std::vector<CModelBlock*> HolesOf(const CModelBlock* owner) const
    {
        std::vector<CModelBlock*> out;
        for (CModelBlock* h = owner->pNext; h; h = h->pNext)
            out.push_back(h);
        return out;
    }
    CModelEdge* EdgeBetween(float x0, float y0, float x1, float y1) const
    {
        for (CModelEdge* e : Edges()) {
            const CModelVertex* a = StartVertex(e);
            const CModelVertex* b = EndVertex(e);
            if ((a->x == x0 && a->y == y0 && b->x == x1 && b->y == y1) ||
                (a->x == x1 && a->y == y1 && b->x == x0 && b->y == y0))
                return e;
        }
        return nullptr;
    }
    CModelVertex* VertexAt(float x, float y) const { return doc.VertexAtPoint(x, y, kTol); }

    void ExpectConsistent()
    {
        EXPECT_EQ(CheckModelInvariants(doc), "");
        EXPECT_EQ(CheckModelGeometry(doc), "");
    }
    // A label record named `name`; answers its ordinal.
    int AddLabel(const char* name)
    {
        auto* l = static_cast<CModelLabel*>(doc.m_labels.Alloc());
        std::snprintf(l->szName, sizeof l->szName, "%s", name);
        ++doc.m_nLabels;
        return doc.m_labels.IndexOf(l);
    }

    CModelDoc doc;
};

class ModelTest : public testing::Test, public Drawing {};

}  // namespace modeltest
