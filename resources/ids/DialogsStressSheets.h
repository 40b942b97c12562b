// Dialog and control ids of the stress-analysis vertex and edge pages
// (resources/dialogs/stress-sheets.dlg).  Captions relabelled at run time
// have the id of the string whose lines they show (line axes + 2 x model
// class); the length-unit captions show a line of string 799.
#pragma once

inline constexpr int IDD_EDGE_SA = 1030;
inline constexpr int IDD_VERTEX_SA = 1031;

// The direction check boxes of both pages (fixed / prescribed).
inline constexpr int IDC_SA_DIR_X = 31350;
inline constexpr int IDC_SA_DIR_Y = 31351;
inline constexpr int IDC_SA_CAPTION_DX = 31352;
inline constexpr int IDC_SA_CAPTION_DY = 31353;

// Vertex page.
inline constexpr int IDC_SAV_DISP_X = 1176;
inline constexpr int IDC_SAV_DISP_Y = 1177;
inline constexpr int IDC_SAV_FORCE_X = 1170;
inline constexpr int IDC_SAV_FORCE_Y = 1171;
inline constexpr int IDC_SAV_STIFF_X = 1022;
inline constexpr int IDC_SAV_STIFF_Y = 1023;
inline constexpr int IDC_SAV_OFFSET_X = 1159;
inline constexpr int IDC_SAV_OFFSET_Y = 1166;
inline constexpr int IDC_SAV_UNIT_RIGID = 1065;
inline constexpr int IDC_SAV_UNIT_ELASTIC = 1067;
inline constexpr int IDC_SAV_FORCE_FRAME = 1154;
inline constexpr int IDC_SAV_FORCE_UNIT = 1064;
inline constexpr int IDC_SAV_SUPPORT_FRAME = 1175;
inline constexpr int IDC_SAV_COORDINATES = 1034;
inline constexpr int IDC_SAV_CAPTION_FX = 31365;
inline constexpr int IDC_SAV_CAPTION_FY = 31366;
inline constexpr int IDC_SAV_CAPTION_D0X = 31367;
inline constexpr int IDC_SAV_CAPTION_D0Y = 31368;
inline constexpr int IDC_SAV_CAPTION_KX = 31369;
inline constexpr int IDC_SAV_CAPTION_KY = 31370;

// Edge page: displacements a + b x + c y, the pressure P0 + P1 x + P2 y.
inline constexpr int IDC_SAE_DX_A = 1157;
inline constexpr int IDC_SAE_DX_B = 1159;
inline constexpr int IDC_SAE_DX_C = 1161;
inline constexpr int IDC_SAE_DY_A = 1164;
inline constexpr int IDC_SAE_DY_B = 1166;
inline constexpr int IDC_SAE_DY_C = 1168;
inline constexpr int IDC_SAE_P0 = 1056;
inline constexpr int IDC_SAE_P1 = 1058;
inline constexpr int IDC_SAE_P2 = 1060;
inline constexpr int IDC_SAE_FORCE_X = 1170;
inline constexpr int IDC_SAE_FORCE_Y = 1171;
inline constexpr int IDC_SAE_UNIT = 799;
inline constexpr int IDC_SAE_PRESSURE_UNIT = 1153;
inline constexpr int IDC_SAE_PRESSURE_FRAME = 1152;
inline constexpr int IDC_SAE_FORCE_FRAME = 1154;
inline constexpr int IDC_SAE_FORCE_UNIT = 1064;
inline constexpr int IDC_SAE_CAPTION_DX_B = 31186;
inline constexpr int IDC_SAE_CAPTION_DX_C = 31190;
inline constexpr int IDC_SAE_CAPTION_DY_B = 31198;
inline constexpr int IDC_SAE_CAPTION_DY_C = 31202;
inline constexpr int IDC_SAE_CAPTION_P1 = 31360;
inline constexpr int IDC_SAE_CAPTION_P2 = 31361;
inline constexpr int IDC_SAE_CAPTION_FX = 31182;
inline constexpr int IDC_SAE_CAPTION_FY = 31194;

// The length units (one line per unit index).
inline constexpr int IDS_SA_LENGTH_UNITS = 799;

// Block sheet (resources/dialogs/stress-sheets.dlg): three pages over one
// record; the Cartesian / Polar buttons (IDC_CARTESIAN, IDC_POLAR) are made
// on the sheet beside OK.
inline constexpr int IDD_BLOCK_SA_ELASTICITY = 1008;
inline constexpr int IDD_BLOCK_SA_ALLOWABLE = 1009;
inline constexpr int IDD_BLOCK_SA_LOADS = 1010;
// Elasticity page.
inline constexpr int IDC_SA_E_FIRST = 1500;  // Ex, Ey, Ez: 1500 to 1502
inline constexpr int IDC_SA_E_LAST = 1502;
inline constexpr int IDC_SA_NU_FIRST = 1505;  // nu xy, nu xz, nu yz: 1505 to 1507
inline constexpr int IDC_SA_NU_LAST = 1507;
inline constexpr int IDC_SA_SHEAR_MODULUS = 1049;
inline constexpr int IDC_SA_E_UNIT = 1051;
// Loads page.
inline constexpr int IDC_SA_ALPHA_FIRST = 1520;  // alpha x, y, z: 1520 to 1522
inline constexpr int IDC_SA_ALPHA_LAST = 1522;
inline constexpr int IDC_SA_ALPHA_TITLE = 1070;
inline constexpr int IDC_SA_DELTA_T = 1042;
inline constexpr int IDC_SA_REFERENCE_T = 1043;
inline constexpr int IDC_SA_FX0 = 1044;
inline constexpr int IDC_SA_FXX = 1046;
inline constexpr int IDC_SA_FXY = 1048;
inline constexpr int IDC_SA_FY0 = 1050;
inline constexpr int IDC_SA_FYX = 1052;
inline constexpr int IDC_SA_FYY = 1054;
// Allowable Stresses page.
inline constexpr int IDC_SA_TENSION_FIRST = 1510;  // x, y: 1510 to 1511
inline constexpr int IDC_SA_TENSION_LAST = 1511;
inline constexpr int IDC_SA_COMPRESSION_FIRST = 1512;  // x, y: 1512 to 1513
inline constexpr int IDC_SA_COMPRESSION_LAST = 1513;
inline constexpr int IDC_SA_SHEAR_POSITIVE = 1514;
inline constexpr int IDC_SA_SHEAR_NEGATIVE = 1515;
inline constexpr int IDC_SA_TENSION_FRAME = 1074;
inline constexpr int IDC_SA_SHEAR_FRAME = 1076;
// Captions relabelled with line axes + 2 x model class.
inline constexpr int IDC_SA_CAPTION_EX = 31110;
inline constexpr int IDC_SA_CAPTION_EY = 31114;
inline constexpr int IDC_SA_CAPTION_EZ = 31118;
inline constexpr int IDC_SA_CAPTION_NU_XY = 31122;
inline constexpr int IDC_SA_CAPTION_NU_XZ = 31126;
inline constexpr int IDC_SA_CAPTION_NU_YZ = 31130;
inline constexpr int IDC_SA_CAPTION_G = 31134;
inline constexpr int IDC_SA_CAPTION_TENSION_X = 31140;
inline constexpr int IDC_SA_CAPTION_TENSION_Y = 31144;
inline constexpr int IDC_SA_CAPTION_COMPRESSION_X = 31148;
inline constexpr int IDC_SA_CAPTION_COMPRESSION_Y = 31152;
inline constexpr int IDC_SA_CAPTION_SHEAR_POSITIVE = 31156;
inline constexpr int IDC_SA_CAPTION_SHEAR_NEGATIVE = 31160;
inline constexpr int IDC_SA_CAPTION_ALPHA_X = 31170;
inline constexpr int IDC_SA_CAPTION_ALPHA_Y = 31174;
inline constexpr int IDC_SA_CAPTION_ALPHA_Z = 31178;

// Range warnings of the block pages.
inline constexpr int IDS_SA_E_POSITIVE = 30001;
inline constexpr int IDS_SA_NU_RANGE = 30002;
inline constexpr int IDS_SA_G_RANGE = 30003;
inline constexpr int IDS_SA_G_POSITIVE = 30004;
inline constexpr int IDS_SA_ALLOWABLE_POSITIVE = 30005;
// The captions of the sheet's coordinate buttons.
inline constexpr int IDS_SA_CARTESIAN = 1018;
inline constexpr int IDS_SA_POLAR = 1019;
