// String-table ids of the label property sheets (texts in
// resources/strings/label-sheets.txt).
#pragma once

// Sheet captions: IDS_LABEL_SHEET_FIRST + the label kind (block, edge, vertex).
inline constexpr int IDS_LABEL_SHEET_FIRST = 1003;

inline constexpr int IDS_EPS_POSITIVE = 30000;      // "Electric permittivity must be positive"
inline constexpr int IDS_MU_POSITIVE = 30006;       // "Magnetic permeability must be positive"
inline constexpr int IDS_LAMBDA_POSITIVE = 30007;   // "Thermal conductivity must be positive"
inline constexpr int IDS_RHO_POSITIVE = 30008;      // "Electric resistivity must be positive"
inline constexpr int IDS_ALPHA_NEGATIVE = 30010;    // "Convective coefficient may not be negative"
inline constexpr int IDS_BETA_RANGE = 30011;        // "Radiative coefficient must be in range ..."
inline constexpr int IDS_VALUE_OUT_OF_RANGE = 30012; // "Value of %1 is out of range"
inline constexpr int IDS_DISCARD_CURVES = 30028;    // "You have made changes in conductivity ..."

// The heat-transfer curves' axes in the curve editor.
inline constexpr int IDS_CURVE_T_NAME = 824;
inline constexpr int IDS_CURVE_T_UNIT = 825;
inline constexpr int IDS_CURVE_LAMBDA_NAME = 826;
inline constexpr int IDS_CURVE_LAMBDA_UNIT = 827;
inline constexpr int IDS_CURVE_Q_NAME = 828;
inline constexpr int IDS_CURVE_Q_UNIT = 829;

// The magnetisation curve's axes in the curve editor.
inline constexpr int IDS_CURVE_B_NAME = 820;
inline constexpr int IDS_CURVE_B_UNIT = 821;
inline constexpr int IDS_CURVE_H_NAME = 822;
inline constexpr int IDS_CURVE_H_UNIT = 823;
