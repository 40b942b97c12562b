// The contour commands of the field window (Change Direction, Clear, Close,
// Delete Last), their enabling and texts, and the text helpers of the
// Contour Editing dialog (the arc angle, polar points).
//
// The field window binds the commands to its menu and calls these
// functions with itself as the host; the dialog uses the same functions
// for its Delete Last and Change Direction buttons.  After every change
// the contour is recalculated and the host tells the other views.
//
// Interface thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/DrawSurface.h"
#include "postproc/core/Contour.h"

class CFieldDrawView;
class ShowDoc;

// What the commands need of the field window.
class CContourCommandHost {
public:
    virtual ~CContourCommandHost() = default;
    virtual ShowDoc& ContourDocument() = 0;
    // The surface the contour is XOR-drawn on now; null: nothing is drawn
    // (the next paint shows the contour as it is).
    virtual CFieldDrawView* ContourDrawView() = 0;
    virtual fw::Pen ContourPen() const = 0;
    // The contour changed: the other views of the document follow it.
    virtual void ContourChanged() = 0;
};

// --- enabling and texts ---------------------------------------------------------

struct CContourCommandState {
    bool enabled = false;
    bool checked = false;
    std::string text;   // empty: the menu's own text
};
// Add Lines: close state 1, 2 or 3.
bool CanAddContourLines(const CContour& contour);
// Change Direction and the X-Y plot: exactly one part.
bool HasOnePart(const CContour& contour);
// Clear: some part.
bool CanClearContour(const CContour& contour);
// Close: close state 2 or 3.
bool CanCloseContour(const CContour& contour);
// Pick Elements: enabled for close states 1 to 4, checked in pick mode
// (never while zooming in), the text naming what may be picked.
CContourCommandState PickElementsState(const CContour& contour, bool pickMode, bool zoomInMode);
// Delete Last: enabled from last action 3 on, the text naming the action.
CContourCommandState DeleteLastState(const CContour& contour);

// --- commands ---------------------------------------------------------------------

// Reverses every part.
void ContourChangeDirection(CContour& contour, CContourCommandHost& host);
void ContourClear(CContour& contour, CContourCommandHost& host);
// Closes the one part with a line or an arc of `degrees` back to its start;
// false (nothing done) unless the contour is one part with segments.
bool ContourClose(CContour& contour, CContourCommandHost& host, double degrees);
// Undoes the last action; with `blocks` clear a picked block is not undone.
void ContourDeleteLast(CContour& contour, CContourCommandHost& host, bool blocks = true);
// The last action after an edit: by the last segment of a single part.
int LastActionOfSinglePart(const CContour& contour);

// --- the arc angle and polar points ------------------------------------------------

// An arc angle typed by the user: one number in the C locale, then nothing
// or the degree sign (blanks around both allowed); not-a-number and
// infinities refused.  The result is reduced modulo 360 (keeping its sign).
std::optional<double> ParseArcAngle(std::string_view text);
// "%g" and the degree sign.
std::string FormatArcAngle(double degrees);
// The angle box entry (0, 90, 180, 270 degrees) with this angle, or -1.
int ArcAngleEntry(double degrees);
inline constexpr double kArcAngleEntries[4] = {0.0, 90.0, 180.0, 270.0};
// Radius and angle in degrees to a point, exact on the axes.
CPointD PolarToPoint(double radius, double degrees);
// A point to radius and polar angle in degrees, the angle in (-180, 180].
void PointToPolar(CPointD p, double& radius, double& degrees);
