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
