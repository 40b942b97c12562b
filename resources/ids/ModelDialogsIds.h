// Ids of the model view's small dialogs, Add Vertices (model/ui/AddVerticesDlg)
// and Grid Settings (model/ui/GridSettingsDlg): dialogs, controls and
// strings (the dialogs in resources/dialogs/model-dialogs.dlg, the texts in
// resources/strings/model-dialogs.txt).
#pragma once

inline constexpr int IDD_GRID_SETTINGS = 1035;
inline constexpr int IDD_ADD_VERTICES = 1062;

// Add Vertices.
inline constexpr int IDC_ADDV_FIRST = 1176;         // x or radius
inline constexpr int IDC_ADDV_SECOND = 1177;        // y or angle
inline constexpr int IDC_ADDV_FIRST_UNIT = 1048;    // "(m)"
inline constexpr int IDC_ADDV_SECOND_UNIT = 1045;   // "(m)" or "(deg)"
inline constexpr int IDC_ADDV_FIRST_NAME = 35040;   // "@x =" expanded
inline constexpr int IDC_ADDV_SECOND_NAME = 35041;  // "@y =" expanded

// Grid Settings.
inline constexpr int IDC_GRID_ANISOTROPIC = 1028;
inline constexpr int IDC_GRID_SNAP = 1039;
inline constexpr int IDC_GRID_SHOW = 1040;
inline constexpr int IDC_GRID_STEP_X = 1052;  // the two steps: consecutive ids
inline constexpr int IDC_GRID_STEP_Y = 1053;
inline constexpr int IDC_GRID_ORIGIN_X = 1159;
inline constexpr int IDC_GRID_ORIGIN_Y = 1166;
inline constexpr int IDC_GRID_SCALE_WITH_ZOOM = 1171;
inline constexpr int IDC_GRID_UNIT_FIRST = 1185;  // four unit statics, 1185..1188
inline constexpr int IDC_GRID_UNIT_LAST = 1188;

// Strings.
inline constexpr int IDS_DEGREES = 810;             // "deg"
inline constexpr int IDS_GRID_STEP_POSITIVE = 39330;  // "Grid step must be positive"
