// Command ids of the shell subsystem (menu items, toolbar buttons, accelerators).
// Look a number up (git grep) before adding it.
#pragma once

// Problem commands (Edit menu and the problem tree's context menu)
inline constexpr int ID_SOLVE_PROBLEM = 32701;
inline constexpr int ID_ANALYZE_RESULTS = 32702;  // "View Results"
// Posted by a solve that succeeded to the problem's first view (the "solved"
// notice, which offers to show the results).
inline constexpr int ID_SOLVE_DONE = 32707;

// View/Coordinates and View/Length Units of the model, results and plot
// windows.  The unit command of length unit u is ID_VIEW_UNIT_FIRST + u.
inline constexpr int ID_VIEW_CARTESIAN = 40001;
inline constexpr int ID_VIEW_POLAR = 40002;
inline constexpr int ID_VIEW_UNIT_FIRST = 40011;  // metres
inline constexpr int ID_VIEW_UNIT_LAST = 40018;   // microns

// --- Application, main frame and toolbars (helper qtapp) ---
inline constexpr int ID_EDIT_BATCH_SOLVE = 33021;
inline constexpr int ID_MODEL_SELECT_MODE = 32801;     // the model window's Select Objects
inline constexpr int ID_MODEL_EDGE_ANGLE = 32821;      // the model toolbar's angle box
inline constexpr int ID_POST_LEGEND = 34005;           // the postprocessor's Legend
inline constexpr int ID_POST_CONTOUR_ANGLE = 35499;    // the postprocessor toolbar's angle box
inline constexpr int ID_VIEW_MODEL_TOOLBAR = 59396;
inline constexpr int ID_VIEW_POST_TOOLBAR = 59397;
