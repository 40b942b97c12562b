// String-table ids of the shell subsystem (texts in resources/strings/).
#pragma once

// Problem file and problem document
inline constexpr int IDS_FILE_CREATE_QUESTION = 1008;  // "%1 does not exist. Do you want to create it now?"
inline constexpr int IDS_ABORT_SOLVING = 3052;         // "Do you really want to abort the solving procedure?"
inline constexpr int IDS_PROBLEM_SETTING_UNWRITABLE = 39200; // a setting that the problem file cannot hold

// Problem enumerations and link rules
inline constexpr int IDS_PROBLEM_TYPE_NAMES = 3009;  // one line per problem type, 0..6
inline constexpr int IDS_LINK_ELECTROSTATIC_FORCES = 1500;
inline constexpr int IDS_LINK_MAGNETIC_FORCES = 1501;
inline constexpr int IDS_LINK_TEMPERATURE_FIELD = 1502;
inline constexpr int IDS_LINK_GENERATED_HEAT = 1503;

// --- Application, main frame, toolbars, splash, Batch Solve, progress (helper qtapp) ---
inline constexpr int IDS_FONT_FACE = 104;                 // "MS Sans Serif"
inline constexpr int IDS_SOLVE_FLAG = 106;                // "solve"
inline constexpr int IDS_BATCH_SAVE_QUESTION = 107;
inline constexpr int IDS_BATCH_SAVE_FAILED = 108;
inline constexpr int IDS_REGISTRY_KEY = 127;              // "Kolvane"
inline constexpr int IDS_ANGLE_FIRST = 32822;             // 32822..32825: 0, 90, 180, 270 degrees
inline constexpr int IDS_MODEL_TOOLBAR = 32830;           // "Model"
inline constexpr int IDS_POST_TOOLBAR = 34001;            // "Postprocessor"
inline constexpr int IDS_TIME_ELAPSED = 3060;             // "Time elapsed: %d sec"
inline constexpr int IDS_BATCH_NOT_SOLVED = 39250;        // "%1 could not be solved."
inline constexpr int IDS_BATCH_NO_MATCH = 39251;          // "No file matches %1."
inline constexpr int IDS_BATCH_SOLVE_TITLE = 39252;       // the Batch Solve dialog's texts
inline constexpr int IDS_ABOUT_TITLE = 39253;             // the About box's texts
