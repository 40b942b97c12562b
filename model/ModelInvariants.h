// Consistency checks of a model's topology, for tests and debugging: every
// rule of ModelRecords.h that holds between two kernel operations.
//
//   EXPECT_EQ(CheckModelInvariants(doc), "");
//
// Checked: pool counts and an empty pending queue; every pointer names a live
// record of the right pool; rings closed, made of the sides that leave the
// vertex, and sorted clockwise; point vertices exactly those without edges,
// each with its point block; contours closed, every side carrying its
// contour's block, every side in exactly one contour; degenerate and part
// flags; regions counter-clockwise, holes clockwise; hole chains (owner =
// chain head, no hole of a hole, every hole in its owner's chain once); each
// hole inside its owner's region and outside every other; label indices;
// Euler's relation V - E + F = 1 + C (F: regions, parts and the outer block,
// C: hole and point contours, one per connected piece).  The parts of a
// meshed block (chained to it, cut off by cut edges) count as regions.
#pragma once

#include <string>

class CModelDoc;

// The first problems found (one per line), or "" when the model is consistent.
std::string CheckModelInvariants(const CModelDoc& doc);

// Geometric consistency of a planar subdivision, with the document's
// tolerance: no two edges cross and no vertex lies on an edge that does not
// end at it.  Quadratic; for small test models.
std::string CheckModelGeometry(const CModelDoc& doc);
