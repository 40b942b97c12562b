// Label property records of every problem type: golden bytes, round trips of
// every tag, legacy tags, the later-item rule and the packing conditions.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataTestSupport.h"
#include "data/HarmonicProps.h"
#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "data/ScalarProps.h"
#include "data/StressProps.h"

namespace {

using namespace datatest;

// Returns a copy, so bytes taken before a second pack can still be compared afterwards.
Bytes StreamOf(const CLabelItem& label)
{
    return Bytes(label.Stream().begin(), label.Stream().end());
}

// Lists the full 16-bit codes in stream order, including the flag bits: a curve with tag 20
// appears as 0xC014, not 20.
std::vector<int> Codes(const CLabelItem& label)
{
    std::vector<int> codes;
    for (PackedListIterator it(label); it; it.Next())
        codes.push_back(it.Code());
    return codes;
}

// A label of its own list per test.
class Label {
public:
    // m_label points to an item obtained from m_list, so the list must be declared first: members
    // are initialised in the order of declaration, and the list has to live as long as the pointer
    // is used.
    explicit Label(LabelKind kind, const Bytes& stream = {}) : m_list(kind), m_label(m_list.AddLabel("L", stream)) {}
    CLabelItem& operator*() { return *m_label; }

private:
    CLabelList m_list;
    CLabelItem* m_label;
};

// Packs into a fresh label and unpacks into a value-initialised record, so a field that was not
// written comes back with its default and not with the input's value. The stream is copied out
// only when the caller passes bytes.
template <class Record, class PackFn, class UnpackFn>
Record RoundTrip(const Record& in, LabelKind kind, PackFn pack, UnpackFn unpack, Bytes* bytes = nullptr)
{
    Label label(kind);
    pack(*label, in);
    if (bytes)
        *bytes = StreamOf(*label);
    Record out{};
    unpack(*label, out);
    return out;
}

}  // namespace

// --- golden bytes: one record per type --------------------------------------------

TEST(PropertyRecords, GoldenBytesOfOneRecordPerType)
{
    {   // electrostatics block: polar permittivities and a charge density
        // Each item is a 2-byte size, a 2-byte code and the payload, low byte first. The size
        // counts the code but not itself: 2 + 8 = 10 for two floats, 2 + 4 = 6 for one. The polar
        // axes are stored in the tag, 1 instead of 0, and -1.0f is the bytes 0, 0, 0x80, 0xBF.
        CBlockPropsES es;
        es.axes = 1, es.ex = 2.0f, es.ey = 4.0f, es.rho = -1.0f;
        Label label(LabelBlock);
        PackBlockPropsES(*label, es);
        EXPECT_EQ(StreamOf(*label), (Bytes{10, 0, 1, 0, 0, 0, 0, 0x40, 0, 0, 0x80, 0x40,  //
                                           6, 0, 20, 0, 0, 0, 0x80, 0xBF}));
    }
    {   // magnetostatics block: Cartesian reluctivities (1, 2)
        // The source current and coercive force are zero, so the material item stands alone.
        CBlockPropsMS ms;
        ms.nux = 1, ms.nuy = 2;
        Label label(LabelBlock);
        PackBlockPropsMS(*label, ms);
        EXPECT_EQ(StreamOf(*label), (Bytes{10, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}));
    }
    {   // heat-transfer edge: convection and radiation, in that order
        CEdgePropsHT ht;
        ht.mode = CEdgePropsHT::Flux;
        ht.flags = CEdgePropsHT::HasConvection | CEdgePropsHT::HasRadiation;
        ht.Tc = 300, ht.alpha = 10, ht.Tr = 290, ht.betaK = 5.6703e-8f;
        Label label(LabelEdge);
        PackEdgePropsHT(*label, ht);
        EXPECT_EQ(StreamOf(*label), Concat({FloatItem(121, {300, 10}), FloatItem(0x8082, {290, 5.6703e-8f})}));
        // The convection item takes 4 + 8 = 12 bytes, the radiation item's size is at 12 and 13,
        // and its code starts at 14. Tag 130 is 0x82, and bit 15 adds the 0x80 in the high byte.
        EXPECT_EQ(StreamOf(*label)[14], 0x82);
        EXPECT_EQ(StreamOf(*label)[15], 0x80);
    }
    {   // current-flow block
        CBlockPropsCF cf;
        cf.sx = 5.8e7f, cf.sy = 5.8e7f;
        Label label(LabelBlock);
        PackBlockPropsCF(*label, cf);
        EXPECT_EQ(StreamOf(*label), FloatItem(0, {5.8e7f, 5.8e7f}));
    }
    {   // stress vertex: fixed along x, elastic support along y, a point force
        // Each direction is handled by itself: the fixed x gives item 220 with its displacement,
        // the free y gives the support item 241 with stiffness and offset, and the force follows
        // last.
        CVertexPropsSA sa;
        sa.fixedX = 1, sa.dx = 0.5f, sa.ky = 1000, sa.d0y = 0.25f, sa.fx = 1, sa.fy = -1;
        Label label(LabelVertex);
        PackVertexPropsSA(*label, sa);
        EXPECT_EQ(StreamOf(*label), Concat({FloatItem(220, {0.5f}), FloatItem(241, {1000, 0.25f}), FloatItem(230, {1, -1})}));
    }
    {   // time-harmonic block: reluctivity, conductivity, source current density
        CBlockPropsHE he;
        // Both source values travel in one item, amplitude first and then phase. The conductivity
        // has its own item between the material and the source.
        he.nux = he.nuy = 795774.7f, he.sigma = 5.8e7f, he.source = 1e6f, he.phase = 90;
        Label label(LabelBlock);
        PackBlockPropsHE(*label, he);
        EXPECT_EQ(StreamOf(*label),
                  Concat({FloatItem(0, {795774.7f, 795774.7f}), FloatItem(50, {5.8e7f}), FloatItem(20, {1e6f, 90})}));
    }
}

// --- round trips of every tag ------------------------------------------------------------

TEST(PropertyRecords, ScalarVertexAndEdgeRoundTrips)
{
    // Mode 0 leaves the stream empty; modes 1 and 2 write one item with a single float, 4 + 4 = 8
    // bytes. Only the value that belongs to the mode is set, because the other one is not stored
    // and could not be compared.
    for (int mode : {0, 1, 2}) {
        CVertexProps v;
        v.mode = mode;
        v.value = mode == 1 ? 12.5f : 0;
        v.source = mode == 2 ? -3 : 0;
        Bytes bytes;
        const CVertexProps back = RoundTrip(v, LabelVertex, PackVertexProps, UnpackVertexProps, &bytes);
        EXPECT_EQ(back.mode, v.mode);
        EXPECT_EQ(back.value, v.value);
        EXPECT_EQ(back.source, v.source);
        EXPECT_EQ(bytes.size(), mode ? 8u : 0u);
    }
    for (int mode : {0, 1, 2, 3}) {
        CEdgeProps e;
        e.mode = mode;
        if (mode == 1)
            e.U0 = 1, e.a = 2, e.b = 3;
        if (mode == 2)
            e.surface = 4;
        Bytes bytes;
        const CEdgeProps back = RoundTrip(e, LabelEdge, PackEdgeProps, UnpackEdgeProps, &bytes);
        EXPECT_EQ(back.mode, e.mode);
        EXPECT_EQ(std::vector<float>({back.U0, back.a, back.b, back.surface}), std::vector<float>({e.U0, e.a, e.b, e.surface}));
        // Sizes by mode: nothing, three floats (4 + 12), one float (4 + 4), and for mode 3 a bare
        // item head whose tag alone carries the meaning.
        const std::size_t sizes[] = {0, 16, 8, 4};
        EXPECT_EQ(bytes.size(), sizes[mode]);
    }
}

TEST(PropertyRecords, ScalarBlockRoundTrips)
{
    // The axes flag has no payload of its own and is recovered from the tag, so both settings are
    // run for every record type here.
    for (int axes : {0, 1}) {
        CBlockPropsES es;
        es.axes = axes, es.ex = 8.85e-12f, es.ey = 1.77e-11f, es.rho = 1e-6f;
        const CBlockPropsES es2 = RoundTrip(es, LabelBlock, PackBlockPropsES, UnpackBlockPropsES);
        EXPECT_EQ(std::vector<float>({es2.ex, es2.ey, es2.rho}), std::vector<float>({es.ex, es.ey, es.rho}));
        EXPECT_EQ(es2.axes, axes);

        CBlockPropsCF cf;
        cf.axes = axes, cf.sx = 1, cf.sy = 2;
        const CBlockPropsCF cf2 = RoundTrip(cf, LabelBlock, PackBlockPropsCF, UnpackBlockPropsCF);
        EXPECT_EQ(cf2.axes, axes);
        EXPECT_EQ(cf2.sy, 2);

        CBlockPropsMS ms;
        ms.axes = axes, ms.nux = 1000, ms.nuy = 2000, ms.J = 1e6f, ms.hcx = 3, ms.hcy = -4;
        const CBlockPropsMS ms2 = RoundTrip(ms, LabelBlock, PackBlockPropsMS, UnpackBlockPropsMS);
        // The compare functions return 0 for equal records, and both records have a material,
        // without which the result would be 0 whatever the other fields held.
        EXPECT_EQ(CompareBlockPropsMS(ms, ms2), 0);
        EXPECT_EQ(ms2.axes, axes);

        CBlockPropsHT ht;
        ht.axes = axes, ht.lx = 50, ht.ly = 60, ht.q = 1e5f, ht.extra = 7;
        const CBlockPropsHT ht2 = RoundTrip(ht, LabelBlock, PackBlockPropsHT, UnpackBlockPropsHT);
        EXPECT_EQ(CompareBlockPropsHT(ht, ht2), 0);
        EXPECT_EQ(ht2.extra, 7);
    }
}

TEST(PropertyRecords, CurvesRoundTripWithNominalValues)
{
    CBlockPropsMS ms;
    ms.nonlinear = 1, ms.axes = 1, ms.J = 5;
    ms.curve.SetPoint(0, 0);
    ms.curve.SetPoint(1, 200);
    ms.curve.SetPoint(2, 5000);
    Bytes bytes;
    const CBlockPropsMS ms2 = RoundTrip(ms, LabelBlock, PackBlockPropsMS, UnpackBlockPropsMS, &bytes);
    EXPECT_EQ(bytes[2], 1);  // tag 1 with bits 14 and 15: code 0xC001
    EXPECT_EQ(bytes[3], 0xC0);
    // The size field counts the 2-byte code, the 18-byte curve header and 20 bytes for each of the
    // three points: 80.
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 18 + 20 * 3 + 2);
    EXPECT_EQ(ms2.nonlinear, 1);
    EXPECT_EQ(ms2.axes, 1);
    EXPECT_EQ(ms2.curve.GetCount(), 3);
    EXPECT_EQ(ms2.curve.m_fNominal, ms.curve.GetPoint(0).c1);  // magnetostatics: the first slope
    // Unpacking must leave the flag clear, because CompareBlockPropsMS reports a record with a
    // modified curve as different.
    EXPECT_FALSE(ms2.curve.m_bModified);

    CBlockPropsHT ht;
    // The conductivity and the heat source have separate switches and may both be curves. 0xC014
    // below is tag 20 with the two curve bits, and the material curve comes before it.
    ht.nonlinear = 1, ht.sourceCurve = 1;
    ht.lambdaCurve.SetPoint(300, 50);
    ht.lambdaCurve.SetPoint(600, 30);
    ht.qCurve.SetPoint(300, 1e4);
    ht.qCurve.SetPoint(400, 2e4);
    Label label(LabelBlock);
    PackBlockPropsHT(*label, ht);
    EXPECT_EQ(Codes(*label), (std::vector<int>{0xC000, 0xC014}));
    CBlockPropsHT ht2;
    UnpackBlockPropsHT(*label, ht2);
    EXPECT_EQ(ht2.nonlinear, 1);
    EXPECT_EQ(ht2.sourceCurve, 1);
    EXPECT_EQ(ht2.lambdaCurve.m_fNominal, 50);  // heat transfer: the first value
    EXPECT_EQ(ht2.qCurve.m_fNominal, 1e4f);
    // Two points give a straight line, so both sides are halfway between 1e4 and 2e4, which is
    // 15000.
    EXPECT_DOUBLE_EQ(ht2.qCurve.Evaluate(350), ht.qCurve.Evaluate(350));
}

// Runs all eight flag sets under each mode. The flags are cleared outside mode 2, since the record
// keeps them only there.
TEST(PropertyRecords, HeatTransferEdgeRoundTripsEveryCombination)
{
    for (int mode : {0, 1, 2, 3})
        for (int flags = 0; flags < 8; ++flags) {
            CEdgePropsHT e;
            e.mode = mode;
            e.flags = mode == 2 ? flags : 0;
            // All values are filled whatever the mode is; the checks below look only at those that
            // the mode and flags cause to be written.
            e.T0 = 1, e.a = 2, e.b = 3, e.qs = 4, e.Tc = 5, e.alpha = 6, e.Tr = 7, e.betaK = 8;
            const CEdgePropsHT back = RoundTrip(e, LabelEdge, PackEdgePropsHT, UnpackEdgePropsHT);
            // An edge of mode 2 without any flag is written empty.
            const int expectedMode = mode == 2 && flags == 0 ? 0 : mode;
            EXPECT_EQ(back.mode, expectedMode) << mode << " " << flags;
            EXPECT_EQ(back.flags, e.flags);
            if (mode == 1) {
                EXPECT_EQ(std::vector<float>({back.T0, back.a, back.b}), std::vector<float>({1, 2, 3}));
            }
            // The test uses the loop's flags and not e.flags, so it has to ask for mode 2 as well.
            // The & binds tighter than &&, so no brackets are needed.
            if (flags & CEdgePropsHT::HasFlux && mode == 2) {
                EXPECT_EQ(back.qs, 4);
            }
            if (flags & CEdgePropsHT::HasRadiation && mode == 2) {
                EXPECT_EQ(back.betaK, 8);
            }
        }
}

TEST(PropertyRecords, StressRoundTrips)
{
    for (int axes : {0, 1}) {
        CBlockPropsSA b;
        b.axes = axes;
        // All entries are nonzero, so none of the four items is left out.
        for (int i = 0; i < 7; ++i)
            b.elastic[i] = 1e9f * (i + 1);
        for (int i = 0; i < 5; ++i)
            b.thermal[i] = 1e-5f * (i + 1);
        for (int i = 0; i < 6; ++i)
            b.bodyForce[i] = 10.0f * (i + 1), b.allowable[i] = 1e6f * (i + 1);
        Bytes bytes;
        const CBlockPropsSA b2 = RoundTrip(b, LabelBlock, PackBlockPropsSA, UnpackBlockPropsSA, &bytes);
        EXPECT_EQ(CompareBlockPropsSA(b, b2), 0);
        // Byte 2 is the low byte of the first code: 50 for Cartesian axes, 51 for polar.
        EXPECT_EQ(bytes[2], axes ? 51 : 50);
        // The four items hold 7, 5, 6 and 6 floats, each with a 4-byte head: 32 + 24 + 28 + 28 =
        // 112 bytes.
        EXPECT_EQ(bytes.size(), 32u + 24 + 28 + 28);

        CEdgePropsSA e;
        e.axes = axes, e.fixedX = 1;
        e.dispX[0] = 1, e.dispX[1] = 2, e.dispX[2] = 3;
        e.pressure[0] = 4, e.force[1] = 5;
        Label label(LabelEdge);
        PackEdgePropsSA(*label, e);
        // The displacement and force tags depend on the axes (150 or 152, 160 or 161), while the
        // pressure tag 170 is the same for both.
        EXPECT_EQ(Codes(*label), axes ? (std::vector<int>{152, 170, 161}) : (std::vector<int>{150, 170, 160}));
        CEdgePropsSA e2;
        // The stress edge and vertex records are set to their initial state before unpacking,
        // which then changes only what the stream holds.
        InitEdgePropsSA(e2);
        UnpackEdgePropsSA(*label, e2);
        EXPECT_EQ(e2.axes, axes);
        EXPECT_EQ(e2.fixedX, 1);
        EXPECT_EQ(e2.fixedY, 0);
        EXPECT_EQ(e2.dispX[2], 3);
        EXPECT_EQ(e2.pressure[0], 4);
        EXPECT_EQ(e2.force[1], 5);

        // With both directions fixed the pressure item 170 is no longer written, although
        // pressure[0] is still 4. The force item stays.
        e.fixedY = 1, e.dispY[0] = 9;
        Label both(LabelEdge);
        PackEdgePropsSA(*both, e);
        EXPECT_EQ(Codes(*both), axes ? (std::vector<int>{152, 153, 161}) : (std::vector<int>{150, 151, 160}));

        CVertexPropsSA v;
        // Mixes an elastic support along x with a fixed y. The items come in the order x, y,
        // force, and all three tags depend on the axes.
        v.axes = axes, v.kx = 100, v.d0x = 1, v.fixedY = 1, v.dy = 2, v.fx = 3;
        Label vertex(LabelVertex);
        PackVertexPropsSA(*vertex, v);
        EXPECT_EQ(Codes(*vertex), axes ? (std::vector<int>{242, 223, 231}) : (std::vector<int>{240, 221, 230}));
        CVertexPropsSA v2;
        InitVertexPropsSA(v2);
        UnpackVertexPropsSA(*vertex, v2);
        EXPECT_EQ(v2.axes, axes);
        EXPECT_EQ(std::vector<float>({v2.kx, v2.d0x, v2.dy, v2.fx}), std::vector<float>({100, 1, 2, 3}));
        EXPECT_EQ(v2.fixedY, 1);
        EXPECT_EQ(v2.fixedX, 0);
    }
}

TEST(PropertyRecords, HarmonicRoundTrips)
{
    // Axes and total current are switched together. Both are carried by the tags, and the negative
    // phase must come back unchanged.
    for (int flag : {0, 1}) {
        CBlockPropsHE b;
        b.axes = flag, b.totalCurrent = flag, b.nux = 1, b.nuy = 2, b.sigma = 3, b.source = 4, b.phase = -30;
        const CBlockPropsHE b2 = RoundTrip(b, LabelBlock, PackBlockPropsHE, UnpackBlockPropsHE);
        EXPECT_EQ(b2.axes, flag);
        EXPECT_EQ(b2.totalCurrent, flag);
        EXPECT_EQ(std::vector<float>({b2.nux, b2.nuy, b2.sigma, b2.source, b2.phase}),
                  std::vector<float>({1, 2, 3, 4, -30}));
    }
    // All values are set in every mode, but only modes 1 and 2 have values to compare; modes 0 and
    // 3 must return just the mode.
    for (int mode : {0, 1, 2, 3}) {
        CEdgePropsHE e;
        e.mode = mode, e.A0 = 1, e.a = 2, e.b = 3, e.phaseA = 4, e.Ht = 5, e.phaseH = 6;
        const CEdgePropsHE e2 = RoundTrip(e, LabelEdge, PackEdgePropsHE, UnpackEdgePropsHE);
        EXPECT_EQ(e2.mode, mode);
        if (mode == 1) {
            EXPECT_EQ(std::vector<float>({e2.A0, e2.a, e2.b, e2.phaseA}), std::vector<float>({1, 2, 3, 4}));
        }
        if (mode == 2) {
            EXPECT_EQ(std::vector<float>({e2.Ht, e2.phaseH}), std::vector<float>({5, 6}));
        }
    }
    for (int mode : {0, 1, 2}) {
        CVertexPropsHE v;
        v.mode = mode, v.A0 = 1, v.phaseA = 2, v.j = 3, v.phaseJ = 4;
        const CVertexPropsHE v2 = RoundTrip(v, LabelVertex, PackVertexPropsHE, UnpackVertexPropsHE);
        EXPECT_EQ(v2.mode, mode);
        if (mode == 2) {
            EXPECT_EQ(std::vector<float>({v2.j, v2.phaseJ}), std::vector<float>({3, 4}));
        }
    }
}

// --- packing conditions -------------------------------------------------------------------

TEST(PropertyRecords, BlocksWithoutMaterialAreWrittenEmpty)
{
    CBlockPropsES es;
    es.rho = 5;  // the charge density is lost with no permittivity
    Label a(LabelBlock);
    PackBlockPropsES(*a, es);
    EXPECT_FALSE((*a).HasProperties());

    CBlockPropsMS ms;
    // Both reluctivities are zero, so neither the current density nor the coercive force is
    // stored.
    ms.J = 1, ms.hcx = 2;
    Label b(LabelBlock);
    PackBlockPropsMS(*b, ms);
    EXPECT_FALSE((*b).HasProperties());

    CBlockPropsHT ht;
    ht.q = 1, ht.extra = 2;
    Label c(LabelBlock);
    PackBlockPropsHT(*c, ht);
    EXPECT_FALSE((*c).HasProperties());

    CBlockPropsSA sa;
    sa.elastic[kElasticEx] = sa.elastic[kElasticEy] = 1;  // Ez = 0
    sa.bodyForce[0] = 1, sa.allowable[0] = 1;
    Label d(LabelBlock);
    PackBlockPropsSA(*d, sa);
    EXPECT_FALSE((*d).HasProperties());

    CBlockPropsHE he;
    // Conductivity and source do not count as a material here; a reluctivity is needed.
    he.sigma = 1, he.source = 1;
    Label e(LabelBlock);
    PackBlockPropsHE(*e, he);
    EXPECT_FALSE((*e).HasProperties());
}

TEST(PropertyRecords, PackingConditionsOfOptionalItems)
{
    CBlockPropsSA sa;
    // The first three elastic entries are what makes a stress block complete, so item 50 is
    // written and the check on the thermal data is reached.
    sa.elastic[0] = sa.elastic[1] = sa.elastic[2] = 1;
    sa.thermal[kThermalDeltaT] = 5, sa.thermal[kThermalReferenceT] = 6;  // no alpha: no thermal item
    Label a(LabelBlock);
    PackBlockPropsSA(*a, sa);
    EXPECT_EQ(Codes(*a), (std::vector<int>{50}));

    CVertexPropsSA v;
    v.fixedX = 1, v.kx = 100, v.d0x = 1;  // fixed: the support is not written
    Label b(LabelVertex);
    PackVertexPropsSA(*b, v);
    EXPECT_EQ(Codes(*b), (std::vector<int>{220}));

    CBlockPropsHE he;
    // nux alone is enough for the material item. The total current uses tag 60 in place of 20 and
    // is written even though source is zero.
    he.nux = 1, he.totalCurrent = 1;  // a conductor even at zero current
    Label c(LabelBlock);
    PackBlockPropsHE(*c, he);
    EXPECT_EQ(Codes(*c), (std::vector<int>{0, 60}));

    CBlockPropsMS ms;
    ms.nux = 1, ms.hcy = 1;  // either component writes the coercive force
    Label d(LabelBlock);
    PackBlockPropsMS(*d, ms);
    EXPECT_EQ(Codes(*d), (std::vector<int>{0, 40}));
}

// --- reading: legacy tags, later items, foreign and short items ---------------------

TEST(PropertyRecords, LegacyTagsAreReadAndWrittenInTheCurrentForm)
{
    {   // heat-transfer edge item 120 (Tc, alpha, beta k)
        // The old item has one temperature for both effects, so 300 goes to Tc and Tr. Alpha is 0,
        // so convection stays off and only radiation is flagged.
        Label label(LabelEdge, FloatItem(120, {300, 0, 2.0e-8f}));
        CEdgePropsHT e;
        UnpackEdgePropsHT(*label, e);
        EXPECT_EQ(e.mode, CEdgePropsHT::Flux);
        EXPECT_EQ(e.flags, CEdgePropsHT::HasRadiation);
        EXPECT_EQ(e.Tr, 300);
        EXPECT_EQ(e.Tc, 300);
        EXPECT_EQ(e.betaK, 2.0e-8f);
        // Packing replaces the label's stream and does not append to it, so the old item 120 is
        // gone afterwards.
        PackEdgePropsHT(*label, e);
        EXPECT_EQ(StreamOf(*label), FloatItem(0x8082, {300, 2.0e-8f}));
    }
    {   // stress block items 1 (old elasticity) and 90 (old allowable stresses)
        // Item 90 has one tensile and one compressive limit. 100 fills the two tension entries,
        // 200 the two compression entries, and both shear entries become 0. Packing then writes
        // tags 50 and 91 in place of 1 and 90.
        Label label(LabelBlock, Concat({FloatItem(1, {1, 2, 3, 0.3f, 0.3f, 0.3f, 4}), FloatItem(90, {100, 200})}));
        CBlockPropsSA b;
        UnpackBlockPropsSA(*label, b);
        EXPECT_EQ(b.axes, 0);
        EXPECT_EQ(b.elastic[kElasticEz], 3);
        EXPECT_EQ(std::vector<float>(b.allowable, b.allowable + 6), std::vector<float>({100, 100, 0, 200, 200, 0}));
        PackBlockPropsSA(*label, b);
        EXPECT_EQ(StreamOf(*label),
                  Concat({FloatItem(50, {1, 2, 3, 0.3f, 0.3f, 0.3f, 4}), FloatItem(91, {100, 100, 0, 200, 200, 0})}));
    }
    {   // radiation without bit 15 is read too
        Label label(LabelEdge, FloatItem(130, {280, 1e-8f}));
        CEdgePropsHT e;
        UnpackEdgePropsHT(*label, e);
        EXPECT_EQ(e.flags, CEdgePropsHT::HasRadiation);
        EXPECT_EQ(e.Tr, 280);
    }
}

TEST(PropertyRecords, LaterItemWins)
{
    {
        // The value item comes last here, so it sets the mode. A reader that stopped at the first
        // match, or that gave tag 210 priority, would return the wrong mode.
        Label label(LabelVertex, Concat({FloatItem(210, {7}), FloatItem(200, {3})}));
        CVertexProps v;
        UnpackVertexProps(*label, v);
        EXPECT_EQ(v.mode, CVertexProps::Value);
        EXPECT_EQ(v.value, 3);
        EXPECT_EQ(v.source, 7);  // both values kept
    }
    {
        // Two items with the same tag: the second overwrites both components.
        Label label(LabelBlock, Concat({FloatItem(0, {1, 2}), FloatItem(0, {3, 4})}));
        CBlockPropsES b;
        UnpackBlockPropsES(*label, b);
        EXPECT_EQ(b.ex, 3);
        EXPECT_EQ(b.ey, 4);
    }
    {
        // The last item has no payload and only changes the mode, so U0 = 1 from the first one
        // remains.
        Label label(LabelEdge, Concat({FloatItem(100, {1, 2, 3}), FloatItem(140, {})}));
        CEdgeProps e;
        UnpackEdgeProps(*label, e);
        EXPECT_EQ(e.mode, CEdgeProps::Equal);
        EXPECT_EQ(e.U0, 1);
    }
    {   // the six values of tag 91 keep their order
        // The old item 90 first fills the array as 1, 1, 0, 2, 2, 0; item 91 must then overwrite
        // all six entries, including the zeros.
        Label label(LabelBlock, Concat({FloatItem(90, {1, 2}), FloatItem(91, {1, 2, 3, 4, 5, 6})}));
        CBlockPropsSA b;
        UnpackBlockPropsSA(*label, b);
        EXPECT_EQ(b.allowable[kAllowTensionX], 1);
        EXPECT_EQ(b.allowable[kAllowTensionY], 2);
        EXPECT_EQ(b.allowable[kAllowShearNegative], 3);
        EXPECT_EQ(b.allowable[kAllowCompressionX], 4);
        EXPECT_EQ(b.allowable[kAllowCompressionY], 5);
        EXPECT_EQ(b.allowable[kAllowShearPositive], 6);
    }
}

TEST(PropertyRecords, ForeignAndShortItemsAreSkipped)
{
    // Unknown tag, an item too short for tag 100, then a good item 110.
    Label label(LabelEdge, Concat({FloatItem(77, {1, 2, 3, 4, 5}), FloatItem(100, {9}), FloatItem(110, {6})}));
    CEdgeProps e;
    // Skipping depends on the size field: the reader steps over an item it cannot use and
    // continues with the next one. Item 100 has 4 bytes where 12 are needed, and U0 must not take
    // the 9 from it.
    UnpackEdgeProps(*label, e);
    EXPECT_EQ(e.mode, CEdgeProps::Source);
    EXPECT_EQ(e.surface, 6);
    EXPECT_EQ(e.U0, 0);

    // A curve bit on a damaged curve payload (one point counted, none there)
    // leaves the record as it was.
    Bytes damaged = {22, 0, 0x00, 0xC0, 1, 0};
    // Size 22 leaves a payload of 20 bytes after the code, while a curve with one point needs 18 +
    // 20 = 38. Filling up to 24 bytes makes the item itself complete, so it is the curve that
    // fails and not the walk over the items.
    damaged.resize(24, 0);
    Label block(LabelBlock, damaged);
    CBlockPropsMS ms;
    // The failure must stay inside the unpack: no exception comes out, and nonlinear is not set
    // for a curve that could not be read.
    UnpackBlockPropsMS(*block, ms);
    EXPECT_EQ(ms.nonlinear, 0);
}

TEST(PropertyRecords, FailedPackKeepsTheOldStream)
{
    CBlockPropsMS ms;
    ms.nonlinear = 1;
    // One point more than an item may hold, so packing the curve throws.
    for (std::size_t i = 0; i <= kMaxCurvePoints; ++i)
        ms.curve.SetPoint(static_cast<double>(i), static_cast<double>(i));
    // The label starts with a valid item. To keep it, the pack has to finish building the new
    // stream before it replaces the old one; clearing the label first would lose the item.
    Label label(LabelBlock, FloatItem(0, {1, 2}));
    EXPECT_ANY_THROW(PackBlockPropsMS(*label, ms));
    EXPECT_EQ(StreamOf(*label), FloatItem(0, {1, 2}));
}

// A result of 0 means the same and 1 means different. Records without a complete material compare
// as the same whatever else they hold, in line with the pack functions, which write such blocks
// empty.
TEST(PropertyRecords, CompareOperations)
{
    CBlockPropsMS a, b;
    EXPECT_EQ(CompareBlockPropsMS(a, b), 0);
    a.J = 5;  // no material on either side: the same
    EXPECT_EQ(CompareBlockPropsMS(a, b), 0);
    a.nux = b.nux = 1;
    EXPECT_EQ(CompareBlockPropsMS(a, b), 1);
    b.J = 5;
    EXPECT_EQ(CompareBlockPropsMS(a, b), 0);
    // A modified curve counts as a difference even though both records are linear and their other
    // fields agree.
    b.curve.m_bModified = true;
    EXPECT_EQ(CompareBlockPropsMS(a, b), 1);

    CBlockPropsHT h1, h2;
    h1.extra = 3;
    EXPECT_EQ(CompareBlockPropsHT(h1, h2), 0);
    h1.lx = h2.lx = 1;
    EXPECT_EQ(CompareBlockPropsHT(h1, h2), 1);
    h2.extra = 3;
    EXPECT_EQ(CompareBlockPropsHT(h1, h2), 0);
    // The flag of the source curve counts as well, although sourceCurve is off in both records.
    h1.qCurve.m_bModified = true;
    EXPECT_EQ(CompareBlockPropsHT(h1, h2), 1);

    CBlockPropsSA s1, s2;
    // A body force alone does not make a stress block complete.
    s1.bodyForce[0] = 1;
    EXPECT_EQ(CompareBlockPropsSA(s1, s2), 0);  // neither complete
    // Only s1 is complete now, and one complete side is enough for the fields to be compared.
    s1.elastic[0] = s1.elastic[1] = s1.elastic[2] = 1;
    EXPECT_EQ(CompareBlockPropsSA(s1, s2), 1);
    s2 = s1;
    EXPECT_EQ(CompareBlockPropsSA(s1, s2), 0);
    s2.thermal[kThermalReferenceT] = 1;
    EXPECT_EQ(CompareBlockPropsSA(s1, s2), 1);
    s2 = s1;
    // The numbers agree, but the same numbers in other axes describe a different material.
    s2.axes = 1;
    EXPECT_EQ(CompareBlockPropsSA(s1, s2), 1);
}

// The size is that of the payload without the 4-byte item head, and -1 means that the combination
// has no such item. All three arguments matter: kTagThermal has 20 bytes for type 4 but 8 for type
// 6.
TEST(PropertyTags, PayloadTable)
{
    EXPECT_EQ(TagPayloadBytes(0, LabelBlock, kTagMaterial), 8);
    EXPECT_EQ(TagPayloadBytes(4, LabelBlock, kTagMaterial), -1);
    EXPECT_EQ(TagPayloadBytes(4, LabelBlock, kTagElasticOld), 28);
    EXPECT_EQ(TagPayloadBytes(4, LabelBlock, kTagThermal), 20);
    EXPECT_EQ(TagPayloadBytes(6, LabelBlock, kTagThermal), 8);
    EXPECT_EQ(TagPayloadBytes(6, LabelEdge, kTagEdgeValue), 16);
    // 0 is a valid size, for an item that consists of its head alone, and must not be confused
    // with -1.
    EXPECT_EQ(TagPayloadBytes(2, LabelEdge, kTagEdgeEqual), 0);
    EXPECT_EQ(TagPayloadBytes(0, LabelEdge, kTagConvection), -1);
    EXPECT_EQ(TagPayloadBytes(3, LabelBlock, kTagMaterial), -1);
    // A type outside the table must give -1 as well and not read past its end.
    EXPECT_EQ(TagPayloadBytes(99, LabelBlock, kTagMaterial), -1);
    // Whether a tag may hold a curve depends on the problem type too: kTagSource may for type 2
    // but not for type 1.
    EXPECT_TRUE(TagMayBeCurve(1, LabelBlock, kTagMaterialPolar));
    EXPECT_TRUE(TagMayBeCurve(2, LabelBlock, kTagSource));
    EXPECT_FALSE(TagMayBeCurve(1, LabelBlock, kTagSource));
    EXPECT_FALSE(TagMayBeCurve(0, LabelBlock, kTagMaterial));
}

// An item depends on the solution when its coefficient varies with the computed field. The check
// works on the packed label, so each case is packed into a label of its own.
TEST(PropertyRecords, SolutionDependentItemsAreCurvesAndRadiation)
{
    CBlockPropsMS ms;
    ms.nux = 1;
    Label linear(LabelBlock);
    PackBlockPropsMS(*linear, ms);
    EXPECT_FALSE(HasSolutionDependentItem(*linear));
    ms.nonlinear = 1;
    // One point is enough: it is the curve item that counts, not the shape of the curve.
    ms.curve.SetPoint(0, 0);
    Label curve(LabelBlock);
    PackBlockPropsMS(*curve, ms);
    EXPECT_TRUE(HasSolutionDependentItem(*curve));

    CEdgePropsHT edge;
    edge.mode = CEdgePropsHT::Flux, edge.flags = CEdgePropsHT::HasConvection;
    Label convection(LabelEdge);
    PackEdgePropsHT(*convection, edge);
    EXPECT_FALSE(HasSolutionDependentItem(*convection));
    // Convection remains set, so the label now holds both items and the one for radiation alone
    // must turn the result to true.
    edge.flags |= CEdgePropsHT::HasRadiation;
    Label radiation(LabelEdge);
    PackEdgePropsHT(*radiation, edge);
    EXPECT_TRUE(HasSolutionDependentItem(*radiation));
}
