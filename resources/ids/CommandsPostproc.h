// Command ids of the postproc subsystem (menu items, toolbar buttons, accelerators).
// Look a number up (git grep) before adding it.
#pragma once

// The field picture window (menu 137, context menu 175) and its legend (menu 1078).
inline constexpr int ID_POST_FIELD_PICTURE = 34002;
inline constexpr int ID_POST_LOCAL_VALUES = 34003;
inline constexpr int ID_POST_VALUES_CLOSE = 34004;
inline constexpr int ID_POST_LEGEND_CLOSE = 34006;    // the legend's "Close Legend"
inline constexpr int ID_POST_VALUES_END = 34007;
inline constexpr int ID_POST_SET_DEFAULT_RANGE = 32840;
inline constexpr int ID_POST_CONTOUR_CHANGE_DIRECTION = 35506;
inline constexpr int ID_POST_CONTOUR_CLEAR = 35507;
inline constexpr int ID_POST_CONTOUR_CLOSE = 35508;
inline constexpr int ID_POST_CONTOUR_PICK = 35509;
inline constexpr int ID_POST_CONTOUR_DELETE_LAST = 35511;
inline constexpr int ID_POST_CONTOUR_ADD_LINES = 35512;
inline constexpr int ID_POST_XY_PLOT = 35520;
inline constexpr int ID_POST_INTEGRAL_VALUES = 35522;
inline constexpr int ID_POST_TABLE = 35523;
inline constexpr int ID_POST_GRAY_SCALE = 35535;
inline constexpr int ID_POST_SAVE_STATUS = 35536;
inline constexpr int ID_POST_RESTORE_STATUS = 35537;
// File/Export Field: the results document's export wizard.
inline constexpr int ID_FILE_EXPORT_FIELD = 32712;

// Menus and frames of the field picture window.
inline constexpr int IDR_FIELD_CONTEXT_MENU = 175;
inline constexpr int IDR_LEGEND_CONTEXT_MENU = 1078;
inline constexpr int IDR_VALUES_FRAME = 1072;  // "Values for "
inline constexpr int IDR_LEGEND_FRAME = 1073;  // "Legend for "
// The side bars of a field frame.
inline constexpr int ID_FIELD_LEFT_BAR = 59424;
inline constexpr int ID_FIELD_RIGHT_BAR = 59425;
