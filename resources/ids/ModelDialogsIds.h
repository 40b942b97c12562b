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

// Move Selection and Duplicate Selection: the transformation dialog.
inline constexpr int IDD_TRANSFORM = 1017;
inline constexpr int IDC_TRANSFORM_DISPLACEMENT = 1036;  // kind radios
inline constexpr int IDC_TRANSFORM_ROTATION = 1037;
inline constexpr int IDC_TRANSFORM_SYMMETRY = 1038;
inline constexpr int IDC_TRANSFORM_SCALING = 1040;
inline constexpr int IDC_TRANSFORM_GROUP = 1035;       // "Method"
inline constexpr int IDC_TRANSFORM_KIND_CAPTION = 32855;  // caption of the point or vector (its string)
inline constexpr int IDC_TRANSFORM_VECTOR_X = 1176;
inline constexpr int IDC_TRANSFORM_VECTOR_Y = 1177;
inline constexpr int IDC_TRANSFORM_POINT_X = 1160;
inline constexpr int IDC_TRANSFORM_POINT_Y = 1161;
inline constexpr int IDC_TRANSFORM_ANGLE = 1178;
inline constexpr int IDC_TRANSFORM_COPIES = 1179;
inline constexpr int IDC_TRANSFORM_FACTOR = 1180;
inline constexpr int IDC_TRANSFORM_LINE_ANGLE = 1181;
inline constexpr int IDC_TRANSFORM_VECTOR_X_NAME = 32850;  // coordinate captions (markup)
inline constexpr int IDC_TRANSFORM_VECTOR_Y_NAME = 32851;
inline constexpr int IDC_TRANSFORM_POINT_X_NAME = 32852;
inline constexpr int IDC_TRANSFORM_POINT_Y_NAME = 32853;
inline constexpr int IDC_TRANSFORM_VECTOR_X_UNIT = 1048;  // "(m)"
inline constexpr int IDC_TRANSFORM_POINT_X_UNIT = 1044;
inline constexpr int IDC_TRANSFORM_VECTOR_Y_UNIT = 1045;  // "(m)" or "(deg)"
inline constexpr int IDC_TRANSFORM_POINT_Y_UNIT = 1046;

inline constexpr int IDS_TRANSFORM_TITLES = 1007;         // "Duplicate Selection\nMove Selection"
inline constexpr int IDS_SCALING_FACTOR_POSITIVE = 30021;
inline constexpr int IDS_INVALID_PARAMETER = 30022;
inline constexpr int IDS_MOVE_BREAKS_INTEGRITY = 32845;
inline constexpr int IDS_DUPLICATE_CREATE = 32846;      // "Do you want to create\nall the hilighted items?"
inline constexpr int IDS_TRANSFORM_KIND_CAPTIONS = 32855;

// Selection Properties.
inline constexpr int IDS_SELECTION_PROPERTIES = 1006;  // "Selection Properties"
inline constexpr int IDD_SEL_BLOCK = 1007;
inline constexpr int IDD_SEL_EDGE = 1011;
inline constexpr int IDD_SEL_VERTEX = 1012;
inline constexpr int IDD_SEL_BLOCKS = 1013;
inline constexpr int IDD_SEL_EDGES = 1014;
inline constexpr int IDD_SEL_VERTICES = 1015;
inline constexpr int IDD_SEL_SUMMARY = 1019;
inline constexpr int IDC_SEL_AUTOMATIC = 1037;
inline constexpr int IDC_SEL_MANUAL = 1038;
inline constexpr int IDC_SEL_LABEL = 1039;
inline constexpr int IDC_SEL_SPACING = 1041;
inline constexpr int IDS_SPACING_POSITIVE = 30020;  // "Spacing must be positive"
inline constexpr int IDS_LABEL_NONE = 32843;        // "(none)"
inline constexpr int IDS_NO_MESH = 32856;           // "No Mesh"
