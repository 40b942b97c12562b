// String-table ids of the data subsystem (texts in resources/strings/data.txt).
#pragma once

inline constexpr int IDS_RENAME_LABEL_EXISTS = 101;  // "Cannot rename: '%1' already exists. ..."
inline constexpr int IDS_NEW_LABEL_NAME = 2001;      // "New Label"

// Window title suffixes of the data documents, indexed by 3002 + problem type
// (3005, heat dynamics, does not exist).
inline constexpr int IDS_DATA_TITLE_FIRST = 3002;
inline constexpr int IDS_DATA_TITLE_ES = 3002;
inline constexpr int IDS_DATA_TITLE_MS = 3003;
inline constexpr int IDS_DATA_TITLE_HT = 3004;
inline constexpr int IDS_DATA_TITLE_SA = 3006;
inline constexpr int IDS_DATA_TITLE_CF = 3007;
inline constexpr int IDS_DATA_TITLE_HE = 3008;

// The label trees.
inline constexpr int IDS_LABEL_BRANCHES = 3035;   // "Block Labels\nEdge Labels\nVertex Labels"
inline constexpr int IDS_NONE_DEFINED = 3036;     // the placeholder of an empty branch

// Refusals of names and sizes that the data file's fields cannot hold.
inline constexpr int IDS_LABEL_NAME_TOO_LONG = 39400;    // %1 = the name
inline constexpr int IDS_LABEL_STREAM_TOO_LONG = 39401;  // %1 = the label's name
inline constexpr int IDS_DATA_TOO_MANY_LABELS = 39402;   // %1 = the file's path
