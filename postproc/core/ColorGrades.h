// The colour scale of the field pictures and their legends: how a value maps
// to a grade, how a grade maps to a colour, the table of grade colours that
// stands for a view's palette, and the fills that paint a polygon, a block's
// area or a legend box in a grade colour.  Picture and legend call the same
// functions, so a grade has one colour in both.
//
// N grades (at least 3) cover a range lo..hi: grade 0 takes the values up to
// and including lo, grades 1..N - 2 the range in steps of (hi - lo) / (N - 2)
// (the level lo + k step is the top of grade k), grade N - 1 the values above
// hi.  Colours run between the two ends of the colour scale of the current
// pen-and-brush set (CDrawStyles): the end colour is grade 0's, the start
// colour the top grade's.
#pragma once

#include <vector>

#include "foundation/DrawStyles.h"
#include "platform/core/DrawSurface.h"

// The grade of a value; NaN gives 0.  An empty range (lo = hi) holds one
// value, lo, which is grade 0 as everywhere, without dividing by zero; the
// result always lies in 0..N - 1 (a value at hi is N - 2 even where the
// division rounds up).
int ColorGradeIndex(double value, double lo, double hi, int n);

// The hue of the colour scale bent by the correction table (degrees): below 0
// (and NaN) gives 0, above 360 gives 360.
double HueCorrection(double hue);
// hue in degrees (-1: none, a grey), saturation and value 0..1.
fw::Color HsvToRgb(double hue, double saturation, double value);
// The colour of grade k of n between the scale ends `low` (grade 0) and
// `high` (grade n - 1).
fw::Color GradeColor(int k, int n, const CHsvColor& low, const CHsvColor& high);
// The same with the ends of the current pen-and-brush set.
fw::Color GradeColor(int k, int n);

// The grade colours of a view: n = N entries, fewer when the device's palette
// holds fewer (`paletteSize`); a device without a palette (0) leaves the table
// alone and answers false.  Entry i has the colour of grade i of n.
bool MakeGradePalette(std::vector<fw::Color>& palette, int grades, int paletteSize);

// A device rectangle (logical units of the surface) in the colour of grade k
// of n, outlined in black when `outline` is set (the legend's boxes).
void FillGradeRect(fw::DrawSurface& dc, const fw::Rect& rect, int k, int n, bool outline);
// A polygon of logical points in the colour of grade k of n, without outline.
void FillPolygonGrade(fw::DrawSurface& dc, const std::vector<fw::Point>& points, int k, int n);
// The area inside a closed outline of logical points in the colour of grade
// k of n: the outline becomes the clip and the clip box is filled, so one
// fill serves a whole block whatever its shape.
void FillOutlineGrade(fw::DrawSurface& dc, const std::vector<fw::Point>& outline, int k, int n);
