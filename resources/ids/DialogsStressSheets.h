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
