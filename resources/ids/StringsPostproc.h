// String-table ids of the postproc subsystem (texts in resources/strings/).
#pragma once

// The template strings of the results windows (also their menus' ids).
inline constexpr int IDR_RESULTS_FIELD_TEMPLATE = 137;  // "Postprocessing"
inline constexpr int IDR_RESULTS_PLOT_TEMPLATE = 138;   // "XY-Plot"
inline constexpr int IDR_RESULTS_TABLE_TEMPLATE = 139;  // "Table"

// Quantity texts, one string per problem type (base + type), one line per
// quantity: names, units (with "@m" for the length unit) and symbols (markup,
// with "@x", "@y" for the coordinate names).
inline constexpr int IDS_QUANTITY_NAMES = 35060;
inline constexpr int IDS_QUANTITY_UNITS = 35070;
inline constexpr int IDS_QUANTITY_SYMBOLS = 35080;
// Time-harmonic value-kind labels of quantity q (35090 + q): momentary, RMS
// or average, peak.
inline constexpr int IDS_VALUE_KINDS = 35090;

// The Field View dialogs' refusals.
inline constexpr int IDS_GRADES_TOO_FEW = 35150;
inline constexpr int IDS_GRADES_TOO_MANY = 35151;
inline constexpr int IDS_CELL_NOT_POSITIVE = 35152;
inline constexpr int IDS_LINE_STEP_NOT_POSITIVE = 35153;
inline constexpr int IDS_RANGE_NOT_INCREASING = 35154;
