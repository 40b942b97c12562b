// Ids of the local-values window: its commands, menus and strings (texts
// in resources/strings/postproc-values.txt, menus at the end of
// resources/menus/postproc.menu).
#pragma once

// Commands of the window's context menu besides the field picture's own.
inline constexpr int ID_VALUES_COLOR_PLOT = 35560;
inline constexpr int ID_VALUES_VECTOR_PLOT = 35561;
inline constexpr int ID_VALUES_EQUILINES = 35562;
inline constexpr int ID_VALUES_EDIT_POINT = 35563;
inline constexpr int ID_VALUES_DEFORMED_BOUNDARY = 35564;
inline constexpr int ID_VALUES_DEFORMED_SHAPE = 35565;
inline constexpr int ID_VALUES_TENSOR_PLOT = 35566;

// Context menus: scalar and harmonic families, stress family.
inline constexpr int IDR_VALUES_MENU = 180;
inline constexpr int IDR_VALUES_STRESS_MENU = 181;

// Strings.
inline constexpr int IDS_VALUES_PHASE_LABEL = 35037;  // the phase line of a complex value
inline constexpr int IDS_VALUES_ROOT = 35050;         // prompt, miss, after a pick (empty)
inline constexpr int IDS_VALUES_BAD_POINT = 35051;
inline constexpr int IDS_VALUES_COORDINATES = 35112;
inline constexpr int IDS_VALUES_RMS = 35113;
inline constexpr int IDS_VALUES_AVERAGE = 35114;
inline constexpr int IDS_VALUES_SCALAR = 35115;
inline constexpr int IDS_VALUES_PEAK = 35116;
inline constexpr int IDS_VALUES_COMPLEX = 35117;
inline constexpr int IDS_VALUES_MOMENTARY = 35118;
inline constexpr int IDS_VALUES_STRESSES = 35119;
inline constexpr int IDS_VALUES_STRAINS = 35121;
inline constexpr int IDS_VALUES_FAILURE = 35122;
inline constexpr int IDS_VALUES_GRADIENT = 35123;
inline constexpr int IDS_DEGREES = 810;               // "deg"
