// The Integral Calculator's model: which quantities a contour offers, the
// value records of each value kind, the lines a value is shown as and the
// text Copy writes (golden strings), geometric values in the problem's
// length unit, incomplete values marked, and one integration per quantity.
#include <gtest/gtest.h>

#include <cmath>

#include "PictureWorld.h"
#include "foundation/NumberFormat.h"
#include "platform/core/StringTable.h"
#include "postproc/core/Contour.h"
#include "postproc/core/IntegralQuantities.h"
#include "foundation/MarkupText.h"
#include "postproc/core/IntegralValues.h"

using namespace picturetest;

namespace {

// Passed as the hit at both ends of every contour piece, so the pieces below are described by
// their coordinates alone.
const CHitResult kNone{};

// Builds a one-block square with a field whose float count fits the family: six for harmonic, five
// for stress, three for the rest. In the three-float field the potential is x and the other two
// floats are minus its gradient, (-1, 0). The tests pass modelClass 1 for axisymmetric models and
// 0 for plane ones.
std::unique_ptr<ShowDoc> Open(int type, int modelClass = 0, float size = 1.0f)
{
    Results r(type, Square(2, 0, 0, size), [type](float x, float) {
        if (type == ProblemHarmonic)
            return std::vector<float>{x, 0, 1, 0, 0, 1};
        if (type == ProblemStress)
            return std::vector<float>{0, 0, 1e-4f, 0, 0};
        return std::vector<float>{x, -1, 0};
    }, modelClass);
    // The document is moved out of the Results, which ends here, so a test owns the document by
    // itself.
    return std::move(r.doc);
}

// Adds one part made of straight pieces between neighbouring points. The modulo closes the ring:
// three closed points give three pieces, the last from pts[2] back to pts[0], while three open
// points give two. An open list needs at least two points to give a piece.
void AddPolygon(CContour& c, const std::vector<CPointF>& pts, bool closed)
{
    CContourPart* p = c.AddPart();
    const std::size_t n = closed ? pts.size() : pts.size() - 1;
    for (std::size_t i = 0; i < n; ++i)
        p->AddLineOrArc(pts[i].x, pts[i].y, kNone, pts[(i + 1) % pts.size()].x, pts[(i + 1) % pts.size()].y, kNone, 0);
    // Runs once per part, after all its pieces are in, so a contour of several parts is up to date
    // after each call.
    c.Recalculate();
}

// The names of the offered quantities, geometric then physical.
std::vector<std::string> Offered(const ShowDoc& doc, const CContour& contour)
{
    std::vector<std::string> names;
    std::vector<int> codes = GeometricIntegralCodes();
    const IntegralTable t = PhysicalIntegralTable(doc);
    // Appending keeps the geometric names ahead of the physical ones, the order in which the
    // stress check in ClassAndNonlinearity compares the whole list.
    codes.insert(codes.end(), t.codes.begin(), t.codes.end());
    for (int code : codes)
        if (IsIntegralOffered(code, doc, contour))
            names.push_back(GetListItem(fw::LoadString(IntegralTextId(doc, code)), 1));
    return names;
}

// Matches the whole name, so "Magnetic field energy" is not satisfied by the co-energy entry.
bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TEST(IntegralOffer, RegionQuantitiesNeedAnEnclosedRegion)
{
    auto doc = Open(ProblemElectrostatics);
    CContour c;
    // Both triangles have the same corners; only the order differs. The signed area is +0.18 for
    // this one and -0.18 for the next, and that sign alone decides whether a single closed part
    // encloses a region.
    const std::vector<CPointF> ccw = {{0.2f, 0.2f}, {0.8f, 0.2f}, {0.5f, 0.8f}};
    const std::vector<CPointF> cw = {{0.2f, 0.2f}, {0.5f, 0.8f}, {0.8f, 0.2f}};
    struct Case {
        const char* name;
        std::vector<std::pair<std::vector<CPointF>, bool>> parts;
        bool region;
    } cases[] = {
        {"an open line", {{{{0.1f, 0.1f}, {0.9f, 0.9f}}, false}}, false},
        {"a closed part counter-clockwise", {{ccw, true}}, true},
        {"a closed part clockwise", {{cw, true}}, false},
        {"clockwise and a second part", {{cw, true}, {{{0.1f, 0.9f}, {0.9f, 0.9f}}, false}}, true},
        {"two open parts", {{{{0.1f, 0.1f}, {0.9f, 0.9f}}, false}, {{{0.1f, 0.9f}, {0.9f, 0.9f}}, false}}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // One contour serves all the cases. Without clearing it the parts would pile up, and the
        // clockwise case would no longer be a single part.
        c.Clear();
        for (const auto& [pts, closed] : k.parts)
            AddPolygon(c, pts, closed);
        const std::vector<std::string> names = Offered(*doc, c);
        // The region test is checked on its own first, and the region quantities below must then
        // follow it in each case. Length, charge and torque are offered even for an open line.
        EXPECT_EQ(ContourEnclosesRegion(c), k.region);
        EXPECT_TRUE(Has(names, "Contour length"));
        EXPECT_TRUE(Has(names, "Electrical charge"));
        EXPECT_EQ(Has(names, "Cross section area"), k.region);
        EXPECT_EQ(Has(names, "Volume"), k.region);
        EXPECT_EQ(Has(names, "Stored energy"), k.region);
        EXPECT_EQ(Has(names, "Mean square strength"), k.region);
        EXPECT_FALSE(Has(names, "Surface area"));
        EXPECT_TRUE(Has(names, "Mechanical torque"));
    }
}

TEST(IntegralOffer, ClassAndNonlinearity)
{
    // Axisymmetric: the surface area, but no torque.
    auto axi = Open(ProblemElectrostatics, 1);
    CContour axiContour;
    AddPolygon(axiContour, {{0.2f, 0.2f}, {0.8f, 0.2f}, {0.5f, 0.8f}}, true);
    std::vector<std::string> names = Offered(*axi, axiContour);
    EXPECT_TRUE(Has(names, "Surface area"));
    EXPECT_FALSE(Has(names, "Mechanical torque"));

    // Magnetostatics: the co-energy and the linearised energy only with a curve material.
    auto ms = Open(ProblemMagnetostatics);
    CContour msContour;
    AddPolygon(msContour, {{0.2f, 0.2f}, {0.8f, 0.2f}, {0.5f, 0.8f}}, true);
    names = Offered(*ms, msContour);
    EXPECT_TRUE(Has(names, "Magnetic field energy"));
    EXPECT_FALSE(Has(names, "Magnetic field co-energy"));
    EXPECT_FALSE(Has(names, "Linearised field energy"));
    // The material is changed in the open document and the same contour is asked again, so the
    // offer has to follow the document's present state and not what held when it was opened.
    ms->BlockProps()[0].flags |= CBlockProps::ScCurve;
    ms->BlockProps()[0].curve = CSplineCurve(std::vector<CSplineSegment>(1));
    names = Offered(*ms, msContour);
    EXPECT_TRUE(Has(names, "Magnetic field co-energy"));
    EXPECT_TRUE(Has(names, "Linearised field energy"));

    // Harmonic: both torques are plane quantities; the stress family's three line quantities everywhere.
    auto he = Open(ProblemHarmonic, 1);
    CContour heContour;
    AddPolygon(heContour, {{0.2f, 0.2f}, {0.8f, 0.2f}, {0.5f, 0.8f}}, true);
    names = Offered(*he, heContour);
    EXPECT_FALSE(Has(names, "Maxwell torque"));
    EXPECT_FALSE(Has(names, "Lorentz torque"));
    EXPECT_TRUE(Has(names, "Lorentz force"));
    auto sa = Open(ProblemStress, 1);
    CContour saContour;
    AddPolygon(saContour, {{0.2f, 0.2f}, {0.8f, 0.2f}}, false);
    // Comparing the full list also shows that an open line gets no region quantity, and that the
    // axisymmetric stress problem keeps its torque where the electrostatic one loses it.
    EXPECT_EQ(Offered(*sa, saContour), (std::vector<std::string>{"Contour length", "Surface area", "Force", "Torque", "Lengthen"}));
}

TEST(IntegralValue, RecordsOfEachKind)
{
    auto he = Open(ProblemHarmonic);
    // Fills only the named slots of a fresh vector and turns it into a value record. The expected
    // numbers rely on the other slots being zero, as the empty list below shows.
    const auto record = [&](int code, std::initializer_list<std::pair<int, double>> entries) {
        IntegralVector v(*he);
        for (const auto& [i, x] : entries)
            v[i] = x;
        return MakeIntegralValue(*he, code, v);
    };
    // A code joins a small number in the low 16 bits with a second one above them. Both matter: 15
    // occurs in this file with 0x0005 and with 0x040D, and the two read different slots of the
    // vector.
    const int complex = 4 | (0x0201 << 16), average = 21 | (0x0412 << 16), vector = 15 | (0x040D << 16);
    const int polar = 6 | (0x0056 << 16);
    // Slots 2 and 3 are the real and imaginary parts: 3 - 4j has magnitude 5 and phase atan2(-4,
    // 3) = -53.13 degrees.
    IntegralValue r = record(complex, {{2, 3}, {3, -4}});
    EXPECT_DOUBLE_EQ(r.q[0], 5);
    EXPECT_NEAR(r.q[1], -53.130102354, 1e-8);
    r = record(complex, {});
    EXPECT_EQ(r.q[0], 0);   // a zero value has phase 0
    EXPECT_EQ(r.q[1], 0);
    // Slot 4 is halved to give the mean, 2 / 2 = 1. Slots 5 and 6 give the swing, hypot(3, 4) / 2
    // = 2.5, so the peak is 3.5.
    r = record(average, {{4, 2}, {5, 3}, {6, 4}});
    EXPECT_DOUBLE_EQ(r.q[1], 1);
    EXPECT_DOUBLE_EQ(r.q[3], 1 + 2.5);
    // The mean vector (0, -2) is halved to length 1, pointing at -90 degrees. The four oscillating
    // slots have the root of their squares at 5, halved to 2.5.
    r = record(vector, {{7, 0}, {8, -2}, {9, 3}, {10, 0}, {11, 0}, {12, 4}});
    EXPECT_DOUBLE_EQ(r.q[0], 1);
    EXPECT_DOUBLE_EQ(r.q[1], -90);
    EXPECT_DOUBLE_EQ(r.q[2], 2.5);
    // Circular polarization reads +1 or -1 by the sense of rotation; a linear one 0.
    const double mean = 0.5;   // the region measure of the mean
    EXPECT_DOUBLE_EQ(record(polar, {{13, 1}, {16, 1}, {20, mean}}).q[2], -1);
    EXPECT_DOUBLE_EQ(record(polar, {{13, 1}, {16, -1}, {20, mean}}).q[2], 1);
    // The slots hold integrals, so they are divided by the measure in slot 20: 1.5 / 0.5 = 3 and 2
    // / 0.5 = 4. With slots 15 and 16 zero both components are in phase, which is the linear case.
    r = record(polar, {{13, 3 * mean}, {14, 4 * mean}, {20, mean}});
    EXPECT_NEAR(r.q[0], 3, 1e-12);
    EXPECT_NEAR(r.q[1], 4, 1e-12);
    EXPECT_NEAR(r.q[2], 0, 1e-12);
    // A mean over a zero measure divides by 1.
    EXPECT_DOUBLE_EQ(record(polar, {{13, 3}, {14, 4}}).q[0], 3);
}

TEST(IntegralValue, CopyTextsAreGolden)
{
    auto es = Open(ProblemElectrostatics);
    IntegralVector f(*es);
    f[0] = 3;
    f[1] = 4;
    const int force = 15 | (0x0005 << 16);
    IntegralValue v = MakeIntegralValue(*es, force, f);
    std::vector<IntegralLine> lines = IntegralValueLines(*es, force, v);
    // The lines still carry markup for the screen, such as {ga}; only IntegralCopyText turns it
    // into plain characters. The heading is a line with an empty value and is copied without an
    // equals sign. The force (3, 4) has length 5 and angle 53.13 degrees.
    EXPECT_EQ(lines, (std::vector<IntegralLine>{{"Mechanical force", ""}, {"f", "5 N"}, {"{ga}", "53.13 {g°}"}}));
    EXPECT_EQ(IntegralCopyText(lines), "Mechanical force\r\n\tf = 5 N\r\n\tα = 53.13 °\r\n");

    auto he = Open(ProblemHarmonic);
    IntegralVector m(*he);
    m[2] = 3;
    m[3] = -4;
    const int mmf = 4 | (0x0201 << 16);
    lines = IntegralValueLines(*he, mmf, MakeIntegralValue(*he, mmf, m));
    EXPECT_EQ(IntegralCopyText(lines), "Magnetomotive force\r\nComplex Value\r\n\tFm = 5 A\r\n\tϕ = -53.13 °\r\n");

    // An incomplete value says so, on screen and in the copy.
    v.incomplete = true;
    EXPECT_EQ(IntegralCopyText(IntegralValueLines(*es, force, v)),
              "Mechanical force (incomplete)\r\n\tf = 5 N\r\n\tα = 53.13 °\r\n");

    EXPECT_EQ(StripMarkup("{gF}"), "Φ");
    EXPECT_EQ(StripMarkup("B{+2}{-a}"), "B2a");
    // Raised and lowered text loses its position when stripped, so a squared unit reads as a plain
    // trailing 2.
    EXPECT_EQ(StripMarkup("(A/m){+2}"), "(A/m)2");
    EXPECT_EQ(StripMarkup("{}x"), "x");
}

TEST(IntegralValue, GeometricValuesReadInTheModelsLengthUnit)
{
    auto doc = Open(ProblemElectrostatics, 0, 20.0f);   // a 20 mm square
    // Coordinates are now millimetres, 1000 to the metre. The cache holds values in metres and the
    // conversion happens only when the lines are made: the perimeter 4 * 10 mm is stored as 0.04
    // and shown as 40 mm.
    doc->SetLengthUnit(1);
    doc->SetUnitsPerMetre(1000);
    CContour contour;
    AddPolygon(contour, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}, true);
    IntegralCache cache(*doc, contour);
    const int length = 100 | (0x0A01 << 16), area = 103 | (0x0A12 << 16), volume = 102 | (0x0812 << 16);
    EXPECT_NEAR(cache.Get(length).q[0], 0.04, 1e-9);   // metres
    EXPECT_EQ(IntegralValueLines(*doc, length, cache.Get(length)).at(1), (IntegralLine{"L", "40 mm"}));
    EXPECT_NEAR(cache.Get(area).q[0], 1e-4, 1e-12);
    EXPECT_EQ(IntegralValueLines(*doc, area, cache.Get(area)).at(1), (IntegralLine{"S{-c}", "100 mm{+2}"}));
    // A plane model counts as one metre deep: 1e-4 square metres times 1 m is 1e-4 cubic metres,
    // or 100000 cubic millimetres.
    EXPECT_EQ(IntegralValueLines(*doc, volume, cache.Get(volume)).at(1), (IntegralLine{"V", "100000 mm{+3}"}));
    // Each quantity is integrated once for the life of the cache.
    EXPECT_EQ(cache.Computations(), 3);
    // Five Get calls above led to three integrations, and these two repeats must add none.
    cache.Get(length);
    cache.Get(area);
    EXPECT_EQ(cache.Computations(), 3);
}

TEST(IntegralValue, AUniformlyStrainedBodyLengthensByStrainTimesTheContourVector)
{
    auto doc = Open(ProblemStress);   // strain xx = 1e-4, the rest 0
    CContour contour;
    // The contour vector is (0.6, 0.4). Its height of 0.4 adds nothing, because the strain has
    // only an xx part.
    AddPolygon(contour, {{0.1f, 0.2f}, {0.7f, 0.6f}}, false);
    const int lengthen = 20 | (0x0005 << 16);
    const IntegralValue v = ComputeIntegralValue(*doc, contour, lengthen);
    EXPECT_NEAR(v.q[0], 1e-4 * 0.6, 1e-10);   // (e h) = (1e-4 * 0.6, 0)
    EXPECT_NEAR(v.q[1], 0, 1e-6);
}

TEST(IntegralValue, AxisymmetricScalarMaxwellForceOnADiscIsTheFieldPressureTimesItsArea)
{
    // E = (1, 0) V/m along the axis in a material of permittivity 1: the
    // ring from r = 0.2 to 0.8 at x = 0.5 feels the pressure E^2 / 2 over
    // the area pi (0.8^2 - 0.2^2), along the axis only.
    Results r(ProblemElectrostatics, Square(3), [](float x, float) { return std::vector<float>{-x, 1, 0}; }, 1);
    ShowDoc& doc = *r.doc;
    CContour contour;
    AddPolygon(contour, {{0.5f, 0.2f}, {0.5f, 0.8f}}, false);
    const int maxwell = 15 | (0x0005 << 16);
    IntegralVector v(doc);
    // Gives the raw slots before they become a value record, so the axial part in slot 0 and the
    // radial part in slot 1 can be checked separately.
    IntegrateContour(doc, maxwell, contour, v);
    const double kPi = 3.14159265358979323846;
    EXPECT_NEAR(v[0], 0.5 * kPi * (0.64 - 0.04), 1e-6);
    // Compared exactly: the radial part has to be left out altogether, not merely come out small.
    EXPECT_EQ(v[1], 0.0);
}

TEST(IntegralValue, AxisymmetricForcesHaveNoRadialPart)
{
    // B = (1, 1) T in phase everywhere: the stress pulls obliquely, but a
    // body of revolution feels only the axial resultant.
    Results r(ProblemHarmonic, Square(3), [](float, float) { return std::vector<float>{0, 0, 1, 1, 0, 0}; }, 1);
    ShowDoc& doc = *r.doc;
    CContour contour;
    // The line is slanted so that the pull has both components. With the normal along (0.3, -0.5)
    // and B = (1, 1), the stress is proportional to (-0.5, 0.3).
    AddPolygon(contour, {{0.2f, 0.3f}, {0.7f, 0.6f}}, false);
    const int maxwell = 15 | (0x040D << 16);
    IntegralVector v(doc);
    IntegrateContour(doc, maxwell, contour, v);
    EXPECT_NE(v[7], 0.0);
    // Slots 8, 10 and 12 are the radial parts of the mean and of the two oscillating vectors; slot
    // 7 is the axial mean.
    EXPECT_EQ(v[8], 0.0);
    EXPECT_EQ(v[10], 0.0);
    EXPECT_EQ(v[12], 0.0);
    // The plane problem keeps both.
    Results p(ProblemHarmonic, Square(3), [](float, float) { return std::vector<float>{0, 0, 1, 1, 0, 0}; }, 0);
    CContour planeContour;
    AddPolygon(planeContour, {{0.2f, 0.3f}, {0.7f, 0.6f}}, false);
    IntegralVector w(*p.doc);
    IntegrateContour(*p.doc, maxwell, planeContour, w);
    EXPECT_NE(w[8], 0.0);
}
