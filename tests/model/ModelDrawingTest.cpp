// Model drawing recorded without a display: selected blocks filled by XOR
// and erased with the grid restored, holes cut out of the fill, split edges
// drawn once, cut edges only with the mesh or domains shown, node dots,
// Esc during a repaint, the printer path, drawing that never writes to the
// model, and the redraw requests and length-unit changes that reach every
// view of the document.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MeshTestSupport.h"
#include "foundation/DrawStyles.h"
#include "model/EdgeGeometry.h"
#include "model/ModelDrawing.h"
#include "platform/core/RecordingSurface.h"
#include "platform/core/View.h"
#include "resources/CommandIds.h"

namespace {

using meshtest::MeshTest;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// A recorder that also keeps the clip in force at each fill (where a block's
// region shows).
class ClipKeepingSurface : public fw::RecordingSurface {
public:
    ClipKeepingSurface() : fw::RecordingSurface(fw::DeviceCaps{96, 96, kWidth, kHeight, 0, 0, true}) {}
    std::vector<fw::Region> fillClips;

protected:
    void DoFillRect(const fw::Rect& r, const fw::Brush& brush) override
    {
        fillClips.push_back(GetClipRegion());
        fw::RecordingSurface::DoFillRect(r, brush);
    }
};

// A model view without a window: a mapping, a recorder, and what the
// drawing asked of the window.
class FakeView : public fw::View, public CModelDrawView {
public:
    explicit FakeView(const CRect2f& visible) : map(CFloatMapping::kFitIsotropic, 0.1, 0.9)
    {
        map.SetClientSize(kWidth, kHeight);
        map.SetVisibleRect(visible, visible);
        dc.SetYUpMapping(0, kHeight - 1);
        m_nViewFlags = 15;
        m_fineGrid.SetSteps(1.0 / map.ScaleX(), 1.0 / map.ScaleY());
        m_userGrid = CViewGrid{0, 0, 1, 1};
    }
    fw::DrawSurface& DrawDC() override { return dc; }
    const CFloatMapping& ViewMapping() const override
    {
        if (throwAfter >= 0 && ++mappingCalls > throwAfter)
            throw std::runtime_error("mapping gone");
        return map;
    }
    void InvalidateDrawn(const fw::Rect& r) override { invalidated.push_back(r); }
    void ShowWorldRect(const CRect2f& r) override
    {
        shown.push_back(r);
        map.SetVisibleRect(r, r);
    }
    void OnUpdate(fw::View*, long hint, const void* object) override
    {
        if (auto* doc = dynamic_cast<CModelDoc*>(GetDocument()))
            OnModelViewUpdate(*doc, *this, hint, object);
    }

    fw::Point Px(float x, float y) const
    {
        const CPointI p = map.WorldToClient(CPointF(x, y));
        return {p.x, p.y};
    }
    int Count(const std::string& prefix) const
    {
        const auto& calls = dc.Calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    bool Has(const std::string& line) const
    {
        const auto& calls = dc.Calls();
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }
    bool HasLine(fw::Point a, fw::Point b) const
    {
        auto text = [](fw::Point p, fw::Point q) {
            return "lineto " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(q.x) + " " +
                   std::to_string(q.y);
        };
        return Has(text(a, b)) || Has(text(b, a));
    }

    CFloatMapping map;
    ClipKeepingSurface dc;
    std::vector<fw::Rect> invalidated;
    std::vector<CRect2f> shown;
    // Forgets what was drawn so far (the mesher's own redraws, say).
    void Reset()
    {
        dc.Clear();
        dc.fillClips.clear();
        invalidated.clear();
        shown.clear();
    }

    int throwAfter = -1;
    mutable int mappingCalls = 0;
};

std::string Colour(fw::Color c) { return fw::ToString(c); }

class ModelDrawingTest : public MeshTest {
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        doc.AddView(&view);
    }
    void TearDown() override { doc.RemoveView(&view); }
    void Select(CModelBlock* b)
    {
        b->nFlags |= BF_SELECTED;
        ++doc.m_nSelBlocks;
    }
    std::string Selection() const { return Colour(g_pCurrentDrawStyles->GetBrush(1).color); }
    std::string Background() const { return Colour(g_pCurrentDrawStyles->Background()); }

    FakeView view{CRect2f(-2, -2, 32, 22)};
};

TEST_F(ModelDrawingTest, SelectedBlockIsXorFilledThenErasedWithTheGridRestored)
{
    Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    CModelBlock* b = Regions().at(0);
    Select(b);

    view.Reset();
    DrawBlock(b, view, true, 1);
    EXPECT_TRUE(view.Has("rop xor")) << view.dc.Text();
    EXPECT_EQ(view.Count("fillrect"), 1);
    for (const std::string& c : view.dc.Calls()) {
        if (c.rfind("fillrect", 0) == 0) {
            EXPECT_NE(c.find("solid " + Selection()), std::string::npos) << c;
        }
    }
    EXPECT_TRUE(view.invalidated.empty());
    // The fill shows inside the square only.
    const fw::Region clip = view.dc.fillClips.back();
    auto device = [&](float x, float y) { return view.dc.LogicalToDevice(view.Px(x, y)); };
    EXPECT_TRUE(clip.Contains(device(5, 5).x, device(5, 5).y));
    EXPECT_FALSE(clip.Contains(device(15, 5).x, device(15, 5).y));

    view.dc.Clear();
    view.dc.fillClips.clear();
    DrawBlock(b, view, true, 2);
    EXPECT_FALSE(view.Has("rop xor"));
    const auto& calls = view.dc.Calls();
    const auto fill = std::find_if(calls.begin(), calls.end(),
                                   [](const std::string& c) { return c.rfind("fillrect", 0) == 0; });
    ASSERT_NE(fill, calls.end());
    EXPECT_NE(fill->find("solid " + Background()), std::string::npos) << *fill;
    // The grid comes back over the erased area (halftone lines, 1 unit apart).
    int gridLines = 0;
    for (const std::string& c : view.dc.Calls())
        gridLines += c.rfind("fillrect", 0) == 0 && c.find(" halftone ") != std::string::npos;
    EXPECT_GE(gridLines, 20);
    ASSERT_EQ(view.invalidated.size(), 1u);
    const fw::Rect square = fw::Rect{view.Px(0, 0).x, view.Px(0, 0).y, view.Px(10, 10).x, view.Px(10, 10).y};
    EXPECT_LE(view.invalidated[0].left, square.left);
    EXPECT_GE(view.invalidated[0].right, square.right);
}

TEST_F(ModelDrawingTest, RepaintErasesTheSelectionWithoutAskingForAnotherPaint)
{
    Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Select(Regions().at(0));
    view.Reset();
    DrawModel(doc, view);
    EXPECT_TRUE(view.invalidated.empty());  // a paint that invalidated would never end
    EXPECT_EQ(view.Count("rop xor"), 1);
}

TEST_F(ModelDrawingTest, AHoleIsCutOutOfTheFillAndAMeshedPartIsAdded)
{
    Polygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    Polygon({{5, 5}, {15, 5}, {15, 15}, {5, 15}});
    CModelBlock* ring = doc.BlockAtPoint(2, 2);
    Select(ring);
    view.Reset();
    DrawBlock(ring, view, true, 1);
    ASSERT_FALSE(view.dc.fillClips.empty());
    const fw::Region clip = view.dc.fillClips.back();
    auto inside = [&](float x, float y) {
        const fw::Point d = view.dc.LogicalToDevice(view.Px(x, y));
        return clip.Contains(d.x, d.y);
    };
    EXPECT_TRUE(inside(2, 2));
    EXPECT_TRUE(inside(18, 10));
    EXPECT_FALSE(inside(10, 10));  // the hole
    EXPECT_FALSE(inside(25, 10));

    // Meshed, the region is one chain of parts: every part is filled.
    UserSpacing(2.0f);
    ASSERT_EQ(BuildMesh(doc, ring, false), 0);
    ring = doc.BlockAtPoint(2, 2);
    CModelBlock* region = ring->pOwner ? ring->pOwner : ring;
    view.dc.fillClips.clear();
    DrawBlock(region, view, true, 0);  // meshed: XOR toggles the mesh colours
    ASSERT_FALSE(view.dc.fillClips.empty());
    const fw::Region meshed = view.dc.fillClips.back();
    for (auto [x, y] : {std::pair{2.0f, 2.0f}, {18.0f, 18.0f}, {2.0f, 18.0f}, {18.0f, 2.0f}}) {
        const fw::Point d = view.dc.LogicalToDevice(view.Px(x, y));
        EXPECT_TRUE(meshed.Contains(d.x, d.y)) << x << " " << y;
    }
    const fw::Point hole = view.dc.LogicalToDevice(view.Px(10, 10));
    EXPECT_FALSE(meshed.Contains(hole.x, hole.y));
}

TEST_F(ModelDrawingTest, SplitEdgeIsDrawnOnceAndAuxiliaryVerticesNever)
{
    Polygon({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}});
    CModelVertex* aux = VertexAt(5, 0);
    aux->nFlags |= VF_AUX;
    view.m_nViewFlags = 0;
    view.Reset();
    DrawModel(doc, view);
    EXPECT_TRUE(view.HasLine(view.Px(0, 0), view.Px(10, 0))) << view.dc.Text();
    EXPECT_FALSE(view.HasLine(view.Px(0, 0), view.Px(5, 0)));
    EXPECT_FALSE(view.HasLine(view.Px(5, 0), view.Px(10, 0)));
    int lines = 0;
    for (const std::string& c : view.dc.Calls())
        lines += c.rfind("lineto", 0) == 0;
    EXPECT_EQ(lines, 4);  // four sides, each once
    const int a = g_pCurrentDrawStyles->ThickWidth();
    const fw::Point p = view.Px(5, 0);
    const std::string auxDiamond = "polypolygon " + std::to_string(p.x - a) + " " + std::to_string(p.y);
    for (const std::string& c : view.dc.Calls())
        EXPECT_NE(c.rfind(auxDiamond, 0), 0u) << c;
}

TEST_F(ModelDrawingTest, CutEdgesShowOnlyWithTheMeshOrDomains)
{
    // Meshing a square with a hole cuts it into parts along cut edges.
    Polygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    Polygon({{5, 5}, {15, 5}, {15, 15}, {5, 15}});
    UserSpacing(2.0f);
    ASSERT_EQ(BuildMesh(doc, doc.BlockAtPoint(2, 2), false), 0);
    std::vector<const CModelEdge*> cuts;
    for (CModelEdge* e : Edges())
        if (e->nFlags & EF_CUT)
            cuts.push_back(e);
    ASSERT_FALSE(cuts.empty());
    // With the domains shown and no mesh, only cut edges take the mesh pen.
    const std::string meshPen = "pen " + fw::ToString(g_pCurrentDrawStyles->GetPen(1));
    struct Case {
        int flags;
        bool shown;
    };
    for (const Case c : {Case{MVF_BREAKING | MVF_SPACING, false}, Case{0, false}, Case{MVF_DOMAINS, true}}) {
        view.Reset();
        view.m_nViewFlags = c.flags;
        DrawModel(doc, view);
        EXPECT_EQ(view.Count(meshPen) > 0, c.shown) << "flags " << c.flags;
        // The vertices of the outline are drawn in any case.
        const int a = g_pCurrentDrawStyles->ThickWidth();
        const fw::Point p = view.Px(15, 15);
        EXPECT_GT(view.Count("polypolygon " + std::to_string(p.x - a) + " " + std::to_string(p.y) + ","), 0);
    }
}

TEST_F(ModelDrawingTest, DiscretisedEdgeShowsNodeDotsUnlessSelected)
{
    Line(0, 0, 10, 0);
    for (CModelVertex* v : Vertices())
        v->fSpacing = 1.0f;  // nine inner nodes
    view.m_nViewFlags = MVF_BREAKING;
    const std::string node = "pixel";
    const std::string colour1 = Colour(g_pCurrentDrawStyles->GetColor(1));
    view.Reset();
    DrawEdge(Edges().at(0), view, 0);
    int dots = 0;
    for (const std::string& c : view.dc.Calls())
        if (c.rfind(node, 0) == 0) {
            ++dots;
            EXPECT_NE(c.find(colour1), std::string::npos) << c;
        }
    EXPECT_EQ(dots, 9);
    EXPECT_EQ(view.Count("polyline"), 1);

    view.dc.Clear();
    Edges().at(0)->nFlags |= EF_SELECTED;
    DrawEdge(Edges().at(0), view, 0);
    EXPECT_EQ(view.Count("pixel"), 0);
    EXPECT_EQ(view.Count("polyline"), 1);

    // On a printer the nodes are small circles.
    view.dc.Clear();
    Edges().at(0)->nFlags &= ~EF_SELECTED;
    view.dc.SetPrinting(true);
    DrawEdge(Edges().at(0), view, 0);
    EXPECT_EQ(view.Count("pixel"), 0);
    EXPECT_EQ(view.Count("ellipse"), 9);
}

TEST_F(ModelDrawingTest, EscDuringARepaintStopsTheMeshesButNotEdgesAndVertices)
{
    Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Polygon({{20, 0}, {30, 0}, {30, 10}, {20, 10}});
    UserSpacing(1.0f);
    ASSERT_EQ(BuildMesh(doc, nullptr, false), 0);
    const int rightEdge = view.Px(20, 0).x;
    auto meshLinesRight = [&] {
        int n = 0;
        for (const std::string& c : view.dc.Calls()) {
            int x0, y0, x1, y1;
            if (std::sscanf(c.c_str(), "lineto %d %d %d %d", &x0, &y0, &x1, &y1) == 4 && x0 > rightEdge + 1 &&
                x1 > rightEdge + 1)
                ++n;
        }
        return n;
    };
    view.Reset();
    DrawModel(doc, view);
    const int full = meshLinesRight();
    const int polylines = view.Count("polyline");
    EXPECT_GT(full, 50);

    view.dc.Clear();
    ui->PressEscAtPoll(2);  // the first poll only forgets older presses
    DrawModel(doc, view);
    // One region's mesh was drawn before Esc was seen, the other's not.
    const int right = meshLinesRight();
    EXPECT_TRUE(right == 0 || right == full) << right;
    EXPECT_LT(view.Count("lineto"), 2 * full);
    // Both passes over edges and vertices ran.
    EXPECT_EQ(view.Count("polyline"), polylines);
}

TEST_F(ModelDrawingTest, PrinterPathDrawsNoGridAndNoXor)
{
    Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    UserSpacing(1.0f);
    ASSERT_EQ(BuildMesh(doc, nullptr, false), 0);
    Select(Regions().at(0));
    view.Reset();
    view.dc.SetPrinting(true);
    const int polls = ui->EscPolls();
    DrawModel(doc, view);
    EXPECT_FALSE(view.Has("rop xor"));
    EXPECT_EQ(view.Count("fillrect"), 0) << view.dc.Text();
    EXPECT_EQ(view.Count("pixel"), 0);
    EXPECT_GT(view.Count("lineto"), 50);  // the mesh
    EXPECT_EQ(ui->EscPolls(), polls);
}

TEST_F(ModelDrawingTest, FillingABlockNeverWritesTheModel)
{
    // A circle of two arcs whose vertices have no spacing: the outline is
    // walked through nodes made with substitute spacings.
    Circle(10, 10, 8, 2);
    CModelBlock* disc = doc.BlockAtPoint(10, 10);
    Select(disc);
    view.m_nViewFlags = 0;
    for (CModelVertex* v : Vertices())
        ASSERT_EQ(v->fSpacing, 0.0f);

    view.Reset();
    DrawBlock(disc, view, true, 1);
    for (CModelVertex* v : Vertices())
        EXPECT_EQ(v->fSpacing, 0.0f);
    // The fill follows the arcs, not the chord between the two vertices.
    const fw::Region clip = view.dc.fillClips.back();
    const fw::Point top = view.dc.LogicalToDevice(view.Px(10, 17.5f));
    EXPECT_TRUE(clip.Contains(top.x, top.y));

    // A failure half-way round the outline leaves every vertex as it was.
    for (int n : {3, 10, 40}) {
        view.throwAfter = n;
        view.mappingCalls = 0;
        EXPECT_THROW(DrawBlock(disc, view, true, 1), std::runtime_error);
        for (CModelVertex* v : Vertices())
            EXPECT_EQ(v->fSpacing, 0.0f) << "after " << n << " mapping calls";
    }
    view.throwAfter = -1;
}

TEST_F(ModelDrawingTest, RedrawRequestsReachEveryView)
{
    Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    FakeView second(CRect2f(8, 8, 12, 11));
    doc.AddView(&second);
    view.Reset();
    doc.RedrawVertex(VertexAt(10, 10), 2);
    for (FakeView* v : {&view, &second}) {
        ASSERT_EQ(v->invalidated.size(), 1u);
        const fw::Point p = v->Px(10, 10);
        EXPECT_TRUE(v->invalidated[0].Contains(p));
        EXPECT_EQ(v->Count("polypolygon"), 1);
    }
    // A selection moved out of sight widens the view instead of drawing.
    Select(Regions().at(0));
    view.Reset();
    second.Reset();
    doc.DrawMarked();
    EXPECT_TRUE(view.shown.empty());
    ASSERT_EQ(second.shown.size(), 1u);
    EXPECT_LE(second.shown[0].x0, 0.0f);
    EXPECT_LE(second.shown[0].y0, 0.0f);
    doc.RemoveView(&second);
}

// --- The fill of a block split into parts ----------------------------------

// The region of a block's fill made as it was first made: each contour's
// region over the whole device, added to (the first contour, meshed ones,
// those of positive area) or cut out of (holes) the region one at a time.
// Where the fill shows is this region within the clip.
fw::Region ChainRegionOneByOne(const CModelBlock* b, FakeView& view, bool whole)
{
    if (whole && b->pOwner)
        b = b->pOwner;
    fw::DrawSurface& dc = view.dc;
    fw::Region region;
    bool first = true;
    for (const CModelBlock* c = b; c; c = c->pNext) {
        if (!(c->nFlags & BF_DEGENERATE)) {
            const fw::Region part = c->pStart ? dc.PolygonRegion(BlockContourOutline(c, view))
                                              : fw::Region(dc.LogicalToDevice(dc.GetClipBox()).Normalized());
            if (first)
                region = part;
            else if ((c->nFlags & BF_MESHED) || (c->pStart && ContourArea(c) > 0.0))
                region = region.Union(part);
            else
                region = region.Subtract(part);
            first = false;
        }
        if ((c->nFlags & BF_PART) && !whole)
            break;
    }
    return region;
}

struct FillShape {
    const char* name;
    void (*draw)(meshtest::MeshTest& t);
    float spacing;   // 0: left unmeshed
    float x, y;      // a point of the region to select
    int leastParts;  // blocks in its chain
};

void PrintTo(const FillShape& shape, std::ostream* os) { *os << shape.name; }

class SplitBlockFillTest : public ModelDrawingTest, public ::testing::WithParamInterface<FillShape> {
public:
    // The fixture's drawing helpers, for the shape table.
    static void Square(meshtest::MeshTest& t, float x0, float y0, float x1, float y1)
    {
        static_cast<SplitBlockFillTest&>(t).Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    }
    static void Circle(meshtest::MeshTest& t, float cx, float cy, float r, int n)
    {
        static_cast<SplitBlockFillTest&>(t).ModelDrawingTest::Circle(cx, cy, r, n);
    }
    static void Lshape(meshtest::MeshTest& t)
    {
        auto& f = static_cast<SplitBlockFillTest&>(t);
        f.Line(2, 2, 14, 2);
        f.Line(14, 2, 14, 8);
        f.Arc(14, 8, 8, 14, 3.14159265358979 / 2);  // a rounded corner
        f.Line(8, 14, 2, 14);
        f.Line(2, 14, 2, 2);
    }
};

// A selected block, meshed and so split into many parts, fills exactly the
// pixels it filled when each part's region was made over the whole device
// and combined one at a time: drawn whole and in strips as a scroll
// uncovers them, highlighted, erased, with and without the edge nodes shown,
// and each part alone.
TEST_P(SplitBlockFillTest, FillsThePixelsOfThePartsCombinedOneByOne)
{
    const FillShape& shape = GetParam();
    shape.draw(*this);
    if (shape.spacing > 0.0f) {
        UserSpacing(shape.spacing);
        ASSERT_EQ(BuildMesh(doc, doc.BlockAtPoint(shape.x, shape.y), false), 0);
    }
    CModelBlock* picked = doc.BlockAtPoint(shape.x, shape.y);
    ASSERT_NE(picked, nullptr);
    CModelBlock* region = picked->pOwner ? picked->pOwner : picked;
    ASSERT_GE(CountParts(region), shape.leastParts);
    Select(region);

    // Device-pixel clips: none, strips of a scroll step across the block,
    // two strips at once, and a strip that sees no pixel of the block.
    const fw::Point lo = view.dc.LogicalToDevice(view.Px(2, 2));
    const fw::Point hi = view.dc.LogicalToDevice(view.Px(18, 18));
    const fw::Point mid = view.dc.LogicalToDevice(view.Px(10.3f, 10.3f));
    const fw::Rect vertical{mid.x, 0, mid.x + 10, kHeight};
    const fw::Rect horizontal{0, lo.y - 7, kWidth, lo.y + 3};
    const fw::Rect beside{hi.x + 40, 0, hi.x + 50, kHeight};
    const std::vector<std::pair<const char*, std::optional<fw::Region>>> clips = {
        {"none", std::nullopt},
        {"vertical strip", fw::Region(vertical)},
        {"horizontal strip", fw::Region(horizontal)},
        {"both strips", fw::Region::FromRects({vertical, horizontal})},
        {"beside", fw::Region(beside)},
    };
    struct Draw {
        const CModelBlock* block;
        bool whole;
        int mode;
    };
    std::vector<Draw> draws = {{region, true, 1}, {region, true, 2}, {picked, true, 1}};
    for (const CModelBlock* c = region; c; c = c->pNext)
        if (c->nFlags & BF_PART) {
            draws.push_back({c, false, 0});
            break;
        }
    for (int flags : {15, 0}) {
        view.m_nViewFlags = flags;
        for (const auto& [clipName, clip] : clips) {
            for (const Draw& d : draws) {
                SCOPED_TRACE(std::string(shape.name) + ", clip " + clipName + ", view flags " + std::to_string(flags) +
                             ", mode " + std::to_string(d.mode) + (d.whole ? ", whole" : ", one part"));
                view.Reset();
                const int level = view.dc.Save();
                if (clip)
                    view.dc.SelectClipRegion(*clip);
                const fw::Region expected = ChainRegionOneByOne(d.block, view, d.whole).Intersect(view.dc.GetClipRegion());
                DrawBlock(d.block, view, d.whole, d.mode);
                view.dc.Restore(level);
                if (expected.IsEmpty()) {
                    EXPECT_EQ(view.Count("fillrect"), 0) << view.dc.Text();
                    EXPECT_TRUE(view.invalidated.empty());
                    continue;
                }
                ASSERT_FALSE(view.dc.fillClips.empty()) << view.dc.Text();
                // The fill rectangle is the first one; the grid follows it
                // on an erase.
                EXPECT_EQ(view.dc.fillClips.front(), expected);
                for (const fw::Region& c : view.dc.fillClips)
                    EXPECT_EQ(c, view.dc.fillClips.front());
                if (d.mode == 2) {
                    const fw::Rect box = view.dc.DeviceToLogical(expected.Bounds()).Normalized().Inflated(2, 2);
                    EXPECT_EQ(view.invalidated, std::vector<fw::Rect>{box});
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SplitBlockFillTest,
    ::testing::Values(
        FillShape{"square with two holes",
                  [](meshtest::MeshTest& t) {
                      SplitBlockFillTest::Square(t, 2, 2, 18, 18);
                      SplitBlockFillTest::Square(t, 4, 4, 8, 9);
                      SplitBlockFillTest::Square(t, 11, 12, 15, 15);
                  },
                  0.4f, 3, 3, 8},
        FillShape{"ring of arcs",
                  [](meshtest::MeshTest& t) {
                      SplitBlockFillTest::Circle(t, 10, 10, 8, 4);
                      SplitBlockFillTest::Circle(t, 10, 10, 3.5f, 3);
                  },
                  0.35f, 10, 3, 8},
        FillShape{"rounded L of one part", SplitBlockFillTest::Lshape, 3.0f, 3, 3, 1},
        FillShape{"unmeshed with a hole",
                  [](meshtest::MeshTest& t) {
                      SplitBlockFillTest::Square(t, 2, 2, 18, 18);
                      SplitBlockFillTest::Circle(t, 10, 10, 4, 2);
                  },
                  0.0f, 3, 3, 2}),
    [](const ::testing::TestParamInfo<FillShape>& info) {
        std::string name = info.param.name;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

class LengthUnitsTest : public ModelDrawingTest {};

TEST_F(LengthUnitsTest, MetresToMillimetresAndBackRestoresTheModel)
{
    Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    Arc(1, 0, 1, 1, modeltest::kPi / 2);
    UserSpacing(0.25f);
    ASSERT_EQ(BuildMesh(doc, doc.BlockAtPoint(0.5f, 0.5f), false), 0);
    FakeView second(CRect2f(0, 0, 1, 1));
    doc.AddView(&second);
    doc.SetModifiedFlag(0);

    struct Snapshot {
        std::vector<float> values;
        double tolerance;
    };
    auto snapshot = [&] {
        Snapshot s{{}, doc.m_dTolerance};
        for (CModelVertex* v : Vertices())
            s.values.insert(s.values.end(), {v->x, v->y, v->fSpacing});
        for (CModelEdge* e : Edges())
            s.values.insert(s.values.end(), {e->fRadius, e->cx, e->cy});
        for (CModelBlock* b : Blocks())
            if (b->nInnerNodes && b->pMeshNodes)
                for (CMeshNode* n : modeltest::Records<CMeshNode>(*b->pMeshNodes))
                    s.values.insert(s.values.end(), {n->x, n->y});
        return s;
    };
    const Snapshot metres = snapshot();
    const CRect2f visible = second.map.Visible();
    const double fineStep = second.m_fineGrid.stepX;

    doc.OnLengthUnits(ID_VIEW_UNIT_FIRST + 1);  // millimetres
    EXPECT_EQ(doc.m_nUnit, 1);
    EXPECT_DOUBLE_EQ(doc.m_dUnitsPerMetre, 1000.0);
    const Snapshot mm = snapshot();
    ASSERT_EQ(mm.values.size(), metres.values.size());
    for (std::size_t i = 0; i < mm.values.size(); ++i)
        EXPECT_NEAR(mm.values[i], metres.values[i] * 1000.0, std::fabs(metres.values[i]) * 1000.0 * 1e-6 + 1e-9);
    EXPECT_NEAR(mm.tolerance, metres.tolerance * 1000.0, metres.tolerance * 1000.0 * 1e-6);
    // Both views: grids and visible rectangle in millimetres.
    for (FakeView* v : {&view, &second}) {
        ASSERT_EQ(v->shown.size(), 1u);
    }
    EXPECT_NEAR(second.shown[0].x1, visible.x1 * 1000.0, 1e-2);
    EXPECT_NEAR(second.m_fineGrid.stepX, fineStep * 1000.0, fineStep * 1e-6);
    EXPECT_FALSE(doc.IsModified());

    doc.OnLengthUnits(ID_VIEW_UNIT_FIRST);  // back to metres
    const Snapshot back = snapshot();
    for (std::size_t i = 0; i < back.values.size(); ++i)
        EXPECT_NEAR(back.values[i], metres.values[i], std::fabs(metres.values[i]) * 2e-7 + 1e-12);

    // The unit in force: nothing happens, not even a notice to the views.
    doc.OnLengthUnits(ID_VIEW_UNIT_FIRST);
    EXPECT_EQ(second.shown.size(), 2u);
    const Snapshot same = snapshot();
    EXPECT_EQ(same.values, back.values);
    doc.RemoveView(&second);
}

TEST_F(LengthUnitsTest, DisplayCommandsAndTheirMenuStates)
{
    auto state = [&](int id) {
        fw::CommandUi cmd(id);
        fw::CommandMessage msg{fw::CommandMessage::Update, id, &cmd};
        EXPECT_TRUE(doc.OnCmdMsg(msg)) << id;
        return cmd.State();
    };
    auto run = [&](int id) {
        fw::CommandMessage msg{fw::CommandMessage::Execute, id, nullptr};
        EXPECT_TRUE(doc.OnCmdMsg(msg)) << id;
    };
    EXPECT_FALSE(state(ID_MODEL_SELECT_ALL).enabled);  // no vertex yet
    EXPECT_FALSE(state(ID_EDIT_CLEAR).enabled);        // nothing selected
    Polygon({{0, 0}, {1, 0}, {1, 1}});
    EXPECT_TRUE(state(ID_MODEL_SELECT_ALL).enabled);
    for (int id : {ID_EDIT_CLEAR, ID_MODEL_UNSELECT_ALL, ID_MODEL_DUPLICATE_SELECTION, ID_MODEL_MOVE_SELECTION})
        EXPECT_FALSE(state(id).enabled) << id;
    Vertices().at(0)->nFlags |= VF_SELECTED;
    doc.m_nSelVertices = 1;
    for (int id : {ID_EDIT_CLEAR, ID_MODEL_UNSELECT_ALL, ID_MODEL_DUPLICATE_SELECTION, ID_MODEL_MOVE_SELECTION})
        EXPECT_TRUE(state(id).enabled) << id;

    run(ID_VIEW_POLAR);
    EXPECT_TRUE(doc.m_bPolar);
    EXPECT_EQ(state(ID_VIEW_POLAR).check, 1);
    EXPECT_EQ(state(ID_VIEW_CARTESIAN).check, 0);
    run(ID_VIEW_CARTESIAN);
    EXPECT_FALSE(doc.m_bPolar);

    // Inches to feet: every length times 0.0254 / 0.3048.
    run(ID_VIEW_UNIT_FIRST + 4);
    const float before = Vertices().at(1)->x;
    run(ID_VIEW_UNIT_FIRST + 5);
    EXPECT_FLOAT_EQ(Vertices().at(1)->x, static_cast<float>(before * (0.0254 / 0.3048)));
    EXPECT_EQ(state(ID_VIEW_UNIT_FIRST + 5).check, 1);
    EXPECT_EQ(state(ID_VIEW_UNIT_FIRST).check, 0);
}

}  // namespace
