// The derivatives of the electrostatic field strength at the mesh nodes,
// recovered once when the results open: a weighted least-squares fit of the
// field vector over each node's mesh neighbours (weights 1 / |d|^3), kept
// per material sector at vertices and per side on interface edges.  They
// feed the field-gradient quantities (Gxx, Gyy, Gxy in V/m^2).
//
// A node whose neighbours lie on one line (or that has a single neighbour)
// has no defined gradient: it gets 0.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "postproc/core/ShowDoc.h"

// The seven weighted sums of a node over its ring: S dx^2, S dy^2, S dx dy,
// S dEx dx, S dEx dy, S dEy dx, S dEy dy (d = neighbour - node, E the field
// vector, the first two sector floats after the node's value).
using CGradientSums = std::array<double, 7>;

CGradientSums LeastSquaresRingSums2(const CResultNode& node, int nodeFloats);

// Gxx, Gyy, Gxy from the sums; `unitsPerMetre` turns the model-unit
// distances into metres.  Zeros when the normal matrix is singular.
std::array<float, 3> SolveGradient2x2(const CGradientSums& sums, double unitsPerMetre);

// The sums that wait for every block: per side (edge * 2 + side) the sums of
// its start vertex within its block, per edge inner node the sums of both
// blocks of an edge that is not an interface.
struct ShowDoc::GradientWork {
    std::vector<CGradientSums> sides;
    std::vector<std::vector<CGradientSums>> edgeNodes;
};

std::unique_ptr<ShowDoc::GradientWork> MakeGradientWork(const ShowDoc& doc);
