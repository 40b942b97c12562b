// What the label sheets decide without showing anything: the constants,
// the way back from a shown value to its stored float, the modes of the
// option boxes and the change rules.
#include "data/LabelSheetRules.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The expected value has an absolute tolerance of 1e-26, about a part in 1e15 of it, so the
// constant must be held in double precision and not as a float.
TEST(LabelSheetRules, VacuumPermittivity)
{
    EXPECT_NEAR(VacuumPermittivity(), 8.85418781762039e-12, 1e-26);
}

// A sheet shows a converted value, and converting it back can land on a neighbouring float.
// StoredFromShown therefore returns the stored float unless the user typed and the value differs
// from the one shown. Otherwise merely opening and closing a sheet could alter the data.
TEST(LabelSheetRules, AValueNotTypedKeepsItsStoredFloat)
{
    // Relative permittivity 2.9: there and back moves the float one step.
    const double eps0 = VacuumPermittivity();
    const float stored = static_cast<float>(2.9 * eps0);
    const float shown = static_cast<float>(stored / eps0);
    // Works in double, so the rounding to float happens once, at the end.
    auto back = [eps0](double v) { return v * eps0; };
    // The test proves something only if 2.9 really drifts. If the constant or the rounding changes
    // and this fails, another value must be chosen for the fixture.
    ASSERT_NE(static_cast<float>(back(shown)), stored) << "the fixture must show the drift";
    EXPECT_EQ(StoredFromShown(stored, shown, shown, false, back), stored);
    EXPECT_EQ(StoredFromShown(stored, shown, shown, true, back), stored) << "typed back as shown";
    EXPECT_EQ(StoredFromShown(stored, shown, 3.0f, true, back), static_cast<float>(3.0 * eps0));
    EXPECT_EQ(StoredFromShown(stored, shown, 3.0f, false, back), stored) << "only typing changes it";
}

// The conversion may leave the float range at either end: a large result becomes infinite, and a
// small one becomes zero, which would read as None. Both are refused although the shown value
// itself is a good number.
TEST(LabelSheetRules, AStoredFormOutsideTheFloatRangeDoesNotFit)
{
    // The conversions of the sheets: shown value -> SI value stored as a float.
    const double eps0 = VacuumPermittivity();
    const double mm = 0.001, mile = 1609, km = 1000;
    struct Row {
        const char* name;
        double shown, stored;
        bool fits;
    };
    // Results below the smallest normal float, about 1.2e-38, still fit as long as they do not
    // round to zero. The smallest float above zero is about 1.4e-45, so 6e-44 passes and 6e-48
    // does not. A stored zero is accepted when the shown value is zero too, which is why the
    // function needs both numbers.
    const Row rows[] = {
        {"resistivity 1e-40: conductivity 1e40", 1e-40, 1 / 1e-40, false},
        {"resistivity 3e-39: conductivity 3.3e38", 3e-39, 1 / 3e-39, true},
        {"resistivity 3e38: conductivity 3.3e-39", 3e38, 1 / 3e38, true},
        {"relative permeability 1e-40: reluctivity 8e45", 1e-40, 1 / (1e-40 * kMagneticConstant), false},
        {"relative permeability 3e38: reluctivity 2.6e-33", 3e38, kReciprocalMagneticConstant / 3e38, true},
        {"relative permittivity 1e-35: 8.9e-47 F/m", 1e-35, 1e-35 * eps0, false},
        {"relative permittivity 1e-30: 8.9e-42 F/m", 1e-30, 1e-30 * eps0, true},
        {"3e38 per mm: 3e41 per metre", 3e38, 3e38 / mm, false},
        {"3e35 per mm: 3e38 per metre", 3e35, 3e35 / mm, true},
        {"1e-44 per mile: 6e-48 per metre", 1e-44, 1e-44 / mile, false},
        {"1e-40 per mile: 6e-44 per metre", 1e-40, 1e-40 / mile, true},
        {"3e38 km: 3e41 m", 3e38, 3e38 * km, false},
        {"emissivity 1e-40: 5.7e-48", 1e-40, 1e-40 * kStefanBoltzmann, false},
        {"None stays 0", 0, 0, true},
        {"the largest float", 3.4028234e38, 3.4028234e38, true},
        {"negative beyond the range", -3e38, -3e38 / mm, false},
        {"infinite", 1, INFINITY, false},
        {"not a number", 1, NAN, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FitsStoredFloat(row.shown, row.stored), row.fits) << row.name;
}

// The name is the caption without its markup: a letter after {g turns Greek, the text of a {-
// group stays, and the ampersand and the equals sign go. A caption that ends in "+" belongs to the
// term before it, so the name comes from the text after the field.
TEST(LabelSheetRules, AFieldIsNamedByItsCaptionOrItsTerm)
{
    EXPECT_EQ(FieldNameFromCaptions("{gr}{-&x} =", "({gW}·m)"), "ρx");
    EXPECT_EQ(FieldNameFromCaptions("{gd}{-xo} =", "k{-y} ="), "δxo");
    // A coefficient: the caption before it is "+", the term after it names it.
    EXPECT_EQ(FieldNameFromCaptions("+", "·x +"), "·x");
    EXPECT_EQ(FieldNameFromCaptions("·x +", "·y"), "·y");
    EXPECT_EQ(FieldNameFromCaptions("", ""), "");
}

// Zero stands for None and must stay zero, since its reciprocal would be infinite. Each value of
// the pair is handled by itself, so one None does not stop the other from being inverted.
TEST(LabelSheetRules, InvertPairKeepsNone)
{
    float a = 0.5f, b = 4;
    InvertPair(1, a, b);
    EXPECT_EQ(a, 2.0f);
    EXPECT_EQ(b, 0.25f);
    float none = 0, c = 2;
    InvertPair(1, none, c);
    EXPECT_EQ(none, 0.0f);
    EXPECT_EQ(c, 0.5f);
}

// OptionMode counts from 1 and gives 0 when nothing is checked, so the second box gives 2.
TEST(LabelSheetRules, ModesOfTheOptionBoxes)
{
    const int none[3] = {0, 0, 0}, second[3] = {0, 1, 0}, two[3] = {1, 0, 1};
    EXPECT_EQ(OptionMode(none, 3), 0);
    EXPECT_EQ(OptionMode(second, 3), 2);
    EXPECT_EQ(OptionMode(two, 3), 1) << "the first checked option";

    // The boxes stand in the order temperature, three parts of the flux, equal temperature. The
    // flux boxes give the flag bits 1, 2 and 4, so the first two together make 3. The last row
    // shows that the equal temperature box wins over a flux box.
    struct Row {
        int checks[5];
        int mode, flags;
    };
    const std::vector<Row> rows = {
        {{0, 0, 0, 0, 0}, CEdgePropsHT::None, 0},
        {{1, 0, 0, 0, 0}, CEdgePropsHT::Temperature, 0},
        {{0, 1, 1, 0, 0}, CEdgePropsHT::Flux, 3},
        {{0, 0, 0, 1, 0}, CEdgePropsHT::Flux, 4},
        {{0, 0, 0, 0, 1}, CEdgePropsHT::Equal, 0},
        {{0, 1, 0, 0, 1}, CEdgePropsHT::Equal, 1},  // flags follow the boxes whatever the mode
    };
    for (const Row& row : rows) {
        // Starting from -1, which no row expects, shows that EdgeModeHT sets both results even
        // when no box is checked.
        int mode = -1, flags = -1;
        EdgeModeHT(row.checks, mode, flags);
        EXPECT_EQ(mode, row.mode);
        EXPECT_EQ(flags, row.flags);
    }
}

// A change rule returns 1 only for a difference that matters in the chosen mode. Values left over
// from another mode are passed over, so they do not mark the label as edited. The records are
// written as the mode first and the values after it.
TEST(LabelSheetRules, ChangeRulesLookOnlyAtWhatTheModeUses)
{
    // Vertex.
    EXPECT_EQ(VertexPropsChanged({1, 2, 9}, {1, 2, 3}), 0);
    EXPECT_EQ(VertexPropsChanged({1, 2, 3}, {1, 2.5f, 3}), 1);
    EXPECT_EQ(VertexPropsChanged({2, 2, 3}, {1, 2, 3}), 1);
    EXPECT_EQ(VertexPropsChanged({0, 7, 7}, {0, 1, 1}), 0);
    // Edge.
    EXPECT_EQ(EdgePropsChanged({2, 1, 2, 3, 4}, {2, 0, 0, 0, 4}), 0);
    EXPECT_EQ(EdgePropsChanged({1, 1, 2, 3, 4}, {1, 1, 2, 3.5f, 4}), 1);
    EXPECT_EQ(EdgePropsChanged({3, 1, 2, 3, 4}, {3, 0, 0, 0, 0}), 0);
    // Heat-transfer edge.
    CEdgePropsHT a, b;
    // Both records are flux edges with convection alone, so a difference in qs does not count
    // until its flag is set. The steps below build on each other and on these settings.
    a.mode = b.mode = CEdgePropsHT::Flux;
    a.flags = b.flags = CEdgePropsHT::HasConvection;
    a.qs = 5;  // not flagged
    a.T0 = 1;
    EXPECT_EQ(EdgePropsHTChanged(a, b), 0);
    a.alpha = 2;
    EXPECT_EQ(EdgePropsHTChanged(a, b), 1);
    // Sets alpha to zero again, so that the next difference comes from the added radiation flag
    // and not from the step before.
    a.alpha = 0;
    a.flags |= CEdgePropsHT::HasRadiation;
    EXPECT_EQ(EdgePropsHTChanged(a, b), 1);
    // Blocks without material in both records are unchanged.
    EXPECT_EQ(BlockPropsESChanged({1, 0, 5, 3}, {0, 0, 0, 0}), 0);
    EXPECT_EQ(BlockPropsESChanged({1, 1, 1, 0}, {0, 1, 1, 0}), 1);
    EXPECT_EQ(BlockPropsESChanged({0, 1, 1, 2}, {0, 1, 1, 0}), 1);
    EXPECT_EQ(BlockPropsCFChanged({1, 0, 2}, {0, 0, 0}), 0);
    EXPECT_EQ(BlockPropsCFChanged({0, 1, 2}, {0, 1, 2}), 0);
    EXPECT_EQ(BlockPropsCFChanged({0, 1, 3}, {0, 1, 2}), 1);
}

TEST(LabelSheetRules, TheSourceCaptionsOfATimeHarmonicBlock)
{
    // Lines of "Current &Density\nVoltage per 1 m\nVoltage" and of the value
    // captions "J0 (A)", "j0 (A/m2)", "J0 (A)", "U (V/m)", "U (V)".
    struct Row {
        double sigma;
        int totalCurrent, modelClass;
        int button, caption;
    };
    // The last row has a conductivity of 1e-30 and is treated as a conductor like 5e7, so the rule
    // compares with zero and has no threshold. A negative conductivity counts as none.
    const std::vector<Row> rows = {
        {0, 0, 0, 0, 1},    {0, 1, 0, 0, 0},    {0, 0, 1, 0, 1},      {0, 1, 1, 0, 0},
        {5e7, 0, 0, 1, 3},  {5e7, 1, 0, 1, 2},  {5e7, 0, 1, 2, 4},    {5e7, 1, 1, 2, 2},
        {-1, 0, 1, 0, 1},   {1e-30, 0, 0, 1, 3},
    };
    for (const Row& row : rows) {
        const HarmonicSourceCaptions c = SourceCaptionsHE(row.sigma, row.totalCurrent, row.modelClass);
        EXPECT_EQ(c.buttonLine, row.button) << row.sigma << " " << row.totalCurrent << " " << row.modelClass;
        EXPECT_EQ(c.captionLine, row.caption) << row.sigma << " " << row.totalCurrent << " " << row.modelClass;
    }
}

// The second argument of ReluctivityOfShown tells whether the shown value is absolute (true) or
// relative to the magnetic constant (false). The same material must give the same reluctivity
// either way: 1000 relative, or 1000 times the constant.
TEST(LabelSheetRules, PermeabilitiesAndReluctivitiesConvertBothWays)
{
    const float nu = static_cast<float>(1.0 / (1000 * kMagneticConstant));
    float shown[2];
    RelativePermeabilities(nu, 0, shown);
    // Compared with a tolerance of a few float steps, because nu has already been rounded to float
    // before it is turned back.
    EXPECT_FLOAT_EQ(shown[0], 1000.0f);
    EXPECT_EQ(shown[1], 0.0f) << "None stays None";
    EXPECT_FLOAT_EQ(static_cast<float>(ReluctivityOfShown(1000, false)), nu);
    EXPECT_FLOAT_EQ(static_cast<float>(ReluctivityOfShown(1000 * kMagneticConstant, true)), nu);
    EXPECT_EQ(ReluctivityOfShown(0, false), 0.0) << "no material, not an infinite reluctivity";
    EXPECT_EQ(ReluctivityOfShown(0, true), 0.0);
    EXPECT_DOUBLE_EQ(kMagneticConstant * kReciprocalMagneticConstant, 1.0);
}

// A phase counts only when the amplitude it belongs to is not zero, since a zero amplitude gives
// the same field at any phase. The prescribed potential of an edge is the exception: there the
// phase counts even when all its coefficients are zero.
TEST(LabelSheetRules, TimeHarmonicChangeRules)
{
    // The rows give the old record first, but the functions take the edited one first. The fields
    // are the mode, the potential with its phase and the current with its phase.
    struct VertexRow {
        const char* name;
        CVertexPropsHE old, edited;
        int changed;
    };
    using V = CVertexPropsHE;
    const std::vector<VertexRow> vertices = {
        {"phase of a zero potential", {V::Potential, 0, 30, 0, 0}, {V::Potential, 0, 45, 0, 0}, 0},
        {"phase of a potential", {V::Potential, 1, 30, 0, 0}, {V::Potential, 1, 45, 0, 0}, 1},
        {"potential from zero", {V::Potential, 0, 30, 0, 0}, {V::Potential, 2, 30, 0, 0}, 1},
        {"current of a potential", {V::Potential, 1, 0, 0, 0}, {V::Potential, 1, 0, 5, 5}, 0},
        {"phase of a zero current", {V::Current, 0, 0, 0, 10}, {V::Current, 0, 0, 0, 20}, 0},
        {"phase of a current", {V::Current, 0, 0, 3, 10}, {V::Current, 0, 0, 3, 20}, 1},
        {"mode", {V::None, 0, 0, 0, 0}, {V::Current, 0, 0, 0, 0}, 1},
        {"nothing used", {V::None, 1, 2, 3, 4}, {V::None, 5, 6, 7, 8}, 0},
    };
    for (const VertexRow& row : vertices)
        EXPECT_EQ(VertexPropsHEChanged(row.edited, row.old), row.changed) << row.name;

    // After the mode come the three coefficients of the potential and their phase, then the field
    // and its phase. Each mode looks at its own group, and zero flux at neither.
    struct EdgeRow {
        const char* name;
        CEdgePropsHE old, edited;
        int changed;
    };
    using E = CEdgePropsHE;
    const std::vector<EdgeRow> edges = {
        {"b of the potential", {E::Potential, 1, 2, 3, 0, 0, 0}, {E::Potential, 1, 2, 4, 0, 0, 0}, 1},
        {"phase of a zero potential line", {E::Potential, 0, 0, 0, 0, 0, 0}, {E::Potential, 0, 0, 0, 9, 0, 0}, 1},
        {"field of a potential", {E::Potential, 1, 0, 0, 0, 0, 0}, {E::Potential, 1, 0, 0, 0, 5, 0}, 0},
        {"phase of a zero field", {E::Field, 0, 0, 0, 0, 0, 10}, {E::Field, 0, 0, 0, 0, 0, 20}, 0},
        {"phase of a field", {E::Field, 0, 0, 0, 0, 1, 10}, {E::Field, 0, 0, 0, 0, 1, 20}, 1},
        {"zero flux", {E::ZeroFlux, 1, 0, 0, 0, 1, 0}, {E::ZeroFlux, 2, 0, 0, 0, 3, 0}, 0},
        {"mode", {E::ZeroFlux, 0, 0, 0, 0, 0, 0}, {E::Field, 0, 0, 0, 0, 0, 0}, 1},
    };
    for (const EdgeRow& row : edges)
        EXPECT_EQ(EdgePropsHEChanged(row.edited, row.old), row.changed) << row.name;

    // The third field is the first reluctivity, and zero there means no material. In the first row
    // the edited record has 5 as its second reluctivity and still counts as empty.
    struct BlockRow {
        const char* name;
        CBlockPropsHE old, edited;
        int changed;
    };
    // Removing the material is a change even though the result is an empty block, because the rule
    // skips the comparison only when both records are without material.
    const std::vector<BlockRow> blocks = {
        {"no material in either", {0, 0, 0, 0, 1, 2, 3}, {1, 1, 0, 5, 4, 5, 6}, 0},
        {"material removed", {0, 0, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, 1},
        {"axes", {0, 0, 1, 1, 0, 0, 0}, {1, 0, 1, 1, 0, 0, 0}, 1},
        {"source kind", {0, 0, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 0, 0, 0}, 1},
        {"second reluctivity", {0, 0, 1, 1, 0, 0, 0}, {0, 0, 1, 2, 0, 0, 0}, 1},
        {"conductivity", {0, 0, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 5, 0, 0}, 1},
        {"phase of no source", {0, 0, 1, 1, 0, 0, 30}, {0, 0, 1, 1, 0, 0, 60}, 0},
        {"phase of a source", {0, 0, 1, 1, 0, 2, 30}, {0, 0, 1, 1, 0, 2, 60}, 1},
        {"source", {0, 0, 1, 1, 0, 2, 30}, {0, 0, 1, 1, 0, 3, 30}, 1},
    };
    for (const BlockRow& row : blocks)
        EXPECT_EQ(BlockPropsHEChanged(row.edited, row.old), row.changed) << row.name;
}

// For an isotropic material G = E / (2 (1 + nu)), so a Poisson ratio from 0 up to 0.5 gives G from
// E/2 down to E/3. The upper limit belongs to the range and the lower one does not. With E = 2e11,
// a G of 8e10 means a ratio of 0.25.
TEST(LabelSheetRules, ShearModulusAgainstTheIsotropicCoupling)
{
    // E = 2e11: E/3 < G <= E/2 while isotropic; any positive G otherwise.
    struct Row {
        double shear;
        bool anisotropic;
        ShearModulusCheck check;
    };
    // Not a number must come out as NotPositive. Every comparison with it is false, so the check
    // has to ask whether the modulus is above zero; asking whether it is zero or below would let
    // it pass.
    const std::vector<Row> rows = {
        {8e10, false, ShearModulusCheck::Valid},        {1e11, false, ShearModulusCheck::Valid},
        {1.0001e11, false, ShearModulusCheck::OutOfRange}, {6e10, false, ShearModulusCheck::OutOfRange},
        {2e11 / 3, false, ShearModulusCheck::OutOfRange}, {6.67e10, false, ShearModulusCheck::Valid},
        {6e10, true, ShearModulusCheck::Valid},         {0, true, ShearModulusCheck::NotPositive},
        {-1, false, ShearModulusCheck::NotPositive},   {std::nan(""), false, ShearModulusCheck::NotPositive},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CheckShearModulus(2e11, row.shear, row.anisotropic), row.check)
            << row.shear << " " << row.anisotropic;

    CBlockPropsSA b;
    // Fills all six with a value other than zero, so the test shows which entries are cleared and
    // that the other four are left alone.
    for (float& a : b.allowable)
        a = 7;
    ClearShearAllowables(b);
    // The six allowables are two groups of three with the shear value last in each, so the entries
    // 2 and 5 become zero.
    const float expected[6] = {7, 7, 0, 7, 7, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b.allowable[i], expected[i]) << i;
}

}  // namespace
