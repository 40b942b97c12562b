// String-table ids of the foundation subsystem (texts in resources/strings/).
#pragma once

// ---- Number formatting and coordinate names.
// The length-unit names, one per line in the order of the length-unit index.
inline constexpr int IDS_LENGTH_UNIT_NAMES = 799;

// ---- File signatures, path fields and spline curves (foundation/FileSignature,
// FilePaths, PathField, SplineCurve); texts in resources/strings/foundation-files.txt.
inline constexpr int IDS_PATH_FIELD_TOO_LONG = 39100;
inline constexpr int IDS_PATH_FIELD_BAD_CHARACTER = 39101;
