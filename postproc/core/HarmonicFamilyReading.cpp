// Opening time-harmonic results (CHarmonicFamily): the sources of the
// conductors and the block flags.
#include "postproc/core/HarmonicFamily.h"
#include "postproc/core/ShowDoc.h"

// A conductor without a given total current carries its conductivity times
// the given value (over 2 pi in an axisymmetric problem); the results file
// gives the sources of the others (ReadLeadingValues).
void CHarmonicFamily::FinishBlockProps(CBlockProps& p, const ShowDoc& doc) const
{
    if ((p.flags & CBlockProps::HeTotalCurrent) || p.conductivity == 0.0f)
        return;
    double re = static_cast<double>(p.sourceRe) * p.conductivity;
    double im = static_cast<double>(p.sourceIm) * p.conductivity;
    if (doc.IsAxisymmetric()) {
        re *= 0.15915494309189535;
        im *= 0.15915494309189535;
    }
    p.sourceRe = static_cast<float>(re);
    p.sourceIm = static_cast<float>(im);
}

std::uint16_t CHarmonicFamily::BlockFlags(const CBlockProps& p) const
{
    std::uint16_t flags = 0;
    if ((p.flags & CBlockProps::HeTotalCurrent) || p.sourceRe != 0.0f || p.sourceIm != 0.0f)
        flags |= CResultBlock::HasSource;
    if (p.conductivity != 0.0f)
        flags |= CResultBlock::Conducting;
    return flags;
}

// Real and imaginary part per record with a given total current, in record order.
void CHarmonicFamily::ReadLeadingValues(std::vector<CBlockProps>& props, const std::function<float()>& next) const
{
    for (CBlockProps& p : props)
        if (p.flags & CBlockProps::HeTotalCurrent) {
            p.sourceRe = next();
            p.sourceIm = next();
        }
}
