// String-table ids of the table of values along the contour (texts in
// resources/strings/postproc-table.txt).
#pragma once

// Column title parts of the fixed columns x, y, L, Nx, Ny, one line each:
// units (with "@m"), descriptions, notations (with "@x", "@y").
inline constexpr int IDS_TABLE_COLUMN_UNITS = 35057;
inline constexpr int IDS_TABLE_COLUMN_NAMES = 35058;
inline constexpr int IDS_TABLE_COLUMN_SYMBOLS = 35059;

inline constexpr int IDS_TABLE_INSERT_INFO = 35409;        // "Your contour is %s %s long."
inline constexpr int IDS_TABLE_ROWS_INFO = 35410;          // length, unit, segment count
inline constexpr int IDS_TABLE_STEP_NOT_POSITIVE = 35411;
inline constexpr int IDS_TABLE_ROWS_TOO_FEW = 35412;
inline constexpr int IDS_TABLE_DISTANCE_NEGATIVE = 35413;
inline constexpr int IDS_TABLE_DISTANCE_TOO_LONG = 35414;
inline constexpr int IDS_TABLE_NO_FIELD_HERE = 35415;
inline constexpr int IDS_TABLE_ROWS_TOO_MANY = 35416;      // more rows than the table holds
inline constexpr int IDS_TABLE_SAVE_FILTER = 35430;
inline constexpr int IDS_TABLE_SAVE_TITLE = 35431;
inline constexpr int IDS_TABLE_SAVE_FAILED = 35432;        // "Unable to open file %s for saving table."
