// Command ids of the shell subsystem (menu items, toolbar buttons, accelerators).
// Look a number up (git grep) before adding it.
#pragma once

// Problem commands (Edit menu and the problem tree's context menu)
inline constexpr int ID_SOLVE_PROBLEM = 32701;
inline constexpr int ID_ANALYZE_RESULTS = 32702;  // "View Results"

// View/Coordinates and View/Length Units of the model, results and plot
// windows.  The unit command of length unit u is ID_VIEW_UNIT_FIRST + u.
inline constexpr int ID_VIEW_CARTESIAN = 40001;
inline constexpr int ID_VIEW_POLAR = 40002;
inline constexpr int ID_VIEW_UNIT_FIRST = 40011;  // metres
inline constexpr int ID_VIEW_UNIT_LAST = 40018;   // microns
