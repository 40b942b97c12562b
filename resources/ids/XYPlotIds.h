// Ids of the X-Y plot along the contour: its commands, menus, frame
// resource, the XY-Plot Curves dialogs and their controls, and its strings.
#pragma once

// Commands (menu 138, context menu 176; the legend's menu 1079).
inline constexpr int ID_XY_PLOT_CURVES = 35521;

// Menus and frames.
inline constexpr int IDR_XY_PLOT_CONTEXT_MENU = 176;
inline constexpr int IDR_XY_LEGEND_CONTEXT_MENU = 1079;
inline constexpr int IDR_XY_LEGEND_FRAME = 1082;  // "Curves for "
// The side bars of a plot frame.
inline constexpr int ID_XY_PLOT_LEFT_BAR = 59424;
inline constexpr int ID_XY_PLOT_RIGHT_BAR = 59425;

// The XY-Plot Curves dialogs, by problem type.
inline constexpr int IDD_XY_CURVES_CF = 1053;
inline constexpr int IDD_XY_CURVES_ES = 1054;
inline constexpr int IDD_XY_CURVES_HARMONIC = 1055;
inline constexpr int IDD_XY_CURVES_HT = 1056;
inline constexpr int IDD_XY_CURVES_MS = 1057;
inline constexpr int IDD_XY_CURVES_STRESS = 1058;

inline constexpr int IDC_XY_MARKERS = 1123;
inline constexpr int IDC_XY_GRIDLINES = 1095;
inline constexpr int IDC_XY_GROUP_FIRST = 1200;   // one radio per group: 1200 + i
inline constexpr int IDC_XY_KIND_FIRST = 1210;    // harmonic: momentary, RMS, peak
inline constexpr int IDC_XY_MAXIMUM = 1109;
inline constexpr int IDC_XY_MAXIMUM_UNIT = 35005;
inline constexpr int IDC_XY_MINIMUM = 1111;
inline constexpr int IDC_XY_MINIMUM_UNIT = 35004;
inline constexpr int IDC_XY_SUGGEST = 1110;
inline constexpr int IDC_XY_AVAILABLE = 1121;
inline constexpr int IDC_XY_SHOWN = 1122;
inline constexpr int IDC_XY_ADD = 1047;
inline constexpr int IDC_XY_ADD_ALL = 1118;
inline constexpr int IDC_XY_DELETE = 4;
inline constexpr int IDC_XY_DELETE_ALL = 1078;

// Strings.
inline constexpr int IDS_XY_X_TITLE = 35533;        // "L (\n@m)": the horizontal axis' name and unit
