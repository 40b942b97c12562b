// The contour commands and the text helpers of the Contour Editing dialog.
#include "postproc/core/ContourCommands.h"

#include <cmath>

#include "foundation/FloatParse.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "platform/core/StringTable.h"
#include "postproc/core/ContourDrawing.h"
#include "postproc/core/ShowDoc.h"
#include "resources/StringIds.h"

namespace {

// Edits a contour for the field window and keeps its XOR picture, its derived values and the other
// views in step. A command that alters drawn geometry draws the old state to erase it, changes and
// recalculates the contour, then draws the new state; closing adds just the new segment.
// m_nLastAction is the state shared between commands: it tells a later Delete Last what to take
// back and selects its menu text. The remaining helpers convert typed angles and polar
// coordinates.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr std::string_view kDegreeSign = "\xC2\xB0";

void DrawAll(CContour& contour, CContourCommandHost& host)
{
    if (CFieldDrawView* view = host.ContourDrawView())
        DrawContourXor(contour, *view, host.ContourPen());
}

bool OnePartWithSegments(const CContour& contour)
{
    // The count is tested before the pointers, so callers can use FirstPart() and its last segment
    // without checks of their own.
    return contour.m_nParts == 1 && contour.FirstPart() && contour.FirstPart()->m_pFirst;
}

}  // namespace

// --- enabling and texts ---------------------------------------------------------

bool CanAddContourLines(const CContour& contour)
{
    const int s = contour.GetCloseState();
    return s >= 1 && s <= 3;
}

bool HasOnePart(const CContour& contour) { return contour.m_nParts == 1; }
bool CanClearContour(const CContour& contour) { return contour.m_nParts > 0; }

bool CanCloseContour(const CContour& contour)
{
    const int s = contour.GetCloseState();
    return s == 2 || s == 3;
}

CContourCommandState PickElementsState(const CContour& contour, bool pickMode, bool zoomInMode)
{
    CContourCommandState st;
    const int s = contour.GetCloseState();
    st.checked = !zoomInMode && pickMode;
    st.enabled = s >= 1 && s <= 4;
    // The close state itself is the index into the text list, also when the command is disabled.
    st.text = GetListItem(fw::LoadString(IDS_CONTOUR_PICK_TEXTS), s);
    return st;
}

CContourCommandState DeleteLastState(const CContour& contour)
{
    CContourCommandState st;
    const int action = contour.m_nLastAction;
    st.enabled = action >= kActionLine;
    const std::string texts = fw::LoadString(IDS_CONTOUR_DELETE_LAST);
    // Item 0 serves the disabled command. Otherwise item 1 is followed by the action's name,
    // counted from kActionLine, which takes name 0.
    if (!st.enabled)
        st.text = GetListItem(texts, 0);
    else
        st.text = GetListItem(texts, 1) + GetListItem(fw::LoadString(IDS_CONTOUR_LAST_ACTIONS), action - kActionLine);
    return st;
}

int LastActionOfSinglePart(const CContour& contour)
{
    if (!OnePartWithSegments(contour))
        return kActionNone;
    return contour.FirstPart()->GetLastSegment()->IsEntered() ? kActionLine : kActionEdge;
}

// --- commands ---------------------------------------------------------------------

void ContourChangeDirection(CContour& contour, CContourCommandHost& host)
{
    DrawAll(contour, host);
    for (CContourPart* p = contour.FirstPart(); p; p = contour.NextPart(p))
        p->Reverse();
    // The redraw chooses between fill and segments from the closed flags and the area, so these
    // must be fresh before it.
    contour.Recalculate();
    DrawAll(contour, host);
    contour.m_nLastAction = LastActionOfSinglePart(contour);
    host.ContourChanged();
}

void ContourClear(CContour& contour, CContourCommandHost& host)
{
    // One draw is enough: it erases the old picture, and an empty contour has nothing to show.
    DrawAll(contour, host);
    contour.Clear();
    host.ContourChanged();
}

bool ContourClose(CContour& contour, CContourCommandHost& host, double degrees)
{
    if (!OnePartWithSegments(contour))
        return false;
    CContourPart* p = contour.FirstPart();
    const CContourSegment* first = p->m_pFirst;
    const CContourSegment* last = p->GetLastSegment();
    // Copied before the part grows. The closing segment runs from the last end to the first start,
    // so endRef is passed before startRef.
    const CHitResult startRef = first->m_start, endRef = last->m_end;
    CContourSegment* s = p->AddLineOrArc(last->x1, last->y1, endRef, first->x0, first->y0, startRef,
                                         degrees * kRadiansPerDegree);
    CFieldDrawView* view = host.ContourDrawView();
    // Must come before the switch to the filled form below, which XORs out the segments, this one
    // included.
    if (view)
        DrawContourSegment(*s, *view, host.ContourPen());
    contour.Recalculate();
    if (view && p->IsClosed() && p->m_dArea > 0.0)
        SwitchContourPartForm(*p, *view, host.ContourPen());
    contour.m_nLastAction = kActionClose;
    host.ContourChanged();
    return true;
}

void ContourDeleteLast(CContour& contour, CContourCommandHost& host, bool blocks)
{
    const int action = contour.m_nLastAction;
    CContourPart* first = contour.FirstPart();
    const bool severalFold = contour.m_nParts > 1 || (first && first->IsClosed() && first->m_dArea > 0.0);
    CFieldDrawView* view = host.ContourDrawView();
    if ((action == kActionLine || action == kActionEdge || action == kActionClose) && first) {
        if (view) {
            // For a part shown as a fill, the switch leaves its single segments on the surface, so
            // that the last one can be XORed out by itself.
            if (severalFold)
                SwitchContourPartForm(*first, *view, host.ContourPen());
            if (const CContourSegment* last = first->GetLastSegment())
                DrawContourSegment(*last, *view, host.ContourPen());
        }
        contour.RemovePart(first);
        contour.Recalculate();
        host.ContourChanged();
        contour.m_nLastAction = LastActionOfSinglePart(contour);
    } else if (action == kActionBlock && blocks) {
        if (contour.m_nParts == 1 && first && first->m_dArea < 0.0)
            first->Reverse();
        if (view)
            DrawAll(contour, host);
        contour.AddBlockBoundary(host.ContourDocument(), contour.m_pLastPickedBlock);
        contour.Recalculate();
        if (view)
            DrawAll(contour, host);
        host.ContourChanged();
        contour.m_nLastAction = kActionNone;
    } else if (action != kActionBlock) {
        // Reached for an action with nothing to take back. A picked block with blocks clear enters
        // no branch and keeps its last action, so a later call can still undo it.
        contour.m_nLastAction = kActionNone;
    }
    contour.Recalculate();
}

// --- the arc angle and polar points ------------------------------------------------

std::optional<double> ParseArcAngle(std::string_view text)
{
    double value = 0.0;
    if (!ParseDegreesText(text, value))
        return std::nullopt;
    // fmod keeps the sign of the typed value: 725 gives 5, -450 gives -90, and -360 gives -0,
    // which the next line turns into 0.
    const double r = std::fmod(value, 360.0);
    return r == 0.0 ? 0.0 : r;   // no "-0"
}

std::string FormatArcAngle(double degrees) { return fw::FormatPrintf("%g", degrees) + std::string(kDegreeSign); }

int ArcAngleEntry(double degrees)
{
    // The comparison is exact and knows no equivalent angles: -90 gives -1, not the entry for 270.
    for (int i = 0; i < 4; ++i)
        if (degrees == kArcAngleEntries[i])
            return i;
    return -1;
}

CPointD PolarToPoint(double radius, double degrees) { return {radius * CosDeg(degrees), radius * SinDeg(degrees)}; }

void PointToPolar(CPointD p, double& radius, double& degrees)
{
    radius = std::hypot(p.x, p.y);
    degrees = std::atan2(p.y, p.x) * 57.29577951308232;
    // atan2 yields -180 for a negative x with y at -0 or just below zero; moving it to 180 keeps
    // the range half open.
    if (degrees <= -180.0)
        degrees += 360.0;
    // On the axes the exact angle replaces the product of two rounded factors, so that
    // ArcAngleEntry can match it.
    if (p.y == 0.0 && p.x < 0.0)
        degrees = 180.0;
    if (p.x == 0.0 && p.y != 0.0)
        degrees = p.y > 0.0 ? 90.0 : -90.0;
}
