// Opening stress results (CStressFamily): the elastic coefficients of the
// property records and the block flags of the temperature link.
#include "postproc/core/ShowDoc.h"
#include "postproc/core/StressFamily.h"

void CStressFamily::FinishBlockProps(CBlockProps& props, const ShowDoc& doc) const
{
    if (props.flags & CBlockProps::SaElastic)
        doc.ComputeMaterialCoefficients(props);
}

// The temperatures of a heat conductor come from the linked heat-transfer
// results (ShowDoc::MarkHeatConductors sets the flag).
std::uint16_t CStressFamily::BlockFlags(const CBlockProps& props) const
{
    return (props.flags & CBlockProps::SaHeatConductor) ? CResultBlock::Thermal : 0;
}
