// Small results documents with fields the tests choose, and a view that
// captures what the field picture draws.
//
// The documents are opened from bytes (ShowDoc::OpenFromBytes) on the test
// models of the solver tests: a body is written node by node in the file's
// order (vertices, edge nodes, block interiors) from functions of the node's
// position, so an affine field is laid exactly onto the mesh.
//
// The view maps world [x0, x0 + w] x [y0, y0 + h] onto a client area of
// `scale` pixels per unit and keeps every drawing call in structured form
// (segments, polylines, polygons with their brush, rectangles, clips) next
// to the recorder's text.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/PropertyTags.h"
#include "platform/core/Archive.h"
#include "platform/core/RecordingSurface.h"
#include "postproc/core/FieldPicture.h"
#include "postproc/core/ShowDoc.h"
#include "problem/ProblemTypes.h"
#include "solvers/TestModel.h"

namespace picturetest {

using solvertest::TestModel;

// A square [x0, x0 + size]^2 meshed n by n: vertices counter-clockwise from
// (x0, y0), edges 0 bottom, 1 right, 2 top, 3 left; block 0 "Body", block 1 outside.
inline TestModel Square(int n, float x0 = 0.0f, float y0 = 0.0f, float size = 1.0f)
{
    TestModel m;
    const int a = m.AddVertex(x0, y0), b = m.AddVertex(x0 + size, y0);
    const int c = m.AddVertex(x0 + size, y0 + size), d = m.AddVertex(x0, y0 + size);
    m.AddEdge(a, b, n - 1);
    m.AddEdge(b, c, n - 1);
    m.AddEdge(c, d, n - 1);
    m.AddEdge(d, a, n - 1);
    const int body = m.AddBlock(solvertest::SideCode(0, 0), m.AddLabel("Body"));
    m.AddBlock(-1);
    solvertest::MeshGrid(m, body, x0, y0, x0 + size, y0 + size, n, n);
    return m;
}

// One triangle a, b, c (counter-clockwise) as a block of one element.
inline TestModel Triangle(CPointF a, CPointF b, CPointF c)
{
    TestModel m;
    const int va = m.AddVertex(a.x, a.y), vb = m.AddVertex(b.x, b.y), vc = m.AddVertex(c.x, c.y);
    m.AddEdge(va, vb);
    m.AddEdge(vb, vc);
    m.AddEdge(vc, va);
    const int body = m.AddBlock(solvertest::SideCode(0, 0), m.AddLabel("Body"));
    m.AddBlock(-1);
    m.SetMesh(body, {}, {{0, 1, 2}});
    return m;
}

// The floats of one node: node floats then the sector record, as the family's file holds them.
using NodeFloats = std::function<std::vector<float>(float x, float y)>;

// The body from the floats of each global node: its node floats, then each
// of its sector records (several at a vertex of several sectors and on an
// interface); nothing for a node without results.
inline std::vector<std::uint8_t> NodeBody(const TestModel& m, const std::function<std::vector<float>(int node)>& floats)
{
    fw::ArchiveWriter w;
    w.Bytes("ER", 2);
    w.Bytes(" 310", 4);
    w.Zeros(38);
    for (int i = 0; i < m.NodeCount(); ++i)
        for (float f : floats(i))
            w.F32(f);
    return w.Take();
}

// `skip`: global node numbers that have no results (nodes of inactive blocks only).
inline std::vector<std::uint8_t> Body(const TestModel& m, const NodeFloats& floats, const std::vector<int>& skip = {})
{
    return NodeBody(m, [&](int i) {
        if (std::find(skip.begin(), skip.end(), i) != skip.end())
            return std::vector<float>{};
        const CPointF p = m.NodePosition(i);
        return floats(p.x, p.y);
    });
}

// A document of `type` on the model, every label of the model given the
// family's material, the body from `floats`.
class Results {
public:
    Results(int type, const TestModel& m, const NodeFloats& floats, int modelClass = 0, const std::vector<int>& skip = {})
        : Results(type, m, Body(m, floats, skip), modelClass)
    {
    }
    // The body written by the test (NodeBody).
    Results(int type, const TestModel& m, std::vector<std::uint8_t> body, int modelClass = 0)
        : labels(LabelBlock), doc(std::make_unique<ShowDoc>(FamilyOf(type)))
    {
        for (const TestModel::Label& l : m.labels) {
            CLabelItem* body = labels.AddLabel(l.name);
            if (type == ProblemStress) {
                const float elastic[7] = {2e11f, 2e11f, 2e11f, 0.3f, 0.3f, 0.3f, 7.7e10f};
                body->AppendPropertyItem(elastic, PlainCode(kTagElastic), sizeof(elastic));
            } else {
                const float material[2] = {1.0f, 1.0f};
                body->AppendPropertyItem(material, PlainCode(kTagMaterial), sizeof(material));
            }
        }
        auto lookup = [this](std::string_view name, bool) {
            return static_cast<const CLabelItem*>(labels.FindLabel(name));
        };
        TestModel model = m;
        model.modelClass = modelClass;
        doc->OpenFromBytes(type, modelClass, model.Write(), std::move(body), lookup);
    }
    static const CResultsFamily& FamilyOf(int type)
    {
        return type == ProblemStress ? StressResultsFamily()
               : type == ProblemHarmonic ? HarmonicResultsFamily()
                                         : ScalarResultsFamily();
    }

    CLabelList labels;
    std::unique_ptr<ShowDoc> doc;
};

// --- the capturing surface -----------------------------------------------------

struct Poly {
    std::vector<fw::Point> points;
    fw::Color brush;
    fw::Pen pen;
};
struct Segment {
    fw::Point a, b;
    fw::Pen pen;
};

class Capture : public fw::RecordingSurface {
public:
    explicit Capture(const fw::DeviceCaps& caps) : fw::RecordingSurface(caps) {}
    std::vector<Poly> polygons;   // Polygon and PolyPolygon (one entry per outline)
    std::vector<Poly> polylines;  // Polyline, with the pen
    std::vector<Segment> lines;   // LineTo
    std::vector<Poly> rectangles; // Rectangle, as its two corners
    int clips = 0;

protected:
    void DoPolyPolygon(const std::vector<std::vector<fw::Point>>& p) override
    {
        for (const auto& outline : p)
            polygons.push_back({outline, GetBrush().color, GetPen()});
        fw::RecordingSurface::DoPolyPolygon(p);
    }
    void DoPolyline(const std::vector<fw::Point>& p) override
    {
        polylines.push_back({p, GetBrush().color, GetPen()});
        fw::RecordingSurface::DoPolyline(p);
    }
    void DoLineTo(int x0, int y0, int x1, int y1) override
    {
        lines.push_back({{x0, y0}, {x1, y1}, GetPen()});
        fw::RecordingSurface::DoLineTo(x0, y0, x1, y1);
    }
    void DoRectangle(const fw::Rect& r) override
    {
        rectangles.push_back({{{r.left, r.top}, {r.right, r.bottom}}, GetBrush().color, GetPen()});
        fw::RecordingSurface::DoRectangle(r);
    }
    void OnClipRegion(const fw::Region& r, ClipOp op) override
    {
        ++clips;
        fw::RecordingSurface::OnClipRegion(r, op);
    }
};

class TestView : public CFieldDrawView {
public:
    // World rectangle shown, pixels per unit.
    TestView(CRect2f world, double scale)
        : mapping(CFloatMapping::kFitIsotropic, 0.0, 0.0),
          surface(fw::DeviceCaps{96, 96, Pixels(world.x1 - world.x0, scale), Pixels(world.y1 - world.y0, scale), 0, 0, true})
    {
        mapping.SetClientSize(surface.Caps().width, surface.Caps().height);
        mapping.SetVisibleRect(world, world);
        surface.SetYUpMapping(0, surface.Caps().height - 1);
    }
    static int Pixels(double extent, double scale) { return static_cast<int>(extent * scale) + 1; }

    fw::DrawSurface& DrawDC() override { return surface; }
    const CFloatMapping& ViewMapping() const override { return mapping; }
    bool IsMetafile() const override { return metafile; }
    bool PollEsc() override
    {
        ++polls;
        if (onPoll)
            onPoll();
        return CFieldDrawView::PollEsc();
    }

    // Logical pixel to world.
    CPointD World(fw::Point p) const
    {
        return {(p.x - static_cast<double>(mapping.OriginX())) / mapping.ScaleX(),
                (p.y - static_cast<double>(mapping.OriginY())) / mapping.ScaleY()};
    }

    CFloatMapping mapping;
    Capture surface;
    bool metafile = false;
    int polls = 0;
    std::function<void()> onPoll;
};

}  // namespace picturetest
