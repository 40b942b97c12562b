// The Contour Editing dialog (resources/dialogs/contour-edit.dlg).
#pragma once

inline constexpr int IDD_CONTOUR_EDIT = 1067;
inline constexpr int IDC_CONTOUR_FIRST = 1176;         // x or radius
inline constexpr int IDC_CONTOUR_SECOND = 1177;        // y or angle
inline constexpr int IDC_CONTOUR_FIRST_UNIT = 1048;    // "(m)"
inline constexpr int IDC_CONTOUR_SECOND_UNIT = 1045;   // "(m)" or "(deg)"
inline constexpr int IDC_CONTOUR_FIRST_NAME = 35040;   // "@x =" expanded
inline constexpr int IDC_CONTOUR_SECOND_NAME = 35041;  // "@y =" expanded
inline constexpr int IDC_CONTOUR_ANGLE = 1135;         // the arc angle box
inline constexpr int IDC_CONTOUR_DELETE_LAST = 4;
inline constexpr int IDC_CONTOUR_DIRECTION = 1137;
