// String-table ids of the contour commands and the Contour Editing dialog
// (texts in resources/strings/postproc-contour.txt).
#pragma once

inline constexpr int IDS_CONTOUR_PICK_TEXTS = 35500;     // by close state 0..4
inline constexpr int IDS_CONTOUR_DELETE_LAST = 35501;    // "Can't Delete Last", "&Delete Last "
inline constexpr int IDS_CONTOUR_LAST_ACTIONS = 35502;   // by last action - 3
inline constexpr int IDS_CONTOUR_ADD_BUTTON = 35540;     // "Set Start Point", "Add Line"
inline constexpr int IDS_CONTOUR_CONTINUE = 35541;       // the question on closing after a start point
