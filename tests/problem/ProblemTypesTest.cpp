// Problem enumerations: unit factors and their recovery from files, the type
// tables that must tolerate heat dynamics, and the link table.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "problem/ProblemTypes.h"
#include "resources/ids/StringsShell.h"

TEST(ProblemTypes, UnitFactorsConvertToMetres)
{
    // The mile is the program's own 1609.0 m, not the international mile.
    EXPECT_EQ(MetresPerUnit(UnitMiles), 1609.0);
    const double expected[kLengthUnitCount] = {1.0, 0.001, 0.01, 1000.0, 0.0254, 0.3048, 1609.0, 1e-6};
    for (int u = 0; u < kLengthUnitCount; ++u) {
        EXPECT_EQ(MetresPerUnit(u), expected[u]) << "unit " << u;
        EXPECT_EQ(UnitsPerMetre(u), 1.0 / expected[u]) << "unit " << u;
    }
}

TEST(ProblemTypes, UnitRecoveredFromUnitsPerMetre)
{
    struct Case {
        double stored;
        int unit;  // -1: no unit matches and the caller keeps its own
    };
    const Case cases[] = {
        {1.0, UnitMetres},
        {1000.0, UnitMillimetres},
        {999.5, UnitMillimetres},  // |999.5 * 0.001 - 1| = 0.0005
        {998.0, -1},               // 0.002 off
        {100.0, UnitCentimetres},
        {0.001, UnitKilometres},
        {39.37, UnitInches},  // one inch as files round it: 39.37 * 0.0254 = 0.99999...
        {1.0 / 0.0254, UnitInches},
        {1.0 / 0.3048, UnitFeet},
        {1.0 / 1609.0, UnitMiles},
        {1.0 / 1609.344, UnitMiles},  // within 0.001 of the program's mile
        {1e6, UnitMicrons},
        {2.0, -1},
        {0.0, -1},
        {-1.0, -1},
        {std::numeric_limits<double>::quiet_NaN(), -1},
        {std::numeric_limits<double>::infinity(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LengthUnitFromUnitsPerMetre(c.stored), c.unit) << "stored " << c.stored;
    // Every unit's own factor, stored as a float as the model file does, comes back.
    for (int u = 0; u < kLengthUnitCount; ++u)
        EXPECT_EQ(LengthUnitFromUnitsPerMetre(static_cast<float>(UnitsPerMetre(u))), u) << "unit " << u;
}

TEST(ProblemTypes, TypeTablesAnswerNoneForHeatDynamicsAndStrangers)
{
    const char* const extensions[kProblemTypeCount] = {".des", ".dms", ".dht", "", ".dsa", ".dcf", ".dhe"};
    const ResultsFamily families[kProblemTypeCount] = {FamilyScalar, FamilyScalar, FamilyScalar, FamilyNone,
                                                       FamilyStress, FamilyScalar, FamilyHarmonic};
    for (int t = 0; t < kProblemTypeCount; ++t) {
        EXPECT_STREQ(DataFileExtension(t), extensions[t]) << "type " << t;
        EXPECT_EQ(ResultsFamilyOf(t), families[t]) << "type " << t;
        EXPECT_EQ(HasDataDocuments(t), t != ProblemHeatDynamics) << "type " << t;
    }
    for (int t : {-1, 7, 1000}) {
        EXPECT_STREQ(DataFileExtension(t), "");
        EXPECT_EQ(ResultsFamilyOf(t), FamilyNone);
        EXPECT_EQ(ProblemTypeName(t), "");
    }
}

TEST(ProblemTypes, TypeNamesAreTheLinesOfTheNameList)
{
    const char* const names[kProblemTypeCount] = {"electrostatics", "magnetostatics", "heat transfer",
                                                  "heat dynamics",  "stress analysis", "current flow",
                                                  "time-harmonic magnetics"};
    for (int t = 0; t < kProblemTypeCount; ++t)
        EXPECT_EQ(ProblemTypeName(t), names[t]);
}

TEST(ProblemTypes, LinkTableRows)
{
    const int heat[kProblemTypeCount] = {0, 0, 0, 0, 0, IDS_LINK_GENERATED_HEAT, IDS_LINK_GENERATED_HEAT};
    const int stress[kProblemTypeCount] = {IDS_LINK_ELECTROSTATIC_FORCES, IDS_LINK_MAGNETIC_FORCES,
                                           IDS_LINK_TEMPERATURE_FIELD, 0, 0, 0, IDS_LINK_MAGNETIC_FORCES};
    for (int row = -1; row <= kProblemTypeCount; ++row)
        for (int col = -1; col <= kProblemTypeCount; ++col) {
            int expected = 0;
            if (col >= 0 && col < kProblemTypeCount) {
                if (row == ProblemHeatTransfer)
                    expected = heat[col];
                else if (row == ProblemStress)
                    expected = stress[col];
            }
            EXPECT_EQ(LinkTableText(row, col), expected) << row << " takes from " << col;
        }
}

// Every entry of the link table names a link kind that fits its column's
// type, both as a new link (text id) and once converted (kind code), and the
// stored link's text is the table entry again.
TEST(ProblemTypes, LinkRulesAgreeWithTheTable)
{
    for (int row = 0; row < kProblemTypeCount; ++row)
        for (int col = 0; col < kProblemTypeCount; ++col) {
            const int text = LinkTableText(row, col);
            if (text == 0)
                continue;
            const int kind = LinkKindOfText(text);
            ASSERT_TRUE(IsLinkKind(kind)) << text;
            EXPECT_TRUE(LinkTextFitsType(text, col)) << text << " from " << col;
            EXPECT_TRUE(LinkKindFitsType(kind, col)) << kind << " from " << col;
            EXPECT_EQ(LinkTextOfStoredLink(kind, col), text) << kind << " from " << col;
        }
}

TEST(ProblemTypes, LinkKindsFitOnlyTheirSourceTypes)
{
    // Bit t set: a link of that kind can come from a problem of type t.
    struct Case {
        int code;
        unsigned fits;
    };
    const Case kinds[] = {{LinkForces, 0b1000011}, {LinkTemperature, 0b0000100}, {LinkHeat, 0b1100000}, {0, 0},
                          {40, 0},                 {IDS_LINK_GENERATED_HEAT, 0}};
    const Case texts[] = {{IDS_LINK_ELECTROSTATIC_FORCES, 0b0000001}, {IDS_LINK_MAGNETIC_FORCES, 0b1000010},
                          {IDS_LINK_TEMPERATURE_FIELD, 0b0000100},    {IDS_LINK_GENERATED_HEAT, 0b1100000},
                          {LinkForces, 0},                            {1504, 0}};
    for (int t = -1; t <= kProblemTypeCount; ++t) {
        for (const Case& c : kinds) {
            const bool fits = t >= 0 && t < kProblemTypeCount && ((c.fits >> t) & 1u);
            EXPECT_EQ(LinkKindFitsType(c.code, t), fits) << "kind " << c.code << " from " << t;
        }
        for (const Case& c : texts) {
            const bool fits = t >= 0 && t < kProblemTypeCount && ((c.fits >> t) & 1u);
            EXPECT_EQ(LinkTextFitsType(c.code, t), fits) << "text " << c.code << " from " << t;
        }
    }
    EXPECT_EQ(LinkTextOfStoredLink(LinkForces, ProblemElectrostatics), IDS_LINK_ELECTROSTATIC_FORCES);
    EXPECT_EQ(LinkTextOfStoredLink(LinkForces, -1), IDS_LINK_MAGNETIC_FORCES);
    EXPECT_EQ(LinkTextOfStoredLink(40, 0), 0);
    EXPECT_EQ(LinkKindOfText(1499), 0);
}

TEST(ProblemTypes, EnumerationRanges)
{
    EXPECT_FALSE(IsValidProblemType(-1));
    EXPECT_TRUE(IsValidProblemType(ProblemHeatDynamics));  // stored and loaded, only never created
    EXPECT_FALSE(IsValidProblemType(7));
    EXPECT_FALSE(IsValidModelClass(2));
    EXPECT_FALSE(IsValidPrecisionLevel(3));
    EXPECT_FALSE(IsValidLengthUnit(8));
    EXPECT_TRUE(IsValidLengthUnit(UnitMicrons));
    EXPECT_EQ(kSolutionFlags & FlagPolar, 0);
    EXPECT_EQ(kSolutionFlags & (FlagPlaneStrain | FlagNonlinear | FlagHasLinks),
              FlagPlaneStrain | FlagNonlinear | FlagHasLinks);
}
