// The table of values along the contour: its commands, menus, image kinds
// and dialogs (resources/menus/postproc.menu, resources/dialogs/table.dlg).
#pragma once

// Commands of the table window (menu 139, row popup 177, header popup 178).
inline constexpr int ID_TABLE_POINT = 35525;          // "Point to Table": no handler
inline constexpr int ID_TABLE_ROWS = 35526;
inline constexpr int ID_TABLE_COLUMNS = 35527;
inline constexpr int ID_TABLE_HIDE_COLUMN = 35530;
inline constexpr int ID_TABLE_FIT_HEADER = 35531;
inline constexpr int ID_TABLE_FIT_CONTENTS = 35532;
inline constexpr int ID_TABLE_COPY_HEADER = 32839;

inline constexpr int IDR_TABLE_ROW_MENU = 177;
inline constexpr int IDR_TABLE_HEADER_MENU = 178;

// Table Columns.
inline constexpr int IDD_TABLE_COLUMNS = 1063;
inline constexpr int IDC_TABLE_COLUMN_LIST = 1043;
inline constexpr int IDC_TABLE_TITLE_NAME = 1107;
inline constexpr int IDC_TABLE_TITLE_SYMBOL = 1108;
inline constexpr int IDC_TABLE_TITLE_UNIT = 1109;
inline constexpr int IDC_TABLE_SELECT_ALL = 1135;
inline constexpr int IDC_TABLE_CLEAR_ALL = 1136;
inline constexpr int IDC_TABLE_WIDTH_BY_VALUES = 1137;   // radio group: by values, by header
inline constexpr int IDC_TABLE_WIDTH_BY_HEADER = 1138;

// Table Rows.
inline constexpr int IDD_TABLE_ROWS = 1064;
inline constexpr int IDC_TABLE_ROWS_INFO = 35410;
inline constexpr int IDC_TABLE_STEP = 1141;
inline constexpr int IDC_TABLE_UNIT = 801;
inline constexpr int IDC_TABLE_WITH_ENDS = 1142;
inline constexpr int IDC_TABLE_ROWS = 1138;
inline constexpr int IDC_TABLE_WHOLE = 1139;             // radio group: whole contour, each segment
inline constexpr int IDC_TABLE_EACH_SEGMENT = 1140;

// Insert Row.
inline constexpr int IDD_TABLE_INSERT = 1066;
inline constexpr int IDC_TABLE_INSERT_INFO = 35409;
inline constexpr int IDC_TABLE_DISTANCE = 1141;
