// The contour model: building, measuring and changing parts and segments.
#include "postproc/core/Contour.h"

#include <cmath>
#include <new>
#include <type_traits>

#include "foundation/NumericHelpers.h"

// Stores the contour as linked lists in pool memory and keeps its geometry, flags and totals.
// Parts hang in a circular list around the sentinel m_head, while the segments of a part form a
// doubly linked list that ends in null. Adding or deleting segments changes only the chain and
// some flags; Recalculate then works out closure, lengths and signed areas, first per part and
// then for the contour. Clear drops both pools at once, which is why the element types must not
// need destructors.
static_assert(std::is_trivially_destructible_v<CContourSegment>, "pool elements are released without destructors");
static_assert(std::is_trivially_destructible_v<CContourPart>, "pool elements are released without destructors");

namespace {

// Below this |cross| / R^2 a point counts as exactly at the arc's start.
constexpr double kArcStartEpsilon = 2.220446049250313e-14;

// Positive when b lies counter-clockwise of a; the sign carries the sense of arcs and areas below.
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

bool SameVertex(const CHitResult& a, const CHitResult& b)
{
    return a.kind == CHitResult::Vertex && b.kind == CHitResult::Vertex && a.object == b.object;
}

CPointD Normalised(CPointD v)
{
    const double n = std::hypot(v.x, v.y);
    // A zero vector comes back unchanged, so a segment without length yields a zero normal and not
    // NaN.
    return n > 0.0 ? CPointD{v.x / n, v.y / n} : v;
}

}  // namespace

CPointD ArcCentre(double ax, double ay, double bx, double by, double angle)
{
    const double h = std::fabs(angle);
    // The centre lies on the chord's perpendicular bisector, t half-chords to the left of a..b.
    // For a = (0, 0), b = (2, 0) and a quarter turn, t = 1 and the centre is (1, 1); beyond a half
    // turn t is negative and the centre changes sides. The angle must not be 0, where t has no
    // finite value.
    const double t = std::tan(kTwoPi / 4.0 - h / 2.0);
    double dx = bx - ax, dy = by - ay;
    double baseX = ax, baseY = ay;
    // A clockwise arc from a to b has the same centre as the counter-clockwise one from b to a, so
    // the ends are exchanged.
    if (angle < 0.0) {
        dx = -dx;
        dy = -dy;
        baseX = bx;
        baseY = by;
    }
    return {baseX + (dx - dy * t) / 2.0, baseY + (dy + dx * t) / 2.0};
}

// --- CContourSegment ---------------------------------------------------------

double CContourSegment::LengthTo(double x, double y) const
{
    if (!IsArc())
        return std::hypot(x - x0, y - y0);
    const double sx = x0 - cx, sy = y0 - cy;
    const double qx = x - cx, qy = y - cy;
    const double r = radius;
    // Rounding can leave a tiny cross product of either sign at the arc's start; measured round a
    // whole turn, a negative one would read as nearly the full circle instead of 0.
    double c = Cross(sx, sy, qx, qy);
    if (std::fabs(c) / (r * r) < kArcStartEpsilon)
        c = 0.0;
    if (IsClockwise())
        c = -c;
    return r * AngleOf(sx * qx + sy * qy, c);
}

CPointD CContourSegment::LocalNormal(bool atEnd) const
{
    // The direction turned right by 90 degrees: a line from (0, 0) to (2, 0) gives (0, -2). On a
    // counter-clockwise arc the right-hand side points away from the centre, on a clockwise one
    // towards it.
    if (!IsArc())
        return {static_cast<double>(y1) - y0, static_cast<double>(x0) - x1};
    const double px = atEnd ? x1 : x0, py = atEnd ? y1 : y0;
    CPointD n{px - cx, py - cy};
    if (IsClockwise())
        n = {-n.x, -n.y};
    return n;
}

CPointF CContourSegment::GetNormalAt(float x, float y) const
{
    CPointD result;
    // Exact comparison: a joint is recognised only when the caller passes the stored end
    // coordinates, not a nearby point.
    const bool atStart = x == x0 && y == y0;
    const bool atEnd = !atStart && x == x1 && y == y1;
    if (atStart || atEnd) {
        // The neighbour across this end: the previous (next) segment, or
        // round the joint of a closed part.
        const CContourSegment* other = atStart ? m_pPrev : m_pNext;
        if (!other) {
            // Closure is worked out from the coordinates here, not from the part, because a
            // segment has no pointer to its part.
            const CContourSegment* first = this;
            while (first->m_pPrev)
                first = first->m_pPrev;
            const CContourSegment* last = this;
            while (last->m_pNext)
                last = last->m_pNext;
            const bool closed = last->x1 == first->x0 && last->y1 == first->y0;
            if (closed)
                other = atStart ? last : first;
        }
        const CPointD u = Normalised(LocalNormal(atEnd));
        result = u;
        // A closed part of one segment is its own neighbour and keeps its own normal.
        if (other && other != this) {
            const CPointD v = Normalised(other->LocalNormal(atStart));
            // The angle from the neighbour's normal to this one. A bend to the left or right shows
            // up near 0 or near a full turn, hence the two limits; at a 90 degree corner the
            // segment keeps its own normal.
            const double turn = AngleOf(v.x * u.x + v.y * u.y, v.x * u.y - v.y * u.x);
            if (turn < kTwoPi / 8.0 || turn > 7.0 * kTwoPi / 8.0)
                result = {u.x + v.x, u.y + v.y};
        }
    } else if (IsArc()) {
        result = {x - static_cast<double>(cx), y - static_cast<double>(cy)};
        if (IsClockwise())
            result = {-result.x, -result.y};
    } else {
        result = LocalNormal(false);
    }
    const CPointD n = Normalised(result);
    return {static_cast<float>(n.x), static_cast<float>(n.y)};
}

// --- CContourPart ------------------------------------------------------------

CContourSegment* CContourPart::GetLastSegment() const
{
    CContourSegment* s = m_pFirst;
    while (s && s->m_pNext)
        s = s->m_pNext;
    return s;
}

int CContourPart::SegmentCount() const
{
    int n = 0;
    for (const CContourSegment* s = m_pFirst; s; s = s->m_pNext)
        ++n;
    return n;
}

CContourSegment* CContourPart::AddSegment()
{
    // The pool hands out raw memory; constructing in place gives null links, no flags and radius
    // 0, which means a straight line.
    CContourSegment* s = new (m_pContour->m_segmentPool.Alloc()) CContourSegment{};
    CContourSegment* last = GetLastSegment();
    if (last) {
        last->m_pNext = s;
        s->m_pPrev = last;
    } else {
        m_pFirst = s;
    }
    return s;
}

CContourSegment* CContourPart::AddLineOrArc(float x0, float y0, const CHitResult& startRef, float x1, float y1,
                                            const CHitResult& endRef, double angle)
{
    CContourSegment* s = AddSegment();
    s->x0 = x0;
    s->y0 = y0;
    s->x1 = x1;
    s->y1 = y1;
    s->m_start = startRef;
    s->m_end = endRef;
    if (angle != 0.0) {
        if (angle < 0.0)
            s->m_nFlags |= CContourSegment::Clockwise;
        const CPointD c = ArcCentre(x0, y0, x1, y1, angle);
        s->cx = static_cast<float>(c.x);
        s->cy = static_cast<float>(c.y);
        s->radius = static_cast<float>(std::hypot(c.x - x0, c.y - y0));
    }
    s->m_nFlags |= CContourSegment::Entered;
    // Needs exact equality, so a caller that wants to close the part must pass the first start's
    // own coordinates. Recalculate later clears the flag and decides again by its own rule.
    if (x1 == m_pFirst->x0 && y1 == m_pFirst->y0) {
        m_nFlags |= Closed;
        m_pContour->m_nFlags |= CContour::SomeClosed;
    }
    return s;
}

void CContourPart::Recalculate(bool withLengths)
{
    m_dLength = 0.0;
    m_dArea = 0.0;
    m_nFlags &= ~(HasEntered | Closed);
    for (CContourSegment* s = m_pFirst; s; s = s->m_pNext) {
        if (s->IsEntered())
            m_nFlags |= HasEntered;
        if (withLengths)
            m_dLength += s->GetLength();
    }
    if (!m_pFirst)
        return;
    CContourSegment* last = GetLastSegment();
    const CHitResult& a = m_pFirst->m_start;
    const CHitResult& b = last->m_end;
    bool closed = false;
    // Two vertex ends are compared by identity, not distance: different vertices stay open however
    // close they lie.
    if (a.kind == CHitResult::Vertex && b.kind == CHitResult::Vertex) {
        closed = SameVertex(a, b);
    } else {
        // With a pick tolerance of 0.5 a gap of up to 1.0 closes. The end is then moved onto the
        // start, so that the exact comparison in GetNormalAt finds the joint.
        const double limit = 2.0 * m_pContour->PickTolerance();
        const double d = std::hypot(static_cast<double>(last->x1) - m_pFirst->x0,
                                    static_cast<double>(last->y1) - m_pFirst->y0);
        if (d <= limit && a.kind != CHitResult::Vertex) {
            last->x1 = m_pFirst->x0;
            last->y1 = m_pFirst->y0;
            closed = true;
        }
    }
    if (!closed)
        return;
    m_nFlags |= Closed;
    if (!withLengths)
        return;
    double area = 0.0;
    for (const CContourSegment* s = m_pFirst; s; s = s->m_pNext) {
        // Half cross products of the chords add up to the polygon's area: the unit square run
        // counter-clockwise gives 0 + 0.5 + 0.5 + 0 = 1. Each arc then adds the sliver between
        // itself and its chord.
        area += 0.5 * Cross(s->x0, s->y0, s->x1, s->y1);
        if (s->IsArc()) {
            const double sx = s->x0 - s->cx, sy = s->y0 - s->cy;
            const double ex = s->x1 - s->cx, ey = s->y1 - s->cy;
            const double cr = Cross(sx, sy, ex, ey);
            double theta = AngleOf(sx * ex + sy * ey, cr);
            // Makes the angle negative for the clockwise sense: a clockwise quarter turn goes from
            // 1.5 pi to -0.5 pi, and with r = 1 and cr = -1 the sliver is about -0.285.
            if (s->IsClockwise())
                theta -= kTwoPi;
            const double r = s->radius;
            area += 0.5 * (theta * r * r - cr);
        }
    }
    m_dArea = area;
}

void CContourPart::Reverse()
{
    CContourSegment* s = m_pFirst;
    CContourSegment* newFirst = nullptr;
    while (s) {
        // Fetched before the links are swapped; afterwards m_pNext leads back to the segment just
        // handled.
        CContourSegment* next = s->m_pNext;
        std::swap(s->m_pNext, s->m_pPrev);
        std::swap(s->x0, s->x1);
        std::swap(s->y0, s->y1);
        std::swap(s->m_start, s->m_end);
        if (s->IsArc())
            s->m_nFlags ^= CContourSegment::Clockwise;
        if (s->m_pSide) {
            // A picked segment must name the side that runs in the contour's direction, so it
            // changes to the twin. The chain marks trade places as well, since the chain is now
            // entered from its other end; a chain of one segment keeps both.
            s->m_pSide = Twin(s->m_pSide);
            const int chain = s->m_nFlags & (CContourSegment::ChainStart | CContourSegment::ChainEnd);
            s->m_nFlags &= ~(CContourSegment::ChainStart | CContourSegment::ChainEnd);
            if (chain & CContourSegment::ChainStart)
                s->m_nFlags |= CContourSegment::ChainEnd;
            if (chain & CContourSegment::ChainEnd)
                s->m_nFlags |= CContourSegment::ChainStart;
        }
        newFirst = s;
        s = next;
    }
    m_pFirst = newFirst;
    m_dArea = -m_dArea;
}

double CContourPart::GetDistance(const CContourSegment* segment, double x, double y) const
{
    double d = 0.0;
    for (const CContourSegment* s = m_pFirst; s; s = s->m_pNext) {
        if (s == segment)
            return d + s->LengthTo(x, y);
        d += s->GetLength();
    }
    return d;
}

void CContourPart::DeleteLastChain()
{
    // Stop after an entered segment or the first segment of a chain; a
    // chain whose first mark is missing ends with the part.
    while (CContourSegment* s = GetLastSegment()) {
        // Decided before FreeSegment, after which s must not be read.
        const bool stop = s->IsEntered() || (s->m_nFlags & CContourSegment::ChainStart) || !s->m_pSide;
        if (s->m_pSide)
            s->m_pSide->edge->flags &= static_cast<std::uint16_t>(~kEdgeInContour);
        if (s->m_pPrev)
            s->m_pPrev->m_pNext = nullptr;
        else
            m_pFirst = nullptr;
        m_pContour->FreeSegment(s);
        if (stop)
            break;
    }
}

// --- CContour ----------------------------------------------------------------

CContour::CContour() : m_partPool(sizeof(CContourPart)), m_segmentPool(sizeof(CContourSegment))
{
    // An empty list is the sentinel pointing at itself, so linking and unlinking parts need no
    // null tests.
    m_head.m_pNext = m_head.m_pPrev = &m_head;
    m_head.m_pContour = this;
}

CContour::~CContour() = default;

void CContour::Clear()
{
    if (m_nParts == 0 && m_head.m_pNext == &m_head)
        return;
    // The pools take back every part and segment in one step, so the sentinel must be closed on
    // itself again. Edge marks in the results document are not touched here; MarkContourEdges
    // renews them.
    m_partPool.Reset();
    m_segmentPool.Reset();
    m_head.m_pNext = m_head.m_pPrev = &m_head;
    m_dLength = m_dArea = 0.0;
    m_nParts = 0;
    m_nLastAction = kActionNone;
    m_nFlags &= ~(HasEntered | SomeClosed);
    m_pCurrentPart = nullptr;
    m_pLastPickedBlock = nullptr;
}

CContourPart* CContour::AddPart()
{
    CContourPart* p = new (m_partPool.Alloc()) CContourPart{};
    p->m_pContour = this;
    // Linking in just before the sentinel makes the new part the last one.
    p->m_pPrev = m_head.m_pPrev;
    p->m_pNext = &m_head;
    m_head.m_pPrev->m_pNext = p;
    m_head.m_pPrev = p;
    ++m_nParts;
    m_pCurrentPart = p;
    return p;
}

bool CContour::Contains(const CContourPart* part) const
{
    // Compares addresses without reading through `part`, so RemovePart can ask before it uses the
    // pointer.
    for (const CContourPart* p = FirstPart(); p; p = NextPart(p))
        if (p == part)
            return true;
    return false;
}

void CContour::FreePart(CContourPart* part)
{
    // Frees the segments without clearing kEdgeInContour on their edges, unlike DeleteLastChain.
    while (CContourSegment* s = part->m_pFirst) {
        part->m_pFirst = s->m_pNext;
        m_segmentPool.Free(s);
    }
    part->m_pPrev->m_pNext = part->m_pNext;
    part->m_pNext->m_pPrev = part->m_pPrev;
    // Runs after the unlinking, so m_head.m_pPrev already names the last remaining part.
    if (m_pCurrentPart == part)
        m_pCurrentPart = m_head.m_pPrev != &m_head ? m_head.m_pPrev : nullptr;
    m_partPool.Free(part);
    --m_nParts;
}

CContourPart* CContour::RemovePart(CContourPart* part)
{
    if (!part)
        part = FirstPart();
    if (!part || !Contains(part))
        return nullptr;
    part->DeleteLastChain();
    // A part that still has segments goes back without new totals, so the caller has to run
    // Recalculate; below it runs because the part is gone.
    if (part->m_pFirst)
        return part;
    FreePart(part);
    Recalculate();
    return nullptr;
}

void CContour::Recalculate()
{
    m_nFlags &= ~(HasEntered | SomeClosed);
    m_dLength = m_dArea = 0.0;
    for (CContourPart* p = FirstPart(); p; p = NextPart(p)) {
        p->Recalculate(true);
        if (p->m_nFlags & CContourPart::HasEntered)
            m_nFlags |= HasEntered;
        if (p->IsClosed())
            m_nFlags |= SomeClosed;
        m_dLength += p->m_dLength;
        // Areas are signed, so a clockwise part subtracts: parts of 10 and -3 give 7.
        m_dArea += p->m_dArea;
    }
}

int CContour::GetCloseState() const
{
    if (m_nParts == 0)
        return 1;
    // Relies on the flags of the last Recalculate. Two or more parts that are all open fall
    // through to 0.
    if (m_nParts == 1 && !(m_nFlags & SomeClosed)) {
        const CContourSegment* last = FirstPart() ? FirstPart()->GetLastSegment() : nullptr;
        return last && last->m_end.kind == CHitResult::Vertex ? 2 : 3;
    }
    return (m_nFlags & SomeClosed) && !(m_nFlags & HasEntered) ? 4 : 0;
}

void CContour::Scale(double c)
{
    if (m_nParts == 0)
        return;
    // A radius of 0 stays 0, so straight segments remain straight. The pick tolerance is not
    // scaled; the owner sets it with SetPickTolerance.
    const auto f = [c](float& v) { v = static_cast<float>(v * c); };
    for (CContourPart* p = FirstPart(); p; p = NextPart(p)) {
        for (CContourSegment* s = p->m_pFirst; s; s = s->m_pNext) {
            f(s->x0), f(s->y0), f(s->x1), f(s->y1), f(s->cx), f(s->cy), f(s->radius);
        }
        p->m_dLength *= c;
        p->m_dArea *= c * c;
    }
    m_dLength *= c;
    m_dArea *= c * c;
}

void CContour::CopyFrom(const CContour& other)
{
    for (const CContourPart* q = other.FirstPart(); q; q = other.NextPart(q)) {
        CContourPart* p = AddPart();
        p->m_nFlags = q->m_nFlags & (CContourPart::HasEntered | CContourPart::Closed);
        p->m_dLength = q->m_dLength;
        p->m_dArea = q->m_dArea;
        for (const CContourSegment* t = q->m_pFirst; t; t = t->m_pNext) {
            CContourSegment* s = p->AddSegment();
            // The assignment below also copies the source's links, which point into the other
            // contour's pool, so both are put right afterwards. m_pSide is kept: both contours
            // refer to the same edge records.
            CContourSegment* prev = s->m_pPrev;
            *s = *t;
            s->m_pPrev = prev;
            s->m_pNext = nullptr;
        }
    }
    // Flags and totals are taken over, not added, so they describe the result when this contour
    // was empty before; otherwise Recalculate has to follow.
    m_nFlags = (m_nFlags & ~(HasEntered | SomeClosed)) | (other.m_nFlags & (HasEntered | SomeClosed));
    m_nLastAction = other.m_nLastAction;
    m_dLength = other.m_dLength;
    m_dArea = other.m_dArea;
    m_pLastPickedBlock = nullptr;
}
