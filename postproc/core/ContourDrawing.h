// Drawing the contour over the field picture.
//
// On screen the contour is drawn with XOR, so that drawing it a second time
// with the same geometry and form erases it: callers erase before they
// change a segment or a part and draw after.  Printing and picture export
// draw with copy.  Every segment carries a direction mark (an arrowhead
// whose tip lies at three quarters of the segment); a closed part with a
// positive area is shown as a filled region instead.
//
// The pen is the caller's (the contour pen of the view's drawing styles).
#pragma once

#include <vector>

#include "postproc/core/Contour.h"
#include "postproc/core/FieldPicture.h"

// The direction mark of one segment, in world units.
struct CLineStyle {
    CPointD P;          // base point on the segment
    CPointD A;          // tip offset: the tip is P + A
    CPointD W;          // width vector: the mark's back corners are P +- W/2
    CPointD T;          // notch offset: the notch is P + T
    double unit = 1.0;  // the pen's width in world units
    double factor = 0.75;
    double a = 0.0, w = 0.0, s = 0.0;   // the layout: mark length, width, notch distance

    // The mark's size for a length d (ArrowLayout).
    void SetArrowSize(double d);
    // Places the mark on a line or an arc (ComputeDirectionMark); false when
    // the piece is too short for one.
    bool PlaceArrow(const CContourSegment& piece);
    // The mark's polygon: notch, one back corner, tip, the other back corner.
    std::vector<CPointD> Polygon() const;
};

// The points of an arc from `from` to `to` round `centre` (from excluded,
// to included), stepping so that no chord strays from the circle by more
// than about a sixteenth of a device unit at `scale` device units per world
// unit; equal ends relative to the centre make a full circle.
std::vector<CPointD> ArcPolylinePoints(CPointD from, CPointD to, CPointD centre, bool clockwise, double scale);
// The same as lines from the current position on the view's surface.
void DrawArcPolyline(CFieldDrawView& view, CPointD from, CPointD to, CPointD centre, bool clockwise);

// Draws (or, a second time, erases) the whole contour.
void DrawContourXor(const CContour& contour, CFieldDrawView& view, const fw::Pen& pen);
// One part: a region when asked or when closed with a positive area, else segment by segment.
void DrawContourPart(const CContourPart& part, CFieldDrawView& view, const fw::Pen& pen, bool asRegion);
// Erases the part's old form and draws the other (after it was closed or opened).
void SwitchContourPartForm(CContourPart& part, CFieldDrawView& view, const fw::Pen& pen);
// The part as a filled region.
void DrawContourRegion(const CContourPart& part, CFieldDrawView& view, const fw::Pen& pen);
// One segment, or its whole picked chain, with its direction mark.
void DrawContourSegment(const CContourSegment& segment, CFieldDrawView& view, const fw::Pen& pen);
