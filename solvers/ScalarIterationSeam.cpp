// Placeholders of the interface iteration and of the solution body of the
// results file, which come with the interface solve.  Until then a linear
// scalar solve stops after the build with the internal-error message, and the
// stage frame removes the unfinished results file.
#include "resources/ids/StringsModel.h"
#include "solvers/ScalarSolver.h"

void CScalarSolver::Iterate()
{
    throw fw::IdError(IDS_INTERNAL_ERROR);
}

void CScalarSolver::WriteResults()
{
    throw fw::IdError(IDS_INTERNAL_ERROR);
}
