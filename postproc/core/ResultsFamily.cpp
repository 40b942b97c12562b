/*
 * Finds the results family for a problem type or an index in one table of the three shared family
 * instances.
 */
#include "postproc/core/ResultsFamily.h"

#include <algorithm>
#include <array>

namespace {

// The registered families, in the order of their indices (GetIndex).
const std::array<const CResultsFamily*, 3>& Families()
{
    // Filled on the first call; an entry's position must equal its GetIndex, since ResultsFamilyAt
    // subscripts by it.
    static const std::array<const CResultsFamily*, 3> families = {&ScalarResultsFamily(), &StressResultsFamily(),
                                                                 &HarmonicResultsFamily()};
    return families;
}

}  // namespace

bool CResultsFamily::Serves(int problemType) const
{
    const std::vector<int>& types = ProblemTypes();
    return std::find(types.begin(), types.end(), problemType) != types.end();
}

const CResultsFamily* ResultsFamilyOfType(int problemType)
{
    // The first family in table order that lists the type wins.
    for (const CResultsFamily* f : Families())
        if (f->Serves(problemType))
            return f;
    return nullptr;
}

const CResultsFamily& ResultsFamilyAt(int index)
{
    const auto& families = Families();
    // Clamped while still signed, before the cast: -1 gives entry 0, 7 gives entry 2.
    return *families[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(families.size()) - 1))];
}
