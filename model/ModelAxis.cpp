/*
 * Derives a model's coincidence tolerance from its extent, and gives it to the axis built from a
 * file header when the model is axisymmetric.
 */
#include "model/ModelAxis.h"

#include "foundation/Geometry.h"
#include "model/ModelDoc.h"
#include "model/ModelFileFormat.h"

double CoincidenceTolerance(double x0, double y0, double x1, double y1)
{
    // For an extent of (-3, -4)-(1, 2) the distances are 5 and about 2.24, so 5 counts.
    const double d0 = std::hypot(x0, y0);
    const double d1 = std::hypot(x1, y1);
    // On equal distances the corner (x1, y1) is taken: the same value.
    return CModelDoc::kToleranceFactor * (d0 > d1 ? d0 : d1);
}

CModelAxis::CModelAxis(const CModelFileHeader& header, bool axisymmetric) : m_bAxis(axisymmetric)
{
    const CRect2f extent(header.extents[0], header.extents[1], header.extents[2], header.extents[3]);
    if (axisymmetric && !extent.IsEmpty())
        m_dTolerance = CoincidenceTolerance(extent.x0, extent.y0, extent.x1, extent.y1);
}
