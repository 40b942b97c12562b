// Opening scalar results (CScalarFamily): the problem code, the block flags of
// the property records and the field gradient of electrostatics.
#include "postproc/core/ScalarFamily.h"

int CScalarFamily::ProblemCode(int problemType) const
{
    switch (problemType) {
    case ProblemElectrostatics: return 0;
    case ProblemMagnetostatics: return 1;
    case ProblemCurrentFlow: return 3;
    default: return 2;
    }
}

bool CScalarFamily::IsAxisymmetricMS(int problemType, int modelClass) const
{
    return problemType == ProblemMagnetostatics && modelClass == ClassAxisymmetric;
}

std::uint16_t CScalarFamily::BlockFlags(const CBlockProps& props) const
{
    return (props.flags & CBlockProps::ScSource) ? CResultBlock::HasSource : 0;
}

// The results body holds the field per sector only; the gradient comes from
// the fields of neighbouring nodes (GradientRecovery.cpp).
bool CScalarFamily::RecoversGradients(int problemType) const { return problemType == ProblemElectrostatics; }
