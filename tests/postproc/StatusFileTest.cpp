// The settings file of the field window: a window's picture settings and
// the window's contour survive a save and a restore in every family, also
// between length units (lengths travel in metres); settings of several
// problem types share one file; the bytes of the header and of a harmonic
// picture chunk are fixed; a restored range is the user's only when it
// differs from the default; damaged files are refused or skipped without
// crashing and without changes beyond what was read; a save that cannot
// complete leaves the old file as it was.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PictureWorld.h"
#include "foundation/NumericHelpers.h"
#include "platform/core/LittleEndian.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "postproc/core/Contour.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/PictureSettings.h"
#include "postproc/core/StatusFile.h"
#include "problem/ProblemTypes.h"
#include "resources/CommandIds.h"
#include "support/TempDir.h"

using namespace picturetest;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> Floats(int type, float x, float y)
{
    if (type == ProblemStress)
        return {1e-4f * x, 1e-4f * y, 1e-4f, 1e-4f, 0.0f};
    if (type == ProblemHarmonic)
        return {x, y, 0.0f, -1.0f, 1.0f, 0.0f};
    return {x + y, -1.0f, -1.0f};
}

// A unit square meshed 3 by 3 whose corners (1, 0) and (1, 1) are auxiliary:
// edges 0, 1 and 2 make one picked chain.  Shown in `unit`.
std::unique_ptr<Results> Document(int type, int unit = UnitMetres)
{
    auto r = std::make_unique<Results>(type, Square(3), [type](float x, float y) { return Floats(type, x, y); });
    r->doc->Vertices()[1].flags |= CResultVertex::Auxiliary;
    r->doc->Vertices()[2].flags |= CResultVertex::Auxiliary;
    if (unit != UnitMetres)
        r->doc->OnLengthUnits(ID_VIEW_UNIT_FIRST + unit);
    return r;
}

// A field window as the settings file sees it.
class Window : public CStatusView {
public:
    explicit Window(ShowDoc& d) : doc(d)
    {
        const CRect2f e = d.GetExtent();
        visible = e;
        hitTol = 0.005 * std::max(e.Width(), e.Height());
        contour.SetEdgeCount(d.EdgeCount());
    }
    ShowDoc& StatusDocument() override { return doc; }
    CPictureState& StatusPicture() override { return picture; }
    CContour& StatusContour() override { return contour; }
    bool IsGreyScale() const override { return grey; }
    void SetGreyScale(bool g) override { grey = g; }
    CRect2f StatusVisibleRect() const override { return visible; }
    // As the field window: a new rectangle sets the pick tolerance to two
    // pixels of a window 1000 pixels wide.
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
    CRect2f visible;
    double hitTol = 0.0;
};

// Settings that differ from every default, in the document's unit (`u` model units per metre).
void FillPicture(Window& w, double u)
{
    const int family = w.doc.Family().GetIndex();
    CPictureState& p = w.picture;
    p.plotFlags = PlotFlags::kColorMap | 2 | 8;
    p.quantity = 2;
    p.vectorKind = family == CResultsFamily::Scalar ? 1 : family == CResultsFamily::Harmonic ? 2 : 0;
    p.tensorKind = 1;
    for (int i = 0; i < kMaxQuantitySlots; ++i)
        p.settings.ranges[static_cast<std::size_t>(i)] = {-1.5f * static_cast<float>(i) - 0.25f, 2.0f * static_cast<float>(i) + 0.5f};
    p.settings.cellSize = p.settings.rawCellSize = static_cast<float>(0.025 * u);
    p.settings.vectorScale = {0.5f, 0.25f, 0.125f, 2.0f};
    p.settings.lineStep = p.settings.rawLineStep = 0.75f;
    p.settings.tensorScale = {3.0f, 4.0f};
    p.settings.deformScale = 6.0f;
    w.visible = CRect2f(static_cast<float>(0.1 * u), static_cast<float>(0.2 * u), static_cast<float>(0.7 * u),
                        static_cast<float>(0.5 * u));
    w.grey = true;
    if (family == CResultsFamily::Harmonic) {
        w.doc.SetPhase(std::cos(kPi / 6.0), std::sin(kPi / 6.0));
    }
}

// The first contour part is the picked chain of edges 0-2, closed by an
// entered arc; the second an entered line and a clockwise arc inside the square.
void FillContour(Window& w, double u, double tolerance)
{
    ShowDoc& doc = w.doc;
    CContour& c = w.contour;
    c.Clear();
    c.SetPickTolerance(tolerance);
    CContourPart* p = c.AddPart();
    p->AppendEdge(&doc.EdgeAt(1)->side[0]);
    const CContourSegment* first = p->m_pFirst;
    const CContourSegment* last = p->GetLastSegment();
    p->AddLineOrArc(last->x1, last->y1, last->m_end, first->x0, first->y0, first->m_start, kPi / 2.0);
    const auto f = [u](double v) { return static_cast<float>(v * u); };
    const CHitResult none;
    CContourPart* q = c.AddPart();
    q->AddLineOrArc(f(0.2), f(0.2), none, f(0.8), f(0.5), none, 0.0);
    q->AddLineOrArc(f(0.8), f(0.5), none, f(0.3), f(0.7), none, -kPi / 3.0);
    c.Recalculate();
}

std::vector<std::uint8_t> Save(Window& w, const std::string& path)
{
    CStatusFile file(w);
    EXPECT_TRUE(file.OpenFile(CStatusFile::kSave, path));
    EXPECT_TRUE(file.Write());
    return fwtest::ReadFileBytes(path);
}

bool Restore(Window& w, const std::string& path)
{
    CStatusFile file(w);
    return file.OpenFile(CStatusFile::kRestore, path) && file.Read();
}

bool RestoreBytes(Window& w, std::vector<std::uint8_t> bytes)
{
    CStatusFile file(w);
    file.SetInput(std::move(bytes), "damaged.sst");
    return file.Read();
}

int EdgeIndex(const ShowDoc& doc, const CContourSegment& s)
{
    return s.m_pSide ? static_cast<int>(s.m_pSide->edge - doc.Edges()) : -1;
}

// The contours agree segment by segment, lengths scaled by f.
void ExpectSameContour(const Window& wa, const Window& wb, double f)
{
    const ShowDoc &a = wa.doc, &b = wb.doc;
    const CContour& ca = wa.contour;
    const CContour& cb = wb.contour;
    ASSERT_EQ(ca.m_nParts, cb.m_nParts);
    // Coordinates of the target's square are about its units per metre.
    const double u = b.UnitsPerMetre(), eps = 1e-5 * u;
    for (const CContourPart *p = ca.FirstPart(), *q = cb.FirstPart(); p && q; p = ca.NextPart(p), q = cb.NextPart(q)) {
        ASSERT_EQ(p->SegmentCount(), q->SegmentCount());
        EXPECT_EQ(p->IsClosed(), q->IsClosed());
        EXPECT_NEAR(p->m_dLength * f, q->m_dLength, eps);
        EXPECT_NEAR(p->m_dArea * f * f, q->m_dArea, eps * u);
        for (const CContourSegment *s = p->m_pFirst, *t = q->m_pFirst; s && t; s = s->m_pNext, t = t->m_pNext) {
            const int marks = CContourSegment::Entered | CContourSegment::ChainStart | CContourSegment::ChainEnd |
                              CContourSegment::Clockwise;
            EXPECT_EQ(s->m_nFlags & marks, t->m_nFlags & marks);
            EXPECT_EQ(EdgeIndex(a, *s), EdgeIndex(b, *t));
            if (s->m_pSide && t->m_pSide) {
                EXPECT_EQ(s->m_pSide->side, t->m_pSide->side);
            }
            for (auto [x, y] : {std::pair{s->x0, t->x0}, std::pair{s->y0, t->y0}, std::pair{s->x1, t->x1},
                                std::pair{s->y1, t->y1}, std::pair{s->cx, t->cx}, std::pair{s->cy, t->cy},
                                std::pair{s->radius, t->radius}})
                EXPECT_NEAR(x * f, y, eps);
        }
    }
}

// (kind, problem type) of every chunk of a file.
std::vector<std::pair<int, int>> Chunks(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::pair<int, int>> out;
    std::size_t pos = CStatusFile::kHeaderBytes;
    while (pos + 2 <= bytes.size()) {
        const int length = static_cast<std::int16_t>(fw::LoadLeU16(bytes.data() + pos));
        if (length < 1)
            break;
        const std::uint16_t tag = fw::LoadLeU16(bytes.data() + pos + 2);
        out.emplace_back(tag & 0xFF, (tag >> 8) & 0x3F);
        pos += 2 + static_cast<std::size_t>(length);
    }
    return out;
}

// The offset of the first item of `kind` (index `index`, -1 any) in the
// file's first chunk, also inside group items; npos when there is none.
std::size_t FindItem(const std::vector<std::uint8_t>& bytes, int kind, int index = -1)
{
    const std::size_t chunk = CStatusFile::kHeaderBytes;
    const std::size_t end = chunk + 2 + fw::LoadLeU16(bytes.data() + chunk);
    for (std::size_t pos = chunk + 4; pos + 4 <= end;) {
        const std::uint16_t tag = fw::LoadLeU16(bytes.data() + pos + 2);
        if ((tag & 0xFF) == kind && (index < 0 || ((tag >> 8) & 0x3F) == index))
            return pos;
        // Into a group, else over the item.
        pos += (tag & 0xFF) == 5 ? 4 : 2 + static_cast<std::size_t>(fw::LoadLeU16(bytes.data() + pos));
    }
    return std::string::npos;
}

struct RoundTrip {
    int type;
    int fromUnit, toUnit;
};

class StatusRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(StatusRoundTrip, PictureAndContourComeBackInTheOtherUnit)
{
    const RoundTrip c = GetParam();
    fwtest::TempDir dir;
    auto from = Document(c.type, c.fromUnit);
    auto to = Document(c.type, c.toUnit);
    Window source(*from->doc), target(*to->doc);
    const double us = from->doc->UnitsPerMetre(), ut = to->doc->UnitsPerMetre(), f = ut / us;
    FillPicture(source, us);
    FillContour(source, us, source.hitTol);
    ASSERT_EQ(source.contour.FirstPart()->SegmentCount(), 4);   // a chain of three edges and an arc
    const CPictureState before = target.picture;
    const double cos0 = to->doc->PhaseCos();
    Save(source, dir / "a.sst");
    fw::InstallScriptedUi();
    ASSERT_TRUE(Restore(target, dir / "a.sst"));
    EXPECT_TRUE(fw::InstallScriptedUi().Texts().empty());

    // A harmonic window keeps its own grey scale; the others take the file's.
    EXPECT_EQ(target.grey, c.type != ProblemHarmonic);
    EXPECT_NEAR(target.visible.x0, source.visible.x0 * f, 1e-6 * ut);
    EXPECT_NEAR(target.visible.y0, source.visible.y0 * f, 1e-6 * ut);
    EXPECT_NEAR(target.visible.x1, source.visible.x1 * f, 1e-6 * ut);
    EXPECT_NEAR(target.visible.y1, source.visible.y1 * f, 1e-6 * ut);
    const CPictureState& s = source.picture;
    const CPictureState& t = target.picture;
    const int family = to->doc->Family().GetIndex();
    EXPECT_EQ(t.plotFlags, s.plotFlags);
    EXPECT_EQ(t.quantity, s.quantity);
    EXPECT_EQ(t.vectorKind, s.vectorKind);
    EXPECT_EQ(t.tensorKind, before.tensorKind);   // shown, not restored
    EXPECT_NEAR(t.settings.cellSize, s.settings.cellSize * f, 1e-6 * ut);
    EXPECT_EQ(t.settings.rawCellSize, t.settings.cellSize);
    EXPECT_EQ(t.settings.grades, before.settings.grades);
    const int quantities = to->doc->Family().QuantityCount(c.type);
    for (int i = 0; i < kMaxQuantitySlots; ++i) {
        const CRangePair& rs = s.settings.ranges[static_cast<std::size_t>(i)];
        const CRangePair& rt = t.settings.ranges[static_cast<std::size_t>(i)];
        // A restored range is the user's: it stays at a new phase.
        EXPECT_EQ(t.settings.userRanges.test(static_cast<std::size_t>(i)), i < quantities) << i;
        if (i >= quantities) {
            EXPECT_EQ(rt, before.settings.ranges[static_cast<std::size_t>(i)]) << i;
            continue;
        }
        const double g = family == CResultsFamily::Stress && (i == 0 || i == 12 || i == 13) ? f : 1.0;
        EXPECT_FLOAT_EQ(rt.min, static_cast<float>(rs.min * g)) << i;
        EXPECT_FLOAT_EQ(rt.max, static_cast<float>(rs.max * g)) << i;
    }
    switch (family) {
    case CResultsFamily::Scalar:
        EXPECT_EQ(t.settings.vectorScale[0], s.settings.vectorScale[0]);
        EXPECT_EQ(t.settings.vectorScale[1], s.settings.vectorScale[1]);
        EXPECT_EQ(t.settings.vectorScale[2], before.settings.vectorScale[2]);
        EXPECT_EQ(t.settings.lineStep, s.settings.lineStep);
        EXPECT_EQ(t.settings.deformScale, before.settings.deformScale);
        break;
    case CResultsFamily::Stress:
        // Per model unit: the other way round from lengths.
        EXPECT_FLOAT_EQ(t.settings.vectorScale[0], static_cast<float>(s.settings.vectorScale[0] / f));
        EXPECT_EQ(t.settings.vectorScale[1], before.settings.vectorScale[1]);
        EXPECT_EQ(t.settings.tensorScale, s.settings.tensorScale);
        EXPECT_FLOAT_EQ(t.settings.deformScale, static_cast<float>(s.settings.deformScale / f));
        EXPECT_EQ(t.settings.lineStep, before.settings.lineStep);
        break;
    default:
        EXPECT_EQ(t.settings.vectorScale, s.settings.vectorScale);
        EXPECT_EQ(t.settings.lineStep, s.settings.lineStep);
        EXPECT_NEAR(to->doc->PhaseCos(), std::cos(kPi / 6.0), 1e-7);
        EXPECT_NEAR(to->doc->PhaseSin(), 0.5, 1e-7);
        EXPECT_NE(cos0, to->doc->PhaseCos());
        break;
    }
    ExpectSameContour(source, target, f);
    // The chain is a chain again: its edges carry the contour's mark.
    for (int e : {0, 1, 2})
        EXPECT_TRUE(to->doc->EdgeAt(e)->flags & kEdgeInContour) << e;
    EXPECT_FALSE(to->doc->EdgeAt(3)->flags & kEdgeInContour);
    EXPECT_EQ(target.contour.m_nLastAction, kActionLine);
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, StatusRoundTrip,
                         testing::Values(RoundTrip{ProblemElectrostatics, UnitMillimetres, UnitMetres},
                                         RoundTrip{ProblemMagnetostatics, UnitMetres, UnitMillimetres},
                                         RoundTrip{ProblemHeatTransfer, UnitInches, UnitCentimetres},
                                         RoundTrip{ProblemStress, UnitMillimetres, UnitMetres},
                                         RoundTrip{ProblemHarmonic, UnitMillimetres, UnitMetres},
                                         RoundTrip{ProblemHarmonic, UnitMetres, UnitMetres}));

// How the one range that a case saves differs from the document's default.
enum class RangeEdit { None, Typed, MaximumOneStepUp };

struct RestoredRange {
    int type, unit;
    int slot;
    RangeEdit edit;
};

class StatusRestoredRange : public testing::TestWithParam<RestoredRange> {};

// A document of `type` shown in `unit`.  Harmonic: A = x + j (3 y + 1), so
// the momentary potential runs over 0..1 at phase 0 and 1..4 at phase 90.
std::unique_ptr<Results> RangedDocument(int type, int unit)
{
    auto r = std::make_unique<Results>(type, Square(3), [type](float x, float y) {
        return type == ProblemHarmonic ? std::vector<float>{x, 3.0f * y + 1.0f, 0.0f, -1.0f, 1.0f, 0.0f}
                                       : Floats(type, x, y);
    });
    if (unit != UnitMetres)
        r->doc->OnLengthUnits(ID_VIEW_UNIT_FIRST + unit);
    return r;
}

TEST_P(StatusRestoredRange, ARestoredRangeIsTheUsersOnlyWhenItDiffersFromTheDefault)
{
    // Saved from a window that shows the document's defaults (harmonic: at
    // phase 90) but for the case's slot; restored into a fresh window of a
    // fresh document (harmonic: at phase 0, the file's phase restored).
    const RestoredRange c = GetParam();
    const auto slot = static_cast<std::size_t>(c.slot);
    fwtest::TempDir dir;
    auto from = RangedDocument(c.type, c.unit);
    ShowDoc& source = *from->doc;
    if (c.type == ProblemHarmonic)
        source.SetPhase(CosDeg(90.0), SinDeg(90.0));
    Window w(source);
    SetDefaultRanges(w.picture.settings, source, source.Minima().data(), source.Maxima().data(), 0.0);
    CRangePair& r = w.picture.settings.ranges[slot];
    ASSERT_LT(r.min, r.max);
    if (c.edit == RangeEdit::Typed)
        r = {-100000.0f, 100000.0f};
    else if (c.edit == RangeEdit::MaximumOneStepUp)
        r.max = std::nextafter(r.max, FLT_MAX);
    Save(w, dir / "a.sst");

    auto to = RangedDocument(c.type, c.unit);
    Window target(*to->doc);
    ASSERT_TRUE(Restore(target, dir / "a.sst"));
    const int ranged = std::min(to->doc->Family().RangedSlotCount(*to->doc), kMaxQuantitySlots);
    for (int i = 0; i < ranged; ++i) {
        const auto q = static_cast<std::size_t>(i);
        EXPECT_FLOAT_EQ(target.picture.settings.ranges[q].min, w.picture.settings.ranges[q].min) << i;
        EXPECT_FLOAT_EQ(target.picture.settings.ranges[q].max, w.picture.settings.ranges[q].max) << i;
        EXPECT_EQ(target.picture.settings.userRanges.test(q), q == slot && c.edit != RangeEdit::None) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    SavedRanges, StatusRestoredRange,
    testing::Values(RestoredRange{ProblemHarmonic, UnitMetres, MakeValueIndex(0, 0), RangeEdit::None},
                    RestoredRange{ProblemHarmonic, UnitMetres, MakeValueIndex(0, 0), RangeEdit::Typed},
                    RestoredRange{ProblemHarmonic, UnitMetres, MakeValueIndex(0, 0), RangeEdit::MaximumOneStepUp},
                    RestoredRange{ProblemHarmonic, UnitMetres, MakeValueIndex(0, 1), RangeEdit::None},
                    RestoredRange{ProblemElectrostatics, UnitMetres, 0, RangeEdit::None},
                    RestoredRange{ProblemElectrostatics, UnitMetres, 0, RangeEdit::Typed},
                    // Displacement, a length: saved in metres from millimetres.
                    RestoredRange{ProblemStress, UnitMillimetres, 0, RangeEdit::None},
                    RestoredRange{ProblemStress, UnitMillimetres, 0, RangeEdit::MaximumOneStepUp}));

TEST(StatusFile, TypesShareOneFileAndOnlyTheLastContourStays)
{
    fwtest::TempDir dir;
    const std::string path = dir / "shared.sst";
    auto heat = Document(ProblemHeatTransfer);
    auto magnet = Document(ProblemMagnetostatics);
    Window h(*heat->doc), m(*magnet->doc);
    FillPicture(h, 1.0);
    h.picture.quantity = 4;
    const CHitResult none;
    h.contour.AddPart()->AddLineOrArc(0.1f, 0.1f, none, 0.9f, 0.9f, none, 0.0);
    h.contour.Recalculate();
    using C = std::vector<std::pair<int, int>>;
    EXPECT_EQ(Chunks(Save(h, path)), (C{{10, 2}, {20, 2}}));
    // Without a contour the heat-transfer contour stays; twice leaves one chunk.
    m.grey = true;
    EXPECT_EQ(Chunks(Save(m, path)), (C{{10, 1}, {10, 2}, {20, 2}}));
    EXPECT_EQ(Chunks(Save(m, path)), (C{{10, 1}, {10, 2}, {20, 2}}));
    // With a contour the old one goes.
    FillContour(m, 1.0, m.hitTol);
    const std::vector<std::uint8_t> last = Save(m, path);
    EXPECT_EQ(Chunks(last), (C{{10, 1}, {20, 1}, {10, 2}}));

    // Another type takes only the grey scale and the contour.
    auto electric = Document(ProblemElectrostatics);
    Window e(*electric->doc);
    FillPicture(e, 1.0);
    e.grey = false;
    e.visible = CRect2f(0.3f, 0.3f, 0.4f, 0.4f);
    const CPictureState picture = e.picture;
    ASSERT_TRUE(Restore(e, path));
    EXPECT_TRUE(e.grey);
    EXPECT_EQ(e.picture.plotFlags, picture.plotFlags);
    EXPECT_EQ(e.picture.settings, picture.settings);
    EXPECT_EQ(e.visible, CRect2f(0.3f, 0.3f, 0.4f, 0.4f));
    ExpectSameContour(m, e, 1.0);
    // Heat transfer finds its own chunk (the magnetostatic contour with it).
    Window h2(*heat->doc);
    ASSERT_TRUE(Restore(h2, path));
    EXPECT_EQ(h2.picture.quantity, 4);
    ExpectSameContour(m, h2, 1.0);
    // The file is what the last save wrote.
    EXPECT_EQ(fwtest::ReadFileBytes(path), last);
}

TEST(StatusFile, HeaderAndHarmonicPictureChunkHaveTheirBytes)
{
    auto r = Document(ProblemHarmonic);
    Window w(*r->doc);
    FillPicture(w, 1.0);
    w.grey = false;
    w.hitTol = 0.0625;
    CStatusFile file(w);
    const std::vector<std::uint8_t> bytes = file.BuildFile();
    // Signature, 'c', int16 0, 17 zero bytes.
    std::vector<std::uint8_t> header = {'E', 'S', ' ', '3', '2', '1', 'c'};
    header.resize(CStatusFile::kHeaderBytes, 0);
    ASSERT_GE(bytes.size(), header.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + CStatusFile::kHeaderBytes), header);
    // One chunk of 1366 payload bytes, then the end marker.
    ASSERT_EQ(bytes.size(), CStatusFile::kHeaderBytes + 4 + 1366 + 2);
    EXPECT_EQ(fw::LoadLeU16(&bytes[26]), 1368);
    EXPECT_EQ(fw::LoadLeU16(&bytes[28]), 0x060A);
    EXPECT_EQ(fw::LoadLeU16(&bytes[bytes.size() - 2]), 0);
    // Every item's length and tag, in order.
    std::vector<std::pair<int, int>> expected = {{50, 0x0605}, {34, 0x0606}, {10, 0x0607}, {18, 0xC608},
                                                 {4, 0xC632},  {4, 0xC633},  {10, 0x0650}, {4, 0x0651}};
    for (int i = 0; i < 59; ++i)
        expected.emplace_back(18, 0x3C | (i << 8));
    expected.emplace_back(10, 0x0646);
    for (int k = 0; k < 4; ++k)
        expected.emplace_back(10, 0x47 | (k << 8));
    expected.insert(expected.end(), {{4, 0xC637}, {4, 0xC638}, {10, 0x0648}});
    std::vector<std::pair<int, int>> found;
    for (std::size_t pos = 30; pos < bytes.size() - 2;) {
        const int length = fw::LoadLeU16(&bytes[pos]), tag = fw::LoadLeU16(&bytes[pos + 2]);
        found.emplace_back(length, tag);
        pos += (tag & 0xFF) == 5 ? 4 : 2 + static_cast<std::size_t>(length);
    }
    EXPECT_EQ(found, expected);
    // Payloads: the two squares, the tolerance, the rectangle, the phase, a range.
    const auto f32 = [&](std::size_t at) { return fw::LoadLeF32(&bytes[at]); };
    const auto f64 = [&](std::size_t at) { return std::bit_cast<double>(fw::LoadLeU64(&bytes[at])); };
    const CRect2f e = r->doc->GetExtent();
    const float h = 0.5f * std::max(e.Width(), e.Height());
    EXPECT_NEAR(f32(38), 0.5f * (e.x0 + e.x1) - h, 1e-6);
    EXPECT_NEAR(f32(54), 0.1, 1e-6);   // visible (0.1, 0.2)-(0.7, 0.5) squared round (0.4, 0.35)
    EXPECT_NEAR(f32(58), 0.05, 1e-6);
    EXPECT_NEAR(f32(62), 0.7, 1e-6);
    EXPECT_EQ(f64(74), 0.0625);
    EXPECT_EQ(f32(86), 0.1f);
    EXPECT_EQ(f32(98), 0.5f);
    EXPECT_EQ(fw::LoadLeU16(&bytes[106]), PlotFlags::kColorMap | 2 | 8);
    EXPECT_EQ(fw::LoadLeU16(&bytes[112]), 2);
    EXPECT_EQ(f32(118), static_cast<float>(std::cos(kPi / 6.0)));
    EXPECT_EQ(f32(122), static_cast<float>(std::sin(kPi / 6.0)));
    const std::size_t range5 = FindItem(bytes, 60, 5);
    ASSERT_NE(range5, std::string::npos);
    EXPECT_EQ(f64(range5 + 4), -7.75);
    EXPECT_EQ(f64(range5 + 12), 10.5);
    // Restored into a fresh window of the same document, it saves the same bytes.
    Window again(*r->doc);
    ASSERT_TRUE(RestoreBytes(again, bytes));
    again.picture.tensorKind = w.picture.tensorKind;   // shown, not restored
    again.hitTol = w.hitTol;                            // the window's own after its zoom
    CStatusFile second(again);
    EXPECT_EQ(second.BuildFile(), bytes);
}

// --- damaged files ------------------------------------------------------------------

struct Damage {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    bool message;        // 4015
    bool picture;        // the picture chunk was applied
    bool contour;        // the contour chunk was applied
};

void PatchU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) { fw::StoreLeU16(&b[at], v); }

const std::vector<Damage>& Damages()
{
    static const std::vector<Damage> table = {
        {"cut chunk header after the contour",
         [](auto& b) {
             b.resize(b.size() - 2);   // the end marker becomes one byte of a header
             b.push_back(0x10);
         },
         true, true, true},
        {"item length 0", [](auto& b) { PatchU16(b, FindItem(b, 8), 0); }, true, false, false},
        {"item length 1", [](auto& b) { PatchU16(b, FindItem(b, 8), 1); }, true, false, false},
        {"item beyond its chunk", [](auto& b) { PatchU16(b, FindItem(b, 72), 0x0400); }, true, false, false},
        {"chunk beyond the file", [](auto& b) { PatchU16(b, 26, 0x7FFF); }, true, false, false},
        {"fixed item of another size", [](auto& b) { PatchU16(b, FindItem(b, 7), 6); }, true, false, false},
        {"range index 63", [](auto& b) { b[FindItem(b, 60, 2) + 3] = 63; }, false, true, true},
        {"colour-map quantity 63", [](auto& b) { PatchU16(b, FindItem(b, 51) + 4, 63); }, false, true, true},
        {"a NaN rectangle",
         [](auto& b) { fw::StoreLeF32(&b[FindItem(b, 8) + 4], std::numeric_limits<float>::quiet_NaN()); }, false,
         true, true},
        {"an empty rectangle",
         [](auto& b) {
             const std::size_t at = FindItem(b, 8) + 4;
             std::memcpy(&b[at + 8], &b[at], 4);
         },
         false, true, true},
        {"an infinite cell",
         [](auto& b) {
             const double inf = std::numeric_limits<double>::infinity();
             fw::StoreLeU64(&b[FindItem(b, 70) + 4], std::bit_cast<std::uint64_t>(inf));
         },
         false, true, true},
        {"a foreign chunk kind",
         [](auto& b) {
             const std::vector<std::uint8_t> foreign = {6, 0, 30, 0, 1, 2, 3, 4};
             b.insert(b.begin() + 26, foreign.begin(), foreign.end());
         },
         false, true, true},
    };
    return table;
}

TEST(StatusFile, DamagedFilesAreRefusedOrSkippedWithoutChangesBeyondWhatWasRead)
{
    auto source = Document(ProblemElectrostatics);
    Window s(*source->doc);
    FillPicture(s, 1.0);
    FillContour(s, 1.0, s.hitTol);
    CStatusFile file(s);
    const std::vector<std::uint8_t> good = file.BuildFile();
    const std::string damaged = fw::FormatId(4015, {"damaged.sst"});
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.name);
        std::vector<std::uint8_t> bytes = good;
        d.apply(bytes);
        auto target = Document(ProblemElectrostatics);
        Window t(*target->doc);
        const CPictureState before = t.picture;
        const CRect2f visible = t.visible;
        fw::ScriptedUi& ui = fw::InstallScriptedUi();
        EXPECT_TRUE(RestoreBytes(t, bytes));
        EXPECT_EQ(ui.Texts(), d.message ? std::vector<std::string>{damaged} : std::vector<std::string>{});
        EXPECT_TRUE(t.grey);   // the header was read
        if (!d.picture) {
            EXPECT_EQ(t.picture.settings, before.settings);
            EXPECT_EQ(t.picture.plotFlags, before.plotFlags);
            EXPECT_EQ(t.visible, visible);
        } else {
            EXPECT_EQ(t.picture.plotFlags, s.picture.plotFlags);
            EXPECT_EQ(t.picture.settings.ranges[3], s.picture.settings.ranges[3]);
            // Every value that was refused kept the window's own.
            EXPECT_TRUE(std::isfinite(t.picture.settings.cellSize) && t.picture.settings.cellSize > 0.0f);
            EXPECT_TRUE(t.visible.x1 > t.visible.x0 && t.visible.y1 > t.visible.y0);
            EXPECT_LT(t.picture.quantity, 14);
        }
        EXPECT_EQ(t.contour.m_nParts, d.contour ? 2 : 0);
    }
}

TEST(StatusFile, RefusedValuesKeepTheWindowsOwn)
{
    auto source = Document(ProblemElectrostatics);
    Window s(*source->doc);
    FillPicture(s, 1.0);
    CStatusFile file(s);
    std::vector<std::uint8_t> bytes = file.BuildFile();
    bytes[FindItem(bytes, 60, 2) + 3] = 63;
    fw::StoreLeF32(&bytes[FindItem(bytes, 8) + 4], std::numeric_limits<float>::quiet_NaN());
    auto target = Document(ProblemElectrostatics);
    Window t(*target->doc);
    const CRangePair range2 = t.picture.settings.ranges[2];
    ASSERT_TRUE(RestoreBytes(t, bytes));
    EXPECT_EQ(t.picture.settings.ranges[2], range2);
    // Item 8 refused: the visible rectangle is item 6's square.
    EXPECT_FLOAT_EQ(t.visible.x0, 0.1f);
    EXPECT_FLOAT_EQ(t.visible.y0, 0.05f);
    EXPECT_FLOAT_EQ(t.visible.x1, 0.7f);
    EXPECT_FLOAT_EQ(t.visible.y1, 0.65f);
}

TEST(StatusFile, HeaderOnlyRestoresNothingAndAShortOrForeignFileIsRefused)
{
    fwtest::TempDir dir;
    auto r = Document(ProblemElectrostatics);
    Window w(*r->doc);
    FillContour(w, 1.0, w.hitTol);
    const CPictureState before = w.picture;
    std::vector<std::uint8_t> bytes = {'E', 'S', ' ', '3', '2', '1', 'g'};
    bytes.resize(CStatusFile::kHeaderBytes + 2, 0);
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    ASSERT_TRUE(RestoreBytes(w, bytes));
    EXPECT_TRUE(ui.Texts().empty());
    EXPECT_TRUE(w.grey);
    EXPECT_EQ(w.picture.settings, before.settings);
    EXPECT_EQ(w.contour.m_nParts, 2);   // no contour chunk: the contour stays
    // Cut inside the header, a foreign signature: a message and no change.
    for (std::vector<std::uint8_t> damaged : {std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 12),
                                             std::vector<std::uint8_t>{'E', 'X', ' ', '3', '2', '1', 'c', 0}}) {
        Window fresh(*r->doc);
        ui.Clear();
        EXPECT_FALSE(RestoreBytes(fresh, damaged));
        EXPECT_EQ(ui.Texts().size(), 1u);
        EXPECT_FALSE(fresh.grey);
        fwtest::WriteFileBytes(dir / "x.sst", damaged);
        CStatusFile file(fresh);
        ui.Clear();
        EXPECT_FALSE(file.OpenFile(CStatusFile::kRestore, dir / "x.sst"));
        EXPECT_EQ(ui.Texts().size(), 1u);
    }
}

// A saved chain whose ends moved by `shift` pick tolerances.
TEST(StatusFile, AChainIsMatchedWithinThePickToleranceElseComesBackAsALine)
{
    for (double shift : {0.0, 0.3, 3.0}) {
        SCOPED_TRACE(shift);
        auto source = Document(ProblemElectrostatics);
        Window s(*source->doc);
        CContour& c = s.contour;
        c.AddPart()->AppendEdge(&source->doc->EdgeAt(1)->side[0]);
        c.Recalculate();
        CStatusFile file(s);
        std::vector<std::uint8_t> bytes = file.BuildFile();
        // The contour chunk follows the picture chunk; its only item 23 follows the part head.
        const std::size_t chunk = CStatusFile::kHeaderBytes + 4 + fw::LoadLeU16(&bytes[26]) - 2;
        const std::size_t segment = chunk + 4 + 4 + 22;
        ASSERT_EQ(fw::LoadLeU16(&bytes[segment + 2]), 23);
        for (std::size_t at : {segment + 6, segment + 14})
            fw::StoreLeF32(&bytes[at], static_cast<float>(fw::LoadLeF32(&bytes[at]) + shift * s.hitTol));
        auto target = Document(ProblemElectrostatics);
        Window t(*target->doc);
        ASSERT_TRUE(RestoreBytes(t, bytes));
        const CContourPart* p = t.contour.FirstPart();
        ASSERT_NE(p, nullptr);
        if (shift < 1.0) {
            ASSERT_EQ(p->SegmentCount(), 3);
            EXPECT_TRUE(p->m_pFirst->m_pSide);
            EXPECT_EQ(p->m_pFirst->Start(), c.FirstPart()->m_pFirst->Start());
        } else {
            ASSERT_EQ(p->SegmentCount(), 1);
            EXPECT_TRUE(p->m_pFirst->IsEntered());
            EXPECT_FALSE(p->m_pFirst->m_pSide);
        }
    }
}

// --- saves that cannot complete -------------------------------------------------------

// One part of n short entered lines.
void LongContour(CContour& c, int n)
{
    c.Clear();
    CContourPart* p = c.AddPart();
    const CHitResult none;
    for (int i = 0; i < n; ++i)
        p->AddLineOrArc(0.1f + 0.0008f * static_cast<float>(i), 0.5f, none, 0.1f + 0.0008f * static_cast<float>(i + 1),
                        0.5f, none, 0.0);
    c.Recalculate();
}

TEST(StatusFile, AContourTooLongForItsLengthFieldIsRefusedAndTheOldFileKept)
{
    fwtest::TempDir dir;
    const std::string path = dir / "long.sst";
    auto r = Document(ProblemElectrostatics);
    Window w(*r->doc);
    // 962 segments fill the chunk's int16 length; they come back whole.
    LongContour(w.contour, 962);
    const std::vector<std::uint8_t> old = Save(w, path);
    auto other = Document(ProblemElectrostatics);
    Window o(*other->doc);
    ASSERT_TRUE(Restore(o, path));
    ASSERT_EQ(o.contour.m_nParts, 1);
    EXPECT_EQ(o.contour.FirstPart()->SegmentCount(), 962);
    // One more is refused before anything is written.
    LongContour(w.contour, 963);
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    CStatusFile file(w);
    ASSERT_TRUE(file.OpenFile(CStatusFile::kSave, path));
    EXPECT_FALSE(file.Write());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{fw::FormatId(35552, {path})});
    EXPECT_EQ(fwtest::ReadFileBytes(path), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"long.sst"});
}

// Makes a folder refuse new files while it lives (chmod, or for the
// superuser the immutable attribute); false when neither works here.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& path) : m_path(path)
    {
        if (geteuid() != 0) {
            m_ok = chmod(path.c_str(), 0555) == 0;
            return;
        }
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_ok = m_immutable = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
    }
    ~ReadOnlyFolder()
    {
        if (!m_immutable) {
            chmod(m_path.c_str(), 0755);
            return;
        }
        const int fd = open(m_path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            close(fd);
    }
    bool Ok() const { return m_ok; }

private:
    std::string m_path;
    bool m_ok = false;
    bool m_immutable = false;
};

TEST(StatusFile, ASaveIntoAFolderWithoutWritePermissionReportsAndKeepsTheOldFile)
{
    fwtest::TempDir dir;
    const std::string folder = dir / "locked";
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/a.sst";
    auto r = Document(ProblemMagnetostatics);
    Window w(*r->doc);
    const std::vector<std::uint8_t> old = Save(w, path);
    ReadOnlyFolder locked(folder);
    if (!locked.Ok())
        GTEST_SKIP() << "the folder cannot be made read-only here";
    FillPicture(w, 1.0);
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    CStatusFile file(w);
    ASSERT_TRUE(file.OpenFile(CStatusFile::kSave, path));
    EXPECT_FALSE(file.Write());
    EXPECT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(fwtest::ReadFileBytes(path), old);
    EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().filename(), "a.sst");
}

TEST(StatusFile, ADamagedOldFileIsReportedAndKept)
{
    fwtest::TempDir dir;
    const std::string path = dir / "old.sst";
    auto r = Document(ProblemHarmonic);
    Window w(*r->doc);
    std::vector<std::uint8_t> old = Save(w, path);
    old.resize(old.size() - 3);   // the chunk runs past the end
    fwtest::WriteFileBytes(path, old);
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    CStatusFile file(w);
    ASSERT_TRUE(file.OpenFile(CStatusFile::kSave, path));
    EXPECT_FALSE(file.Write());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{fw::FormatId(4015, {path})});
    EXPECT_EQ(fwtest::ReadFileBytes(path), old);
    // A file that is no settings file is not overwritten either.
    fwtest::WriteFileBytes(path, {'E', 'P', ' ', '4', '0', '0'});
    ui.Clear();
    CStatusFile foreign(w);
    EXPECT_FALSE(foreign.OpenFile(CStatusFile::kSave, path));
    EXPECT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(fwtest::ReadFileBytes(path), (std::vector<std::uint8_t>{'E', 'P', ' ', '4', '0', '0'}));
}

}  // namespace
