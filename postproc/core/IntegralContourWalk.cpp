// The contour walk of line integrals: each segment of each part walked
// through the mesh, each step's integrand added with the step's block as
// the current block.
#include "postproc/core/IntegralWalks.h"

#include "postproc/core/ContourWalker.h"
#include "postproc/core/ShowDoc.h"

void WalkContour(ShowDoc& doc, int id, const CContour& contour, IntegralVector& v)
{
    const CResultsFamily& family = doc.Family();
    for (const CContourPart* p = contour.FirstPart(); p; p = contour.NextPart(p))
        for (const CContourSegment* s = p->m_pFirst; s; s = s->m_pNext) {
            CContourWalker w;
            w.Init(doc, *s, 3);
            while (w.NextElement()) {
                if (!w.HasResults())
                    continue;
                const CEvaluation ev = doc.EvaluationIn(w.Block());
                while (w.NextStep()) {
                    CResultNode a, b;
                    w.GetStepPoints(a, b);
                    family.SegmentIntegrand(id, v, a, b, doc, ev);
                }
            }
        }
}
