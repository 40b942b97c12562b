// The integral engine: the family's integrands summed along the contour
// walk (IntegralContourWalk.cpp) or over the region walk
// (IntegralRegionWalk.cpp), then finished by the family into SI units.
// The integrands and the finishing are methods of the family object
// (<Family>Family.cpp).
#include "postproc/core/IntegralQuantities.h"

#include <algorithm>

#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "postproc/core/IntegralWalks.h"
#include "postproc/core/ShowDoc.h"
#include "resources/ids/StringsModel.h"

// --- the vector ------------------------------------------------------------------

IntegralVector::IntegralVector(int size) : m_size(std::clamp(size, 1, kMax)) {}

IntegralVector::IntegralVector(const ShowDoc& doc) : IntegralVector(IntegralVectorSize(doc)) {}

void IntegralVector::Zero()
{
    // Clears the whole array up to kMax, not just the first m_size slots as the loops below do.
    for (double& x : m_v)
        x = 0.0;
}

void IntegralVector::Scale(double c)
{
    for (int i = 0; i < m_size; ++i)
        m_v[i] *= c;
}

void IntegralVector::Divide(double c)
{
    // The caller must rule out a zero c, since the division is not guarded. The measure slots are
    // divided along with the integrals.
    for (int i = 0; i < m_size; ++i)
        m_v[i] /= c;
}

void IntegralVector::Add(const IntegralVector& other)
{
    // Sums the measure slots too, and the last-area slot, which afterwards no longer holds one
    // triangle's area.
    for (int i = 0; i < m_size; ++i)
        m_v[i] += other.m_v[i];
}

void IntegralVector::Subtract(const IntegralVector& other)
{
    // The region walk uses this with Scale to take n whole triangles out of the sums and the
    // measures in one go.
    for (int i = 0; i < m_size; ++i)
        m_v[i] -= other.m_v[i];
}

int IntegralVectorSize(const ShowDoc& doc) { return doc.Family().IntegralVectorSize(); }

// --- integrands ------------------------------------------------------------------

void SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2, const ShowDoc& doc,
                      const CEvaluation& ev)
{
    doc.Family().SegmentIntegrand(id, v, n1, n2, doc, ev);
}

void TriangleIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                       const CResultNode& n3, const ShowDoc& doc, const CEvaluation& ev)
{
    // The corner order is kept, because the sign of the area depends on it.
    const CResultNode* n[3] = {&n1, &n2, &n3};
    doc.Family().TriangleIntegrand(id, v, n, doc, ev);
}

// --- the integrals ---------------------------------------------------------------

IntegralStatus IntegrateContour(ShowDoc& doc, int code, const CContour& contour, IntegralVector& v)
{
    // Drops the flag bits: code 65541, which is kIntegralContour plus 5, gives id 5.
    const int id = IntegralId(code);
    // The walk adds to v without clearing it, so v must arrive zeroed. Finishing comes after the
    // last part because it converts the complete sums, and it must run only once on them.
    WalkContour(doc, id, contour, v);
    doc.Family().FinishContour(id, v, doc);
    return IntegralStatus::Complete;
}

IntegralStatus IntegrateBlocks(ShowDoc& doc, int code, const CContour& contour, IntegralVector& v)
{
    const int id = IntegralId(code);
    const bool complete = WalkRegion(doc, id, contour, v);
    // The walk carries on past a failed block and reports only at its end, hence one message
    // however many blocks failed.
    if (!complete)
        fw::ShowMessageId(IDS_INTERNAL_ERROR, fw::MbOk | fw::MbIconQuestion);
    // An incomplete sum is finished as well, so the partial value is in the same units as a
    // complete one.
    doc.Family().FinishBlocks(id, v, doc);
    return complete ? IntegralStatus::Complete : IntegralStatus::Incomplete;
}
