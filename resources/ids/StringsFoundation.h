// String-table ids of the foundation subsystem (texts in resources/strings/).
#pragma once

// ---- Number formatting and coordinate names.
// The length-unit names, one per line in the order of the length-unit index.
inline constexpr int IDS_LENGTH_UNIT_NAMES = 799;

// ---- File signatures, path fields and spline curves (foundation/FileSignature,
// FilePaths, PathField, SplineCurve); texts in resources/strings/foundation-files.txt.
inline constexpr int IDS_PATH_FIELD_TOO_LONG = 39100;
inline constexpr int IDS_PATH_FIELD_BAD_CHARACTER = 39101;

// ---- Float views: picture export (foundation/ui/PictureExport); texts in
// resources/strings/foundation-ui.txt.
// The Save Picture filter: name|pattern pairs, ended by "||"; the default
// extension is the four characters from its first '.'.
inline constexpr int IDS_PICTURE_FILTER = 32772;
inline constexpr int IDS_SAVE_PICTURE_TITLE = 32773;

// ---- Dialogs, property sheets, validating dialogs and pages, float edits and
// file-name edits (platform/qt/Dialog*, PropertySheet*; foundation/ui/
// ValidatingDialog*, FloatEdit*, FileNameEdit*); texts in resources/strings/dialogs.txt.
inline constexpr int IDS_FLOAT_NONE = 3027;           // the text of a zero value in mode 1
inline constexpr int IDS_BROWSE_FILES = 1101;         // the title of the file-name edit's Browse dialog
inline constexpr int IDS_ENTER_NUMBER = 32775;        // a float field that does not parse
inline constexpr int IDS_DIALOG_OK = 39500;
inline constexpr int IDS_DIALOG_CANCEL = 39501;
inline constexpr int IDS_DIALOG_APPLY = 39502;
inline constexpr int IDS_DIALOG_HELP = 39503;
inline constexpr int IDS_WIZARD_BACK = 39504;
inline constexpr int IDS_WIZARD_NEXT = 39505;
inline constexpr int IDS_WIZARD_FINISH = 39506;
inline constexpr int IDS_ENTER_INTEGER = 39507;      // an integer field that does not parse
inline constexpr int IDS_TEXT_TOO_LONG = 39508;      // %1 = the most characters a field takes
