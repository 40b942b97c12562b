// The drawing pieces that the X-Y plot shares with its legend, through the
// drawing surface: the curve markers and the legend's printed form (also
// its picture on the clipboard and its share of an exported picture).
#pragma once

#include "platform/core/DrawSurface.h"
#include "postproc/core/XYPlotCurves.h"

class ShowDoc;

// The pen of a curve slot in the current pen-and-brush set (one colour per
// slot, monochrome: greys 15 apart from black).
fw::Pen CurvePen(int slot);
// The marker of a curve slot centred at (x, y): half size 1 mm in the
// surface's pixels, a black outline.  Colour sets: a circle filled with the
// slot's pen colour.  Monochrome sets: the fill by slot % 4 (black, grey,
// light grey, white), the shape by slot / 4 (circle, square, triangle with
// its apex up, apex down; circles beyond).  `yUp` tells which way is up.
void DrawCurveMarker(fw::DrawSurface& dc, int x, int y, int slot, bool yUp);

// The legend of a plot printed into `rect` (logical units, y down): the
// group's name at (e, h), then from line 4 for every shown quantity its
// symbol and, a line lower, a sample of its pen (with its marker when
// `markers`), two lines apart.  Units: points of the surface, half as large
// again for a picture (`picture`); h = 8 points, e = 6 points.  Nothing for
// an empty group.  The current pen-and-brush set is the caller's.
void PrintCurveLegend(fw::DrawSurface& dc, const ShowDoc& doc, const CurveGroup& group, const fw::Rect& rect,
                      bool picture, bool markers);
