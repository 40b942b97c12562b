// The Integral Calculator (resources/dialogs/integral.dlg).
#pragma once

// Compile-time ids for two dialogs and their controls; 1043 is also IDC_EXPORT_LIST, so a control
// id identifies a control only within its own dialog.
inline constexpr int IDD_INTEGRAL = 1060;
inline constexpr int IDD_INTEGRAL_HARMONIC = 1061;
inline constexpr int IDC_INTEGRAL_QUANTITIES = 1043;
inline constexpr int IDC_INTEGRAL_VALUE_LABEL = 1129;
inline constexpr int IDC_INTEGRAL_VALUES = 1131;
inline constexpr int IDC_INTEGRAL_EXPAND = 1132;
inline constexpr int IDC_INTEGRAL_CALCULATE = 1127;
inline constexpr int IDC_INTEGRAL_COPY = 57634;
