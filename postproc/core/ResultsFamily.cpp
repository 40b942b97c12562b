#include "postproc/core/ResultsFamily.h"

#include <algorithm>

#include "postproc/core/HarmonicFamily.h"
#include "postproc/core/ScalarFamily.h"
#include "postproc/core/StressFamily.h"

bool CResultsFamily::Serves(int problemType) const
{
    const std::vector<int>& types = ProblemTypes();
    return std::find(types.begin(), types.end(), problemType) != types.end();
}

const CResultsFamily& ScalarResultsFamily()
{
    static const CScalarFamily family;
    return family;
}

const CResultsFamily& StressResultsFamily()
{
    static const CStressFamily family;
    return family;
}

const CResultsFamily& HarmonicResultsFamily()
{
    static const CHarmonicFamily family;
    return family;
}

const CResultsFamily* ResultsFamilyOfType(int problemType)
{
    for (const CResultsFamily* f : {&ScalarResultsFamily(), &StressResultsFamily(), &HarmonicResultsFamily()})
        if (f->Serves(problemType))
            return f;
    return nullptr;
}

const CResultsFamily& ResultsFamilyAt(int index)
{
    const CResultsFamily* families[] = {&ScalarResultsFamily(), &StressResultsFamily(), &HarmonicResultsFamily()};
    return *families[std::clamp(index, 0, 2)];
}
