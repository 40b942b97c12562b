/*
 * Answers questions about a problem type by table lookup and converts links between a stored kind
 * code and a list text id. Type numbers are range-checked before they index a table, so a bad one
 * gives an empty or "none" result. The link table depends on both problems of a link, while the
 * switch functions see only the link and its source type. A new sort of link therefore has to be
 * added to the table and to the switches alike.
 */
#include "problem/ProblemTypes.h"

#include <cmath>

#include "foundation/NumberFormat.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsShell.h"

namespace {

// Per-type tables have seven entries; heat dynamics (3) has none of them.
constexpr std::array<const char*, kProblemTypeCount> kDataExtensions = {
    ".des", ".dms", ".dht", "", ".dsa", ".dcf", ".dhe",
};
// A missing trailing entry would still compile and be zero-filled, which here reads as
// FamilyScalar.
constexpr std::array<ResultsFamily, kProblemTypeCount> kFamilies = {
    FamilyScalar, FamilyScalar, FamilyScalar, FamilyNone, FamilyStress, FamilyScalar, FamilyHarmonic,
};

// Row: the type that takes the link; column: the type of the linked problem.
constexpr int kLinkTable[kProblemTypeCount][kProblemTypeCount] = {
    {0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, IDS_LINK_GENERATED_HEAT, IDS_LINK_GENERATED_HEAT},
    {0, 0, 0, 0, 0, 0, 0},
    {IDS_LINK_ELECTROSTATIC_FORCES, IDS_LINK_MAGNETIC_FORCES, IDS_LINK_TEMPERATURE_FIELD, 0, 0, 0,
     IDS_LINK_MAGNETIC_FORCES},
    {0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0},
};

}  // namespace

std::string ProblemTypeName(int type)
{
    if (!IsValidProblemType(type))
        return {};
    // The type is the item index itself, so the list must keep the enum's order, heat dynamics
    // included.
    return GetListItem(fw::LoadString(IDS_PROBLEM_TYPE_NAMES), type);
}

// Never null: HasDataDocuments reads the first character without a check.
const char* DataFileExtension(int type)
{
    return IsValidProblemType(type) ? kDataExtensions[static_cast<std::size_t>(type)] : "";
}

ResultsFamily ResultsFamilyOf(int type)
{
    return IsValidProblemType(type) ? kFamilies[static_cast<std::size_t>(type)] : FamilyNone;
}

int LengthUnitFromUnitsPerMetre(double unitsPerMetre)
{
    // The product is 1 for an exact match, so the tolerance is relative: 39.37 * 0.0254 = 0.999998
    // gives inches (4).
    for (int i = 0; i < kLengthUnitCount; ++i) {
        // Written as "< 0.001" so that a NaN matches nothing.
        if (std::fabs(unitsPerMetre * kMetresPerUnit[static_cast<std::size_t>(i)] - 1.0) < 0.001)
            return i;
    }
    return -1;
}

int LinkTableText(int takingType, int linkedType)
{
    if (!IsValidProblemType(takingType) || !IsValidProblemType(linkedType))
        return 0;
    // The same source can give different links: from time-harmonic (6), stress takes magnetic
    // forces but heat transfer takes generated heat.
    return kLinkTable[takingType][linkedType];
}

int LinkTextOfStoredLink(int code, int linkedType)
{
    switch (code) {
    case LinkForces:
        // Two texts share LinkForces, so the linked type decides; any type but electrostatics,
        // even -1, reads as magnetic.
        return linkedType == ProblemElectrostatics ? IDS_LINK_ELECTROSTATIC_FORCES : IDS_LINK_MAGNETIC_FORCES;
    case LinkTemperature:
        return IDS_LINK_TEMPERATURE_FIELD;
    case LinkHeat:
        return IDS_LINK_GENERATED_HEAT;
    default:
        return 0;
    }
}

int LinkKindOfText(int textId)
{
    switch (textId) {
    case IDS_LINK_ELECTROSTATIC_FORCES:
    case IDS_LINK_MAGNETIC_FORCES:
        return LinkForces;
    case IDS_LINK_TEMPERATURE_FIELD:
        return LinkTemperature;
    case IDS_LINK_GENERATED_HEAT:
        return LinkHeat;
    default:
        return 0;
    }
}

// Checks the source only; whether the taking problem accepts the link is for LinkTableText.
bool LinkKindFitsType(int code, int linkedType)
{
    switch (code) {
    case LinkForces:
        return linkedType == ProblemElectrostatics || linkedType == ProblemMagnetostatics ||
               linkedType == ProblemHarmonic;
    case LinkTemperature:
        return linkedType == ProblemHeatTransfer;
    case LinkHeat:
        return linkedType == ProblemCurrentFlow || linkedType == ProblemHarmonic;
    default:
        return false;
    }
}

// Stricter than LinkKindFitsType for forces, since the text id still tells electrostatic from
// magnetic.
bool LinkTextFitsType(int textId, int linkedType)
{
    switch (textId) {
    case IDS_LINK_ELECTROSTATIC_FORCES:
        return linkedType == ProblemElectrostatics;
    case IDS_LINK_MAGNETIC_FORCES:
        return linkedType == ProblemMagnetostatics || linkedType == ProblemHarmonic;
    case IDS_LINK_TEMPERATURE_FIELD:
        return linkedType == ProblemHeatTransfer;
    case IDS_LINK_GENERATED_HEAT:
        return linkedType == ProblemCurrentFlow || linkedType == ProblemHarmonic;
    default:
        return false;
    }
}
