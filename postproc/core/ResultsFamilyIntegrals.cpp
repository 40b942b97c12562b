// The integral behaviour most families share: real values (one number, or
// magnitude and angle of a vector) shown in the plain Integral Calculator.
#include "postproc/core/ResultsFamily.h"

#include "postproc/core/IntegralValues.h"
#include "resources/ids/IntegralIds.h"

IntegralKind CResultsFamily::PhysicalIntegralKind(int code) const
{
    return (code & kIntegralVectorValue) ? IntegralKind::Vector : IntegralKind::Real;
}

int CResultsFamily::IntegralDialogId() const { return IDD_INTEGRAL; }
