// String-table ids of the solvers subsystem (texts in resources/strings/solvers.txt).
#pragma once

// Labels and model checks of the solver stages.
inline constexpr int IDS_UNRESOLVED_BLOCK_LABEL = 3011;   // "Unresolved block label:\n" + the name
inline constexpr int IDS_UNRESOLVED_EDGE_LABEL = 3012;    // "Unresolved edge label:\n" + the name
inline constexpr int IDS_UNRESOLVED_VERTEX_LABEL = 3013;  // "Unresolved vertex label:\n" + the name
inline constexpr int IDS_NEGATIVE_RADIUS = 3017;          // "R-coordinate cannot have negative value"
inline constexpr int IDS_BLOCK_HAS_NO_MESH = 3018;        // printf: %s = the block's label name
inline constexpr int IDS_NO_LABELLED_BLOCK = 3019;        // "None labelled block"
// 3020 + problem type (electrostatics, magnetostatics, heat transfer): a fixed
// vertex in an equal-potential group.
inline constexpr int IDS_CONTACT_FIRST = 3020;
inline constexpr int IDS_CONTACT_ES = 3020;
inline constexpr int IDS_CONTACT_MS = 3021;
inline constexpr int IDS_CONTACT_HT = 3022;
inline constexpr int IDS_CURRENT_AT_AXIS = 3024;          // "External current cannot flow at the axis of rotation"
inline constexpr int IDS_NOT_ENOUGH_CONDITIONS = 3026;    // "Not enough boundary conditions"

// Progress texts of the stages (printf patterns).
inline constexpr int IDS_BUILDING_PROGRESS = 3053;        // %d%c: percent and '%'
inline constexpr int IDS_BUILDING_MACRO_LEVEL = 3054;
inline constexpr int IDS_ITERATIONS_IN_PROGRESS = 3055;
inline constexpr int IDS_ITERATION = 3056;                // %d
inline constexpr int IDS_ITERATION_ESTIMATED = 3057;      // %d of %d
inline constexpr int IDS_SAVING_SOLUTION = 3058;
inline constexpr int IDS_RECALCULATING_SOURCES = 3059;
inline constexpr int IDS_ITERATION_OUTER = 3061;           // %d of %d, inner %d
inline constexpr int IDS_ITERATION_OUTER_ESTIMATED = 3062; // %d of %d, inner %d of %d
inline constexpr int IDS_STAGE_LOADING_MODEL = 3063;
inline constexpr int IDS_CALCULATING_DERIVATIVES = 3064;
inline constexpr int IDS_DERIVATIVES_PROGRESS = 3065;     // %d%c: percent and '%'
inline constexpr int IDS_PREPARING_IMPORTED_DATA = 3066;
// The nonlinear solver's outer (Newton) loop.
inline constexpr int IDS_NEWTON_NO_CONVERGENCE = 3068;
inline constexpr int IDS_NEWTON_PASS = 3069;              // %d
inline constexpr int IDS_INNER_ITERATION = 3070;          // %d
inline constexpr int IDS_INNER_ITERATION_ESTIMATED = 3071;  // %d of %d

// A pivot of the elimination is zero or not a finite number.
inline constexpr int IDS_SINGULAR_SYSTEM = 39600;
// The interface iteration reached its cap (%d: the cap) or its residual is
// not a finite number.
inline constexpr int IDS_ITERATION_NO_CONVERGENCE = 39310;
inline constexpr int IDS_ITERATION_NOT_FINITE = 39311;
// The interface iteration's residual has not fallen a tenth below its lowest
// value in %d iterations.
inline constexpr int IDS_ITERATION_STAGNATED = 39312;
// A Newton pass's residual or correction measure is not a finite number.
inline constexpr int IDS_NEWTON_NOT_FINITE = 39313;
// The complex interface iteration broke down (a zero bilinear form while the
// residual is not 0) again after its restart.
inline constexpr int IDS_ITERATION_BREAKDOWN = 39314;

// The outer iteration over the conductors with a given total current reached
// its cap (%d: the cap), or its recurrence broke down twice.
inline constexpr int IDS_CONDUCTORS_NO_CONVERGENCE = 39360;
inline constexpr int IDS_CONDUCTORS_BREAKDOWN = 39361;
// A conductor with a given total current and a conductivity has no active
// block (%s: its label's name).
inline constexpr int IDS_CONDUCTOR_WITHOUT_AREA = 39362;

// Import stages and their linked problems (LinkedSources.h).
inline constexpr int IDS_PREPARING_IMPORTED_PERCENT = 3067;  // printf: %d percent, %c '%'
// %s: the linked problem's file name (the reason follows on a line of its own).
inline constexpr int IDS_LINKED_PROBLEM_UNREADABLE = 39380;
// %s: the label's name, %s: the linked problem's file name.
inline constexpr int IDS_LINKED_LABEL_MISSING = 39381;
// %s: the linked problem's file name.
inline constexpr int IDS_LINKED_RESULTS_DAMAGED = 39382;
