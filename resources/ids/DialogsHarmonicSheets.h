// Dialog and control ids of the time-harmonic magnetics label pages
// (resources/dialogs/harmonic-sheets.dlg).  The vertex and edge pages share
// the option boxes and most field ids of the other option pages
// (DialogsLabelSheets.h); the block page the material ids.  Captions
// relabelled at run time have the id of the string whose lines they show.
#pragma once

inline constexpr int IDD_BLOCK_HE = 1020;
inline constexpr int IDD_EDGE_HE = 1032;
inline constexpr int IDD_VERTEX_HE = 1033;

// Vertex page: the potential (IDC_VERTEX_VALUE) and the linear current
// (IDC_VERTEX_SOURCE) with their phases.
inline constexpr int IDC_HE_VERTEX_PHASE_A = 1126;
inline constexpr int IDC_HE_VERTEX_PHASE_J = 1105;
// Edge page: A0 + a x + b y (IDC_EDGE_U0, IDC_EDGE_A, IDC_EDGE_B) and the
// tangential field (IDC_EDGE_SURFACE) with their phases.
inline constexpr int IDC_HE_EDGE_PHASE_A = 1126;
inline constexpr int IDC_HE_EDGE_PHASE_H = 1129;

// Block page.
inline constexpr int IDC_HE_SIGMA = 1049;
inline constexpr int IDC_HE_SOURCE = 1102;
inline constexpr int IDC_HE_PHASE = 1105;
inline constexpr int IDC_HE_SOURCE_KIND = 31304;  // the first source button; 31305 Total Current
inline constexpr int IDC_HE_TOTAL_CURRENT = 31305;
inline constexpr int IDC_HE_CAPTION_MU_X = 31300;
inline constexpr int IDC_HE_CAPTION_MU_Y = 31301;
inline constexpr int IDC_HE_CAPTION_SOURCE = 31302;
inline constexpr int IDC_HE_CAPTION_SOURCE_UNIT = 31303;

inline constexpr int IDS_HE_SIGMA_NON_NEGATIVE = 30009;
