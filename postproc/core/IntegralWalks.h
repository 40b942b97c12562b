// The two walks of the integral engine (IntegralQuantities.cpp ties them to
// the family's finishing): each adds the family's integrands to the vector
// in model units and leaves the finishing to the caller.
//
// Interface thread only (the walks set the document's current block and
// use its marks and buffer).
#pragma once

#include "postproc/core/IntegralQuantities.h"

// Every walker step of every part of the contour, through the mesh of the
// blocks it crosses (IntegralContourWalk.cpp).
void WalkContour(ShowDoc& doc, int id, const CContour& contour, IntegralVector& v);
// Every triangle of the blocks the contour selects, and the inner part of
// the blocks its entered first part crosses (IntegralRegionWalk.cpp).
// False when a crossed block could not be clipped: the sum so far stands.
bool WalkRegion(ShowDoc& doc, int id, const CContour& contour, IntegralVector& v);
