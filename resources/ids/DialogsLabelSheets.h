// Dialog and control ids of the label property pages
// (resources/dialogs/label-sheets.dlg).  Captions relabelled at run time
// have the id of the string whose lines they show.
#pragma once

// Pages.
inline constexpr int IDD_BLOCK_CF = 1002;
// The block pages are 1002, 1003, 1016 and 1018, with no fixed step, so a page must be picked by
// name and not by adding an offset.
inline constexpr int IDD_BLOCK_ES = 1003;
inline constexpr int IDD_BLOCK_MS = 1016;
inline constexpr int IDD_BLOCK_HT = 1018;
inline constexpr int IDD_EDGE_ES = 1021;
inline constexpr int IDD_VERTEX_ES = 1022;
inline constexpr int IDD_EDGE_CF = 1023;
inline constexpr int IDD_VERTEX_CF = 1024;
inline constexpr int IDD_EDGE_HT = 1025;
inline constexpr int IDD_VERTEX_HT = 1026;
inline constexpr int IDD_VERTEX_MS = 1027;
// The run cannot simply be extended: 1029 is the curve editor, 1030 and 1031 are stress pages,
// 1032 and 1033 time-harmonic pages.
inline constexpr int IDD_EDGE_MS = 1028;

// Option check boxes of the vertex and edge pages.
inline constexpr int IDC_OPTION1 = 1108;
inline constexpr int IDC_OPTION2 = 1118;
inline constexpr int IDC_OPTION3 = 1124;
// Vertex fields.
inline constexpr int IDC_VERTEX_VALUE = 1125;
// 1090 is also IDC_HT_SOURCE on a block page. Control ids need to be unique only within one
// dialog.
inline constexpr int IDC_VERTEX_SOURCE = 1090;
// Edge fields.
inline constexpr int IDC_EDGE_U0 = 1110;
// On the time-harmonic edge page these are a and b of A0 + a x + b y, with IDC_EDGE_U0 as A0: 2, 3
// and 1 give 9 at point (1, 4).
inline constexpr int IDC_EDGE_A = 1113;
inline constexpr int IDC_EDGE_B = 1115;
inline constexpr int IDC_EDGE_SURFACE = 1120;
// Heat-transfer edge check boxes and fields.
inline constexpr int IDC_HT_TEMPERATURE = 1137;
inline constexpr int IDC_HT_FLUX = 1135;
// 1125 is IDC_VERTEX_VALUE on vertex pages, so code shared by pages must know which one it serves.
inline constexpr int IDC_HT_CONVECTION = 1125;
inline constexpr int IDC_HT_RADIATION = 1130;
inline constexpr int IDC_HT_EQUAL = 1146;
inline constexpr int IDC_HT_CONV_T0 = 1140;
inline constexpr int IDC_HT_ALPHA = 1128;
inline constexpr int IDC_HT_RAD_T0 = 1143;
inline constexpr int IDC_HT_BETA = 1133;
// Captions relabelled by model class (and axes).
inline constexpr int IDC_CAPTION_AX = 31332;
// Each caption number is a string id too, so it can only change together with its string.
inline constexpr int IDC_CAPTION_BY = 31333;
inline constexpr int IDC_CAPTION_MS_A0 = 31335;
inline constexpr int IDC_CAPTION_MS_AX = 31336;
inline constexpr int IDC_CAPTION_MS_BY = 31337;
inline constexpr int IDC_CAPTION_MS_UNIT = 31338;
inline constexpr int IDC_CAPTION_MS_VERTEX = 31340;
inline constexpr int IDC_CAPTION_MS_VERTEX_UNIT = 31341;
inline constexpr int IDC_CAPTION_EPS_X = 31000;
inline constexpr int IDC_CAPTION_EPS_Y = 31001;
inline constexpr int IDC_CAPTION_RHO_X = 31005;
inline constexpr int IDC_CAPTION_RHO_Y = 31006;
inline constexpr int IDC_CAPTION_MU_X = 31010;
inline constexpr int IDC_CAPTION_MU_Y = 31011;
inline constexpr int IDC_CAPTION_LAMBDA_X = 31015;
inline constexpr int IDC_CAPTION_LAMBDA_Y = 31016;
// Block pages.
inline constexpr int IDC_MATERIAL_X = 1022;
inline constexpr int IDC_MATERIAL_Y = 1023;
inline constexpr int IDC_RELATIVE = 1026;
inline constexpr int IDC_ABSOLUTE = 1027;
inline constexpr int IDC_ANISOTROPIC = 1028;
// The stress block sheet uses this id and IDC_POLAR for buttons it makes itself, with strings 1018
// and 1019 as their captions, so renumbering affects that sheet too.
inline constexpr int IDC_CARTESIAN = 1018;
inline constexpr int IDC_POLAR = 1019;
inline constexpr int IDC_CHARGE = 1031;
inline constexpr int IDC_HT_SOURCE = 1090;
inline constexpr int IDC_HT_NONLINEAR = 1096;
inline constexpr int IDC_HT_SOURCE_OF_T = 1097;
inline constexpr int IDC_HT_LAMBDA_CURVE = 1093;
inline constexpr int IDC_HT_SOURCE_CURVE = 1095;
inline constexpr int IDC_HT_LAMBDA_UNIT = 1087;
// 1090 and 1091 are also the zoom buttons of the curve editor, which is a separate dialog.
inline constexpr int IDC_HT_SOURCE_UNIT = 1091;
inline constexpr int IDC_MS_CURVE = 1086;
inline constexpr int IDC_MS_NONLINEAR = 1078;
inline constexpr int IDC_MS_CURRENT = 1080;
inline constexpr int IDC_MS_HC_MAGNITUDE = 1082;
inline constexpr int IDC_MS_HC_DIRECTION = 1083;
