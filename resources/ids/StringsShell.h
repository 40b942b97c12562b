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

// Problem checks, solving and results (Documents of a problem, Solve command)
inline constexpr int IDS_SOLVED_QUESTION = 1010;     // "%1 has been solved. Do you want to see the results?"
inline constexpr int IDS_SOLVING_CAPTION = 3051;     // "Solving %s"
inline constexpr int IDS_LINK_NOT_FOUND = 4001;      // "%1: file not found"
inline constexpr int IDS_LINK_WRONG_DATA = 4002;     // "%1: problem of %2 does not contain required data"
inline constexpr int IDS_LINK_OTHER_PLANE = 4003;    // "Incompatible problem planes"
inline constexpr int IDS_LINK_OTHER_MODEL = 4004;    // "Coupled problems must have common model file"
inline constexpr int IDS_NOT_SOLVED_YET = 4005;      // "The problem has not been solved yet"
inline constexpr int IDS_RESULTS_INVALID = 4006;     // "File of results is invalid or is out of date"
inline constexpr int IDS_PROBLEM_CHANGED = 4007;     // "The problem has changed"
inline constexpr int IDS_MODEL_MISSING = 4008;       // "The model file is missed or corrupted"
inline constexpr int IDS_MODEL_CHANGED = 4009;       // "The model file has changed"
inline constexpr int IDS_DATA_MISSING = 4010;        // "The data file is missed or corrupted"
inline constexpr int IDS_DATA_CHANGED = 4011;        // "The problem data have changed"
inline constexpr int IDS_LINK_OUT_OF_DATE = 4012;    // "%1: solution is out of date"
inline constexpr int IDS_LINK_CHANGED = 4013;        // "%1 has changed"
inline constexpr int IDS_SOLVE_QUESTION = 4014;      // "%1. Do you want to solve the problem?"
inline constexpr int IDS_NO_SOLVER = 39210;          // a type whose solver stages are not all there
inline constexpr int IDS_SAVE_BEFORE_SOLVING = 39211; // an untitled problem has no results file
inline constexpr int IDS_FILE_CHANGED_OUTSIDE = 39215; // "%1 has been changed outside the program"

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
inline constexpr int IDS_USAGE = 39254;                   // "-h": how to start the program
inline constexpr int IDS_NEEDS_DISPLAY = 39255;           // a desktop start without a display
inline constexpr int IDS_BATCH_MODEL_FILE = 39256;        // "%1 is a model file, not a problem..."
inline constexpr int IDS_BATCH_DATA_FILE = 39257;         // "%1 is a property data file, not a problem..."
inline constexpr int IDS_BATCH_RESULTS_FILE = 39258;      // "%1 is a results file, not a problem..."
inline constexpr int IDS_BATCH_SOLVED_LINE = 39259;       // "%1 solved in %2 s"
inline constexpr int IDS_BATCH_SUMMARY = 39260;           // "%1 solved, %2 failed"

// --- Problem window: side bars, problem tree, Problem Properties and the wizard ---
inline constexpr int IDS_PROBLEM_PROPERTIES = 1002;     // "Problem Properties"
inline constexpr int IDS_CREATE_NEW_PROBLEM = 1009;     // "Create New Problem"
inline constexpr int IDS_CREATE_IN = 1011;              // "Create &in:"
inline constexpr int IDS_CREATE_BUTTON = 1012;          // "C&reate"
inline constexpr int IDS_REPLACE_QUESTION = 1013;       // "%1 already exists.\nDo you want to replace it?"
inline constexpr int IDS_CREATE_FOLDER_QUESTION = 39212; // "The folder %1 does not exist..." (new problem)
inline constexpr int IDS_CREATE_FOLDER_FAILED = 39213;   // "The folder %1 cannot be created: %2"
inline constexpr int IDS_PROBLEM_IS_OPEN = 39214;        // "The problem %1 is open..." (new problem)
inline constexpr int IDS_PROBLEM_NO_LINKS = 3015;       // "No links"
inline constexpr int IDS_PROBLEM_NO_FILE = 3016;        // "<none>"
inline constexpr int IDS_PROBLEM_TREE_LINES = 3031;     // "Geometry: \nData: \nLibrary Data: \nLinks"
inline constexpr int IDS_PROBLEM_TITLE_DASH = 3032;     // " - "
inline constexpr int IDS_PROBLEM_TITLE_NONLINEAR = 3033; // "nonlinear "
inline constexpr int IDS_PROBLEM_TITLE_SUFFIX = 3034;   // " problem"
inline constexpr int IDS_FREQUENCY_NEGATIVE = 4000;     // "Frequency must be positive"
inline constexpr int IDS_ADD_UPDATE = 31910;            // "&Add\n&Update"
