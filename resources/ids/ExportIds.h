// The field export wizard (resources/dialogs/export.dlg) and its strings
// (resources/strings/postproc-export.txt); its command is
// ID_FILE_EXPORT_FIELD (CommandsPostproc.h).
#pragma once

// The pages.
inline constexpr int IDD_EXPORT_FILE = 1080;
inline constexpr int IDD_EXPORT_QUANTITIES = 1081;

// Quantities page.
inline constexpr int IDC_EXPORT_LIST = 1043;         // the quantities (file page: separators/precisions)
inline constexpr int IDC_EXPORT_SELECT_ALL = 1135;
inline constexpr int IDC_EXPORT_CLEAR_ALL = 1136;
inline constexpr int IDC_EXPORT_TOP = 1052;
inline constexpr int IDC_EXPORT_BOTTOM = 1053;
inline constexpr int IDC_EXPORT_LEFT = 1054;
inline constexpr int IDC_EXPORT_RIGHT = 1055;
inline constexpr int IDC_EXPORT_STEP_X = 1151;       // file page: the width combo
inline constexpr int IDC_EXPORT_STEP_Y = 1161;
inline constexpr int IDC_EXPORT_ZEROS = 1162;        // "Write zeros..." (file page: unused)
inline constexpr int IDC_EXPORT_SKIP = 1163;         // "Skip nodes..." (file page: row by row)
inline constexpr int IDC_EXPORT_DIMENSIONS = 1166;
inline constexpr int IDC_EXPORT_NODE_COUNT = 35447;

// File Settings page.
inline constexpr int IDC_EXPORT_BROWSE = 1011;
inline constexpr int IDC_EXPORT_NAME = 1107;
inline constexpr int IDC_EXPORT_TITLE_SYMBOL = 1108;
inline constexpr int IDC_EXPORT_TITLE_UNIT = 1109;
inline constexpr int IDC_EXPORT_TITLE_NAME = 1120;
inline constexpr int IDC_EXPORT_TEXT = 1145;
inline constexpr int IDC_EXPORT_FOLDER = 1146;
inline constexpr int IDC_EXPORT_BINARY = 1147;
inline constexpr int IDC_EXPORT_TITLE_JOINED = 1150;
inline constexpr int IDC_EXPORT_WIDTH = 1151;
inline constexpr int IDC_EXPORT_NOTATION = 1153;
inline constexpr int IDC_EXPORT_ROWS = 1163;
inline constexpr int IDC_EXPORT_COLUMNS = 1164;
inline constexpr int IDC_EXPORT_TITLES_GROUP = 1165;
inline constexpr int IDC_EXPORT_TYPE_GROUP = 1167;
inline constexpr int IDC_EXPORT_DIGITS = 1169;

// Strings.
inline constexpr int IDS_EXPORT_EXTENSIONS = 35440;   // ".txt" and ".dat" lines with their filters
inline constexpr int IDS_EXPORT_PRECISIONS = 35441;
inline constexpr int IDS_EXPORT_SEPARATORS = 35442;
inline constexpr int IDS_EXPORT_SAVE_TITLE = 35443;
inline constexpr int IDS_EXPORT_CAPTION = 35444;       // the wizard's title
inline constexpr int IDS_EXPORT_NO_QUANTITY = 35445;
inline constexpr int IDS_EXPORT_NO_NODES = 35446;
inline constexpr int IDS_EXPORT_NODE_COUNT = 35447;
inline constexpr int IDS_EXPORT_BAD_STEP = 35448;
inline constexpr int IDS_EXPORT_TOO_MANY_NODES = 35449;
inline constexpr int IDS_EXPORT_BAD_FORMAT = 35450;
// The coordinate columns' texts, lines 0 (x) and 1 (y).
inline constexpr int IDS_EXPORT_COORD_UNITS = 35057;    // "@m"
inline constexpr int IDS_EXPORT_COORD_NAMES = 35058;    // "Coordinate"
inline constexpr int IDS_EXPORT_COORD_SYMBOLS = 35059;  // "@x", "@y"
