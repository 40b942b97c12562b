// What the label sheets decide without showing anything: the constants,
// the way back from a shown value to its stored float, the modes of the
// option boxes and the change rules.
#include "data/LabelSheetRules.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(LabelSheetRules, VacuumPermittivity)
{
    EXPECT_NEAR(VacuumPermittivity(), 8.85418781762039e-12, 1e-26);
}

TEST(LabelSheetRules, AValueNotTypedKeepsItsStoredFloat)
{
    // Relative permittivity 2.9: there and back moves the float one step.
    const double eps0 = VacuumPermittivity();
    const float stored = static_cast<float>(2.9 * eps0);
    const float shown = static_cast<float>(stored / eps0);
    auto back = [eps0](double v) { return v * eps0; };
    ASSERT_NE(static_cast<float>(back(shown)), stored) << "the fixture must show the drift";
    EXPECT_EQ(StoredFromShown(stored, shown, shown, false, back), stored);
    EXPECT_EQ(StoredFromShown(stored, shown, shown, true, back), stored) << "typed back as shown";
    EXPECT_EQ(StoredFromShown(stored, shown, 3.0f, true, back), static_cast<float>(3.0 * eps0));
    EXPECT_EQ(StoredFromShown(stored, shown, 3.0f, false, back), stored) << "only typing changes it";
}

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

TEST(LabelSheetRules, ModesOfTheOptionBoxes)
{
    const int none[3] = {0, 0, 0}, second[3] = {0, 1, 0}, two[3] = {1, 0, 1};
    EXPECT_EQ(OptionMode(none, 3), 0);
    EXPECT_EQ(OptionMode(second, 3), 2);
    EXPECT_EQ(OptionMode(two, 3), 1) << "the first checked option";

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
        int mode = -1, flags = -1;
        EdgeModeHT(row.checks, mode, flags);
        EXPECT_EQ(mode, row.mode);
        EXPECT_EQ(flags, row.flags);
    }
}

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
    a.mode = b.mode = CEdgePropsHT::Flux;
    a.flags = b.flags = CEdgePropsHT::HasConvection;
    a.qs = 5;  // not flagged
    a.T0 = 1;
    EXPECT_EQ(EdgePropsHTChanged(a, b), 0);
    a.alpha = 2;
    EXPECT_EQ(EdgePropsHTChanged(a, b), 1);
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

}  // namespace
