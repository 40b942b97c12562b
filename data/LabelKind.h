// The three kinds of labels.  Every label list, data file section and
// clipboard record uses this order, and label-kind values in files and on the
// clipboard are checked with IsValidLabelKind before use.
#pragma once

enum LabelKind : int {
    LabelBlock = 0,
    LabelEdge = 1,
    LabelVertex = 2,
};
inline constexpr int kLabelKindCount = 3;

constexpr bool IsValidLabelKind(int kind) { return kind >= 0 && kind < kLabelKindCount; }
