// The reader of saved field-window settings (CStatusFile::Read, the entry
// of File/Restore Status) on arbitrary bytes.  The first byte picks the
// window's problem type and length unit; the rest is the settings file.
// The window shows a small model: a square of four vertices, one of them
// auxiliary, with one arc edge, so saved picked chains can be matched.
//
// What is checked: every value the reader accepts is one the window can
// draw with (indices in range, finite steps and rectangles), and what was
// read saves and reads back without damage.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "platform/core/Errors.h"
#include "postproc/core/Contour.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/core/StatusFile.h"
#include "problem/ProblemTypes.h"

namespace {

class Window : public CStatusView {
public:
    explicit Window(ShowDoc& d) : doc(d) { contour.SetEdgeCount(d.EdgeCount()); }
    ShowDoc& StatusDocument() override { return doc; }
    CPictureState& StatusPicture() override { return picture; }
    CContour& StatusContour() override { return contour; }
    bool IsGreyScale() const override { return grey; }
    void SetGreyScale(bool g) override { grey = g; }
    CRect2f StatusVisibleRect() const override { return visible; }
    void SetStatusVisibleRect(const CRect2f& r) override
    {
        visible = r;
        hitTol = 2.0 * std::max(r.Width(), r.Height()) / 1000.0;
    }
    double HitTolerance() const override { return hitTol; }
    void SetHitTolerance(double t) override { hitTol = t; }

    ShowDoc& doc;
    CPictureState picture;
    CContour contour;
    bool grey = false;
    CRect2f visible{0.0f, 0.0f, 1.0f, 1.0f};
    double hitTol = 0.005;
};

// The unit square v0 (0, 0), v1 (1, 0) auxiliary, v2 (1, 1), v3 (0, 1);
// edge i runs from v[i] to v[i + 1], edge 2 an arc round (0.5, 1).
void BuildSquare(ShowDoc& doc, double unitsPerMetre)
{
    const float u = static_cast<float>(unitsPerMetre);
    doc.SetVertexCount(4);
    doc.SetEdgeCount(4);
    doc.SetBlockCount(0);
    doc.Vertices().assign(4, CResultVertex{});
    doc.SetEdges(std::make_unique<CResultEdge[]>(4));
    const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        CResultVertex& v = doc.Vertices()[static_cast<std::size_t>(i)];
        v.x = xy[i][0] * u;
        v.y = xy[i][1] * u;
        v.flags = CResultVertex::Active | (i == 1 ? CResultVertex::Auxiliary : 0);
    }
    for (int i = 0; i < 4; ++i) {
        CResultEdge& e = *doc.EdgeAt(i);
        e.flags = CResultEdge::Active;
        e.side[0].end = &doc.Vertices()[static_cast<std::size_t>((i + 1) % 4)];
        e.side[1].end = &doc.Vertices()[static_cast<std::size_t>(i)];
    }
    CResultEdge& arc = *doc.EdgeAt(2);
    arc.radius = 0.5f * u;
    arc.cx = 0.5f * u;
    arc.cy = 1.0f * u;
    // The ring of v[i]: edge i leaving forwards, edge i - 1 leaving backwards.
    for (int i = 0; i < 4; ++i) {
        CResultSide* forward = &doc.EdgeAt(i)->side[0];
        CResultSide* backward = &doc.EdgeAt((i + 3) % 4)->side[1];
        forward->next = backward;
        backward->next = forward;
        doc.Vertices()[static_cast<std::size_t>(i)].side = forward;
    }
    doc.SetUnitsPerMetre(unitsPerMetre);
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "accepted settings break the window: %s\n", what);
        std::abort();
    }
}

void CheckWindow(Window& w)
{
    const ShowDoc& doc = w.doc;
    const CPictureState& p = w.picture;
    Check(p.quantity >= 0 && p.quantity < doc.Family().QuantityCount(doc.ProblemType()), "quantity");
    Check(p.vectorKind >= 0 && p.vectorKind < 4, "vector kind");
    Check(std::isfinite(p.settings.cellSize) && p.settings.cellSize > 0.0f, "cell");
    Check(std::isfinite(p.settings.lineStep) && p.settings.lineStep > 0.0f, "line step");
    for (const CRangePair& r : p.settings.ranges)
        Check(std::isfinite(r.min) && std::isfinite(r.max), "range");
    Check(w.visible.x1 > w.visible.x0 && w.visible.y1 > w.visible.y0 && std::isfinite(w.visible.x0) &&
              std::isfinite(w.visible.x1) && std::isfinite(w.visible.y0) && std::isfinite(w.visible.y1),
          "visible rectangle");
    const CContour& c = w.contour;
    int parts = 0;
    for (const CContourPart* part = c.FirstPart(); part; part = c.NextPart(part)) {
        ++parts;
        Check(part->m_pFirst != nullptr, "empty part");
        Check(std::isfinite(part->m_dLength) && std::isfinite(part->m_dArea), "part length");
    }
    Check(parts == c.m_nParts, "part count");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::FreshInterface();
    static const int kTypes[] = {ProblemElectrostatics, ProblemMagnetostatics, ProblemHeatTransfer,
                                 ProblemCurrentFlow,    ProblemStress,         ProblemHarmonic};
    const int type = kTypes[data[0] % 6];
    const double unitsPerMetre = (data[0] & 0x80) ? 1000.0 : 1.0;
    ShowDoc doc(*ResultsFamilyOfType(type));
    doc.SetProblemType(type);
    BuildSquare(doc, unitsPerMetre);
    Window window(doc);
    CStatusFile file(window);
    file.SetInput({data + 1, data + size}, "fuzz.sst");
    if (!file.Read())
        return 0;
    CheckWindow(window);
    // What was read saves, and the saved file reads back whole.
    std::vector<std::uint8_t> saved;
    try {
        saved = file.BuildFile();
    } catch (const fw::Exception&) {
        return 0;   // a contour too long for its length field
    }
    Window again(doc);
    CStatusFile second(again);
    second.SetInput(std::move(saved), "again.sst");
    Check(second.Read() && !second.Damaged(), "a saved file reads back");
    return 0;
}
