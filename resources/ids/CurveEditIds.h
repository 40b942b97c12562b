// Ids of the curve editor (data/ui/CurveEditDlg): its dialog, controls and
// strings (texts in resources/strings/curve-editor.txt, the dialog in
// resources/dialogs/curve-edit.dlg).
#pragma once

inline constexpr int IDD_CURVE_EDIT = 1029;

// Controls.
inline constexpr int IDC_CURVE_LIST = 1043;        // the points, owner-drawn: x, tab, value
inline constexpr int IDC_CURVE_GRAPH = 1046;       // the graph control
inline constexpr int IDC_CURVE_CAPTION = 1049;     // "B(H) Curve for Label: ..."
inline constexpr int IDC_CURVE_ZOOM_IN = 1090;
inline constexpr int IDC_CURVE_ZOOM_OUT = 1091;
inline constexpr int IDC_CURVE_X_HEADER = 1156;
inline constexpr int IDC_CURVE_Y_HEADER = 1163;
inline constexpr int IDC_CURVE_X = 1176;
inline constexpr int IDC_CURVE_Y = 1177;
inline constexpr int IDC_CURVE_DELETE = 4;
inline constexpr int IDC_CURVE_ADD = 31905;        // Add / Change (its text is string 31905)

// Strings.
inline constexpr int IDS_CURVE_NON_NEGATIVE = 30023;    // "Value must be non-negative"
inline constexpr int IDS_CURVE_POSITIVE = 30024;        // "Value must be positive"
inline constexpr int IDS_CURVE_MULTIVALUED = 30025;     // the B(H) question on closing
inline constexpr int IDS_CURVE_NOT_POSITIVE = 30026;    // "function takes negative or zero values..."
inline constexpr int IDS_CURVE_NEGATIVE = 30027;        // "function takes negative values..."
inline constexpr int IDS_CURVE_ABOVE_COERCIVE = 30029;  // "Value must be greater than coercive force"
inline constexpr int IDS_CURVE_FOR_LABEL = 31900;       // "Curve for Label: "
inline constexpr int IDS_CURVE_ADD_CHANGE = 31905;      // "&Add\n&Change"
