/*
 * Samples the field along a contour and estimates beforehand whether the settings yield too many
 * rows. FillRows moves a RowCursor along each part while a CContourWalker cuts the segments into
 * steps; when the cursor's position falls inside a step, the sample is interpolated between the
 * step's ends. FindContourPoint makes a similar walk for a single distance. Cursor positions are
 * distances from the start of the part, and rows take their records from the caller's pool while
 * keeping bare pointers into the contour.
 */
#include "postproc/core/TableRows.h"

#include <cmath>

#include "postproc/core/Contour.h"
#include "postproc/core/ContourWalker.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/core/TableColumns.h"

namespace {

// A row at the very end of a step still belongs to it (float samples).
constexpr double kEndSlack = 1.1920928955078125e-6;

// Picked segments can form a chain, which is tabulated as one stretch: only its ChainStart segment
// begins it, while an entered or unpicked segment begins one by itself.
bool BeginsTabulationSegment(const CContourSegment& s)
{
    return s.IsEntered() || (s.m_nFlags & CContourSegment::ChainStart) || !s.IsPicked();
}

bool EndsTabulationSegment(const CContourSegment& s)
{
    return s.IsEntered() || (s.m_nFlags & CContourSegment::ChainEnd) || !s.IsPicked() || !s.m_pNext;
}

// The part distances of the tabulation segment that begins with `s`.
void TabulationSegmentEnds(const CContourPart& part, const CContourSegment& s, double& start, double& end)
{
    start = s.m_pPrev ? part.GetDistance(s.m_pPrev, s.m_pPrev->x1, s.m_pPrev->y1) : 0.0;
    const CContourSegment* t = &s;
    while (!EndsTabulationSegment(*t))
        t = t->m_pNext;
    end = part.GetDistance(t, t->x1, t->y1);
}

// The state of one part's tabulation.
struct RowCursor {
    double pos = 0.0;
    int kind = kRowPartStart;
    double start = 0.0, end = 0.0;
    double step = 1.0;
    bool withEnds = false;

    // After a row: onto the end when it is closer than a tenth of a step, else one step on.
    void Advance(const CContourSegment& current)
    {
        // With step 1 and end 10.05, position 9 jumps to 10.05, since one more step would leave
        // only 0.05, less than 0.1. With end 10.5 it goes to 10 first and then to 10.5. The test
        // also catches a step that would pass the end.
        if (withEnds && end - pos - step < 0.1 * step) {
            pos = end;
            kind = current.m_pNext ? kRowSegmentEnd : kRowPartEnd;
        } else {
            pos += step;
            kind = kRowPoint;
        }
    }
};

bool UsableStep(double step)
{
    // The loops rely on each step moving the position forward by a finite amount, so zero,
    // negative, infinite and NaN steps are refused.
    return std::isfinite(step) && step > 0.0;
}

}  // namespace

CResultNode InterpolateSample(const CResultNode& a, const CResultNode& b, double pos, double da, double db)
{
    // With da 2 and db 4, position 3 gives 0.5 and a midway sample, while 2.01 gives 0.005 and
    // returns a itself. An interval of no length gives 1 and so b, without dividing by zero.
    const double g = db == da ? 1.0 : (pos - da) / (db - da);
    if (std::fabs(g) < 0.01)
        return a;
    if (std::fabs(1.0 - g) < 0.01)
        return b;
    const auto mix = [g](float u, float v) { return static_cast<float>(u * (1.0 - g) + v * g); };
    CResultNode r;
    r.x = mix(a.x, b.x);
    r.y = mix(a.y, b.y);
    for (int i = 0; i < kNodeFloats; ++i)
        r.f[i] = mix(a.f[i], b.f[i]);
    return r;
}

int FillRows(ShowDoc& doc, const CContour& contour, const CTableRowSettings& settings, CTableRowPool& pool,
             std::vector<CTableItem>& out)
{
    const bool byStep = (settings.options & TableOptions::kRowsByStep) != 0;
    const bool eachSegment = !byStep && (settings.options & TableOptions::kRowsInSegments) != 0;
    const bool wholeContour = !byStep && !eachSegment;
    // The whole contour is divided by rows - 1 and a segment by rows, so fewer than 2 or 1 rows
    // can give no step.
    if (wholeContour && settings.rows < 2)
        return 0;
    if (eachSegment && settings.rows < 1)
        return 0;
    int made = 0;
    // Steps over gaps without field count too, so that no setting walks without end.
    long long budget = 4LL * kMaxTableRows;
    for (CContourPart* part = contour.FirstPart(); part; part = contour.NextPart(part)) {
        if (!(part->m_dLength > 0.0))
            continue;
        RowCursor c;
        c.step = wholeContour ? contour.m_dLength / (settings.rows - 1) : settings.step;
        c.end = contour.m_dLength;
        CResultMeshSide* hint = nullptr;
        for (CContourSegment* s = part->m_pFirst; s; s = s->m_pNext) {
            // Later segments of a chain skip this block, so the cursor runs on through them with
            // the same end and step.
            if (BeginsTabulationSegment(*s)) {
                TabulationSegmentEnds(*part, *s, c.start, c.end);
                if (eachSegment)
                    c.step = (c.end - c.start) / settings.rows;
                c.withEnds = eachSegment || (byStep && (settings.options & TableOptions::kRowsWithEnds));
                if (s == part->m_pFirst) {
                    c.pos = c.start;
                    c.kind = kRowPartStart;
                } else {
                    // The end shared with the previous segment is listed once.
                    if (!(c.pos > c.start) && c.pos < c.end) {
                        // Two segments of 4 and 6 with 2 rows each give 0, 2, 4, then 7 and 10:
                        // position 4 is already listed, so the second segment starts one step of 3
                        // further on.
                        if (c.withEnds && c.end - c.pos - c.step < 0.1 * c.step)
                            c.pos = c.end;
                        else
                            c.pos += c.step;
                    }
                    c.kind = kRowPoint;
                }
            }
            if (!UsableStep(c.step))
                return made;
            CContourWalker walker;
            walker.Init(doc, *s, 3);
            walker.SetStartHint(hint);
            bool segmentDone = false;
            while (!segmentDone && walker.NextElement()) {
                if (!walker.HasResults())
                    continue;
                while (!segmentDone && walker.NextStep()) {
                    CResultNode a, b;
                    walker.GetStepPoints(a, b);
                    const double da = part->GetDistance(s, a.x, a.y);
                    const double db = part->GetDistance(s, b.x, b.y);
                    while (c.pos < da) {
                        c.pos += c.step;
                        if (--budget < 0)
                            return made;
                    }
                    // One step can hold several positions. Both its ends belong to it, and a row
                    // on db is not repeated in the next step because Advance has moved the
                    // position on by then.
                    while (da <= c.pos && (c.pos <= db || c.pos - db < kEndSlack)) {
                        if (made >= kMaxTableRows || --budget < 0)
                            return made;
                        CTableRow* row = pool.Alloc();
                        row->sample = InterpolateSample(a, b, c.pos, da, db);
                        row->part = part;
                        row->segment = s;
                        row->block = walker.Block();
                        out.push_back({row, c.kind});
                        ++made;
                        // Leaves the position on the end without Advance, so that the next segment
                        // can recognise the shared point and step past it.
                        if (!(c.pos < c.end)) {
                            segmentDone = true;
                            break;
                        }
                        c.Advance(*s);
                    }
                }
                if (walker.LastElement())
                    hint = walker.LastElement();
            }
        }
    }
    return made;
}

bool FindContourPoint(ShowDoc& doc, const CContour& contour, double d, CTableRow& out)
{
    double before = 0.0;
    CContourPart* part = contour.FirstPart();
    for (; part; part = contour.NextPart(part)) {
        // With parts of 5 and 3, distance 5 is still the end of the first, 6 lies 1 into the
        // second, and 9 leaves no part.
        if (before + part->m_dLength >= d)
            break;
        before += part->m_dLength;
    }
    if (!part)
        return false;
    const double at = d - before;
    CResultMeshSide* hint = nullptr;
    for (CContourSegment* s = part->m_pFirst; s; s = s->m_pNext) {
        CContourWalker walker;
        walker.Init(doc, *s, 3);
        walker.SetStartHint(hint);
        while (walker.NextElement()) {
            if (!walker.HasResults())
                continue;
            while (walker.NextStep()) {
                CResultNode a, b;
                walker.GetStepPoints(a, b);
                const double da = part->GetDistance(s, a.x, a.y);
                const double db = da + std::hypot(double(b.x) - a.x, double(b.y) - a.y);
                if (at < da)
                    return false;   // in a gap without field
                if (at <= db) {
                    out.sample = InterpolateSample(a, b, at, da, db);
                    out.part = part;
                    out.segment = s;
                    out.block = walker.Block();
                    return true;
                }
            }
            if (walker.LastElement())
                hint = walker.LastElement();
        }
    }
    return false;
}

double RowDistance(const CTableRow& row)
{
    if (!row.segment || !row.part)
        return 0.0;
    return row.part->GetDistance(row.segment, row.sample.x, row.sample.y);
}

double RowsFromStep(double total, double firstSegment, double step, bool eachSegment)
{
    // Length 10 with step 3 gives rows at 0, 3, 6 and 9, so 3 + 1 = 4; a segment of 7 with step 2
    // gives 3. The result stays a double, so a tiny step can't overflow an int here.
    return eachSegment ? std::trunc(firstSegment / step) : std::trunc(total / step) + 1.0;
}

double StepFromRows(double total, double firstSegment, double rows, bool eachSegment)
{
    return eachSegment ? firstSegment / rows : total / (rows - 1.0);
}

int ContourSegmentCount(const CContour& contour)
{
    int n = 0;
    for (const CContourPart* p = contour.FirstPart(); p; p = contour.NextPart(p))
        n += p->SegmentCount();
    return n;
}

bool TableRowsFit(const CContour& contour, const CTableRowSettings& settings)
{
    const bool byStep = (settings.options & TableOptions::kRowsByStep) != 0;
    const bool eachSegment = !byStep && (settings.options & TableOptions::kRowsInSegments) != 0;
    double rows = 0.0;
    for (const CContourPart* p = contour.FirstPart(); p; p = contour.NextPart(p)) {
        int tabulationSegments = 0;
        for (const CContourSegment* s = p->m_pFirst; s; s = s->m_pNext)
            tabulationSegments += BeginsTabulationSegment(*s) ? 1 : 0;
        if (byStep) {
            if (!UsableStep(settings.step))
                return false;
            rows += p->m_dLength / settings.step + 1.0;
            if (settings.options & TableOptions::kRowsWithEnds)
                rows += tabulationSegments;
        } else if (eachSegment) {
            // Four rows in each of 3 joined segments count as 15, although FillRows lists shared
            // ends once and makes 13. The sum runs in double so that large row numbers can't
            // overflow.
            rows += (double(settings.rows) + 1.0) * tabulationSegments;
        } else {
            rows += settings.rows;
        }
    }
    // An empty contour gives 0 and fits, even with an unusable step, as the step is tested only
    // while parts are counted.
    return rows <= kMaxTableRows;
}
