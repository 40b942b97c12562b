// What the Selection Properties sheet reads and applies, apart from its
// windows: the label choices of a page, the spacing text rules and the
// changes that OK passes to the model.
//
//   CSelectionStats stats;
//   doc.GetSelectionStats(stats);
//   CSelectionSheetChoice choice;     ... filled by the sheet ...
//   ApplySelectionSheet(doc, stats, choice);
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CModelDoc;
struct CSelectionStats;

// Kinds of the sheet's pages.
enum : int { SK_BLOCKS = 0, SK_EDGES = 1, SK_VERTICES = 2, SK_SUMMARY = 3 };

// What the user left in the sheet when it was closed with OK.
struct CSelectionSheetChoice {
    // The last active page's spacing mode (0 Automatic, 1 Manual, negative:
    // neither) and value; no page of kind 0 to 2 activated: mode -1.
    int spacingMode = -1;
    double spacing = 0.0;
    // Per kind (blocks, edges, vertices): the label text of its page, when
    // it has one.
    bool hasPage[3] = {false, false, false};
    std::string labels[3];
};

// The spacing as the sheet shows it: FormatNumber(value, -8, 4) when it is
// positive, else empty.
std::string FormatSpacing(double value);

// Checks a typed spacing: 0 when valid, with `value` the number (-1.0 for an
// empty text); else the id of the warning ("Please enter a number",
// "Spacing must be positive").  Blanks around the number are allowed; the
// number reads in the C locale, nan, inf and hexadecimal refused.
int CheckSpacingText(std::string_view text, double& value);

// The label of a model ordinal (empty when out of range).
std::string ModelLabelName(const CModelDoc& doc, int ordinal);

// The names a page's label box lists, after its "(none)": the model's labels
// that items of the kind use (the usage bits must be current), then each of
// `extra` that is not already listed byte for byte.  Names that differ only
// in letter case are both listed.
std::vector<std::string> SelectionLabelChoices(const CModelDoc& doc, int kind, const std::vector<std::string>& extra);

// The text a kind's label box starts from: empty for differing labels (-2),
// `none` for no label (-1), else the label's name.
std::string StartLabelText(const CModelDoc& doc, int label, const std::string& none);

// Applies OK: the spacing when the mode or value changed, then the labels of
// the kinds whose text changed (`none` removes the label), through
// SetSelectionSpacing and SetSelectionLabels.
void ApplySelectionSheet(CModelDoc& doc, const CSelectionStats& stats, const CSelectionSheetChoice& choice,
                         const std::string& none);

// The sheet of the user interface: shows it for the stats and fills the
// choice; true on OK.
using SelectionSheetRunner =
    std::function<bool(CModelDoc& doc, const CSelectionStats& stats, CSelectionSheetChoice& choice)>;
void SetSelectionSheetRunner(SelectionSheetRunner runner);
const SelectionSheetRunner& GetSelectionSheetRunner();
