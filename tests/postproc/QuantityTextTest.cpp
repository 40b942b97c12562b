// The quantity texts of each family and problem type: names, symbols with
// the coordinate names of the model class and coordinate system, units with
// the length unit, the flux function in axisymmetric magnetics, and the
// value-kind labels of the harmonic family with the phase.
#include <gtest/gtest.h>

#include "postproc/core/ShowDoc.h"
#include "problem/ProblemTypes.h"

namespace {

struct TextCase {
    const CResultsFamily& (*family)();
    int type, modelClass, polar, unit, quantity;
    const char *name, *symbol, *unit_;
};

}  // namespace

TEST(QuantityText, NamesSymbolsAndUnitsByFamilyTypeAndClass)
{
    const TextCase cases[] = {
        {ScalarResultsFamily, ProblemElectrostatics, 0, 0, 0, 0, "Voltage", "U", "V"},
        {ScalarResultsFamily, ProblemElectrostatics, 0, 0, 0, 11, "Field Gradient", "G{-xy}", "V/m{+2}"},
        {ScalarResultsFamily, ProblemMagnetostatics, 0, 0, 0, 0, "Potential", "A", "Wb/m"},
        {ScalarResultsFamily, ProblemMagnetostatics, 1, 0, 0, 0, "Flux Function", "{gF}", "Wb"},
        {ScalarResultsFamily, ProblemMagnetostatics, 1, 0, 0, 1, "Flux Density", "B", "T"},
        {ScalarResultsFamily, ProblemHeatTransfer, 0, 0, 0, 8, "", "", ""},
        {ScalarResultsFamily, ProblemCurrentFlow, 0, 0, 0, 4, "Current Density", "j", "A/m{+2}"},
        {StressResultsFamily, ProblemStress, 0, 0, UnitMillimetres, 0, "Displacement", "{gd}", "mm"},
        {StressResultsFamily, ProblemStress, 0, 0, 0, 5, "Tsai-Hill Index", "K{-Hi}", ""},
        {HarmonicResultsFamily, ProblemHarmonic, 0, 0, 0, 0, "Potential", "A", "Wb/m"},
        {HarmonicResultsFamily, ProblemHarmonic, 1, 0, 0, 0, "Flux Function", "{gF}", "Wb"},
        {HarmonicResultsFamily, ProblemHarmonic, 0, 0, 0, 3, "Flux Density", "B{-x}", "T"},
        // The conductivity is gamma in S/m, as the block sheet enters it.
        {HarmonicResultsFamily, ProblemHarmonic, 0, 0, 0, 19, "Conductivity", "{gg}", "S/m"},
    };
    for (const TextCase& c : cases) {
        ShowDoc doc(c.family());
        doc.SetProblemType(c.type);
        doc.SetModelClass(c.modelClass);
        doc.SetPolar(c.polar);
        doc.SetLengthUnit(c.unit);
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.quantity));
        EXPECT_EQ(doc.GetQuantityName(c.quantity), c.name);
        EXPECT_EQ(doc.GetQuantitySymbol(c.quantity), c.symbol);
        EXPECT_EQ(doc.GetQuantityUnit(c.quantity), c.unit_);
    }
}

TEST(QuantityText, HarmonicValueKindsCarryThePhase)
{
    ShowDoc doc(HarmonicResultsFamily());
    doc.SetProblemType(ProblemHarmonic);
    EXPECT_EQ(doc.GetValueKindText(0, 0), "At phase 0\u00b0");
    EXPECT_EQ(doc.GetValueKindText(0, 1), "RMS Value");
    EXPECT_EQ(doc.GetValueKindText(2, 2), "Peak Magnitude");
    doc.SetPhase(-1.0, 0.0);
    EXPECT_EQ(doc.GetValueKindText(0, 0), "At phase 180\u00b0");
    doc.SetPhase(0.5, std::sqrt(3.0) / 2);
    EXPECT_EQ(doc.GetValueKindText(11, 0), "At phase 60\u00b0");
    EXPECT_EQ(doc.GetValueKindText(11, 1), "Average Value");
}
