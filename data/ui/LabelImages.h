// The icons of the label trees, drawn by the program (sixteen pixels, with a
// double-size form for dense screens), by index:
//
//   0            a closed branch
//   1            an open branch
//   kind·3 + 2   a defined label with properties (also an empty branch's placeholder)
//   kind·3 + 3   a label that a model uses but no data file defines
//   kind·3 + 4   a defined label without properties
//
// kind: block 0 (a shaded region), edge 1 (a segment between two vertices),
// vertex 2 (a point).
#pragma once

#include <vector>

#include <QIcon>

inline constexpr int kLabelImageCount = 11;
inline constexpr int kImageBranchClosed = 0;
inline constexpr int kImageBranchOpen = 1;

// The image of a label of `kind`: defined with properties, defined without, or undefined.
constexpr int DefinedLabelImage(int kind, bool hasProperties) { return kind * 3 + (hasProperties ? 2 : 4); }
constexpr int UndefinedLabelImage(int kind) { return kind * 3 + 3; }

std::vector<QIcon> CreateLabelImages();
