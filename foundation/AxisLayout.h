// Axis layout of the program's x-y graphs: the graph windows (CAxesView) and
// the graph control of dialogs (CGraphCtrl) place their two axes the same way.
//
// LayoutAxes takes both value ranges and the pixel size of the whole graph
// area and decides, in at most ten passes, the tick step of each axis, a
// common power of ten shown in the axis title when the numbers would be too
// large or too small, the margins the labels and titles need, which ticks
// carry labels, and the transform from values to pixels:
//
//   CAxisLayout axes[2];            // x axis, then y axis
//   axes[0].pszName = "x"; ...
//   int labels = 1;
//   double scale[2], offset[2];
//   LayoutAxes(0, 0, 1, 1, width, height, titleX, titleY, labels, axes, scale, offset);
//   // a value v lies at v * scale + offset pixels from the axis start
//
// Sizes are given in points and converted with the program-wide resolution
// factors g_fPixPerPtX / g_fPixPerPtY of the device being laid out for, so
// one layout serves the screen, the printer and pictures.  The graphs set
// the factors before every layout; they belong to the interface thread.
//
// Ratios are rounded with a nudge: values within a relative 2^-23 of an
// integer count as that integer (NudgedFloor, NudgedCeil).
#pragma once

#include <string>

#include "foundation/MarkupText.h"
#include "platform/core/DrawSurface.h"

struct CAxisLayout {
    double dMin = 0, dMax = 0;     // the value range given to the layout
    double dFirst = 0, dLast = 0;  // first and last tick, divided by 10^nExponent
    double dStep = 0;              // tick step, same scaling
    int nExponent = 0;             // common power of ten of the labels; 0 when none
    int nTickPixels = 0;           // pixels per tick interval
    int nTicks = 0;                // number of tick intervals
    int nNearMargin = 0;           // pixels before the axis start (x: left, y: below)
    int nFarMargin = 0;            // pixels after its end (x: right, y: above)
    // During layout the base far margin; afterwards the far margin less the
    // overhang of the last label.
    int nFarFree = 0;
    int nLength = 0;               // axis length in pixels, whole tick intervals
    int nLabelSize = 0;            // x: width of a label, y: height of a label
    int nFirstLabel = 0;           // index of the first labelled tick
    int nLabelEvery = 0;           // a label on every n-th tick
    // From the step choice: 2 when the step is 5 times a power of ten, 1 when
    // it is 1 times one; after the label choice a major tick every n-th tick.
    int nMajorEvery = 0;
    const char* pszName = "";      // markup text; held by pointer
    const char* pszUnit = "";      // markup text; held by pointer
};

// Pixels per point of the device being laid out for (LOGPIXELS / 72).
extern float g_fPixPerPtX;
extern float g_fPixPerPtY;

// floor(x + |x| 2^-23) and ceil(x - |x| 2^-23).
double NudgedFloor(double x);
double NudgedCeil(double x);

// Sets dFirst, dLast, dStep, nTickPixels, nTicks and nMajorEvery from dMin,
// dMax and nLength, trims nLength to whole intervals and adds the rest to
// nFarMargin.  An empty range around zero (0 .. 0) becomes 0 .. 1, a range
// with a non-finite bound 0 .. 1 as well; a reversed range is turned round.
void ChooseTickStep(CAxisLayout& axis);
// Sets nLabelEvery, nFirstLabel and, when nMajorEvery is 1, nMajorEvery.
// `gap`: the least free pixels between two labels.
void ChooseLabelInterval(CAxisLayout& axis, int gap);

// The layout of both axes (axes[0] x, axes[1] y) in a graph area of
// `width` x `height` pixels with title sizes `titleX` (c) and `titleY` (d)
// in points.  `labels` is set to 1 and cleared when labels do not fit; once
// cleared it stays cleared.  Scale and offset per axis map values to pixels
// from the axis start; when an axis got no length they are 1 and 0.5 (and
// must not be drawn with).  `passes`, when given, receives the number of
// passes made (at most 10).
void LayoutAxes(float xMin, float yMin, float xMax, float yMax, int width, int height, int titleX, int titleY,
                int& labels, CAxisLayout axes[2], double scale[2], double offset[2], int* passes = nullptr);

// Axis lines, ticks and grid in plot coordinates (origin at the plot's
// bottom-left corner, y up, one unit per device pixel).  Flags: bit 0 a
// dotted grid at the major ticks, bit 1 a closed box with mirrored ticks.
inline constexpr int kAxesGrid = 1;
inline constexpr int kAxesBox = 2;
void DrawAxesGrid(fw::DrawSurface& dc, int labels, const CAxisLayout axes[2], int flags);
// The tick numbers, origin at the bottom-left corner of the graph area, y up.
// On the screen they take the face of `font`, the font of the window that
// draws them; printers and pictures a scalable face.
void DrawAxisLabels(fw::DrawSurface& dc, const CAxisLayout axes[2], int width, int height,
                    const CMarkupScreenFont& font = {});
// The two titles, origin at the bottom-left corner of the graph area, y down,
// in `font` as DrawAxisLabels takes it.
void DrawAxisTitles(const CAxisLayout axes[2], fw::DrawSurface& dc, int width, int height,
                    const CMarkupScreenFont& font = {});

// The title of an axis as markup: the name, then "*10{+e}" (without the
// '*' when there is no name) for a non-zero exponent, then the unit.
std::string AxisTitleText(const CAxisLayout& axis);
// The label of tick `index`: "%.*f" with the axis's decimals, in the C
// locale, without a sign on zero.
std::string AxisTickLabel(const CAxisLayout& axis, int index);
// Decimals of the labels: 0 for a step of at least 1, else trunc(0.5 - log10(step)).
int AxisLabelDecimals(const CAxisLayout& axis);
// True when tick `index` carries a label.
bool IsLabelledTick(const CAxisLayout& axis, int index);
