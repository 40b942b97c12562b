// String-table ids of the model subsystem (texts in resources/strings/).
#pragma once

// Model document and geometry kernel
inline constexpr int IDS_INTERNAL_ERROR = 102;  // "Internal Error" (also used by the postprocessor)
inline constexpr int IDS_DELETE_HIGHLIGHTED = 103;  // "Do you wish to delete all the highlighted objects?"

// --- Model file (loading, saving, refusals of models the file cannot hold) ---
inline constexpr int IDS_LOADING_MODEL = 32842;           // "Loading model %s..."
inline constexpr int IDS_SAVING_MODEL = 32844;            // "Saving model %s..."
// %1 the file, %2 the model's number, %3 the most the file can hold.
inline constexpr int IDS_MODEL_TOO_MANY_EDGES = 39300;
inline constexpr int IDS_MODEL_TOO_MANY_VERTICES = 39301;
inline constexpr int IDS_MODEL_TOO_MANY_BLOCKS = 39302;
inline constexpr int IDS_MODEL_TOO_MANY_LABELS = 39303;
inline constexpr int IDS_MODEL_BLOCK_TOO_MANY_MESH_EDGES = 39304;
inline constexpr int IDS_MODEL_BLOCK_TOO_MANY_INNER_NODES = 39305;
inline constexpr int IDS_MODEL_MESH_INCONSISTENT = 39306;  // %1 the file
inline constexpr int IDS_MODEL_FILE_TOO_LARGE = 39307;     // %1 the file

// Mesh generator
inline constexpr int IDS_RECALC_SPACING = 32841;     // "Recalculating spacing. Please wait..."
inline constexpr int IDS_SPACING_TOO_BIG = 32847;    // "Spacing values in this part of the model are too big..."
inline constexpr int IDS_SPLITTING_BLOCK = 32848;    // "Splitting block. Press Esc to cancel..."
inline constexpr int IDS_BUILDING_MESH = 32849;      // "Building mesh: %d mesh nodes so far. Press Esc to cancel..."
inline constexpr int IDS_BLOCK_NO_SPACING = 32870;   // "Some vertices of this block have no mesh spacing..."
inline constexpr int IDS_PART_TOO_FINE = 32871;      // "This part of the model needs more mesh edges than a block can hold..."
inline constexpr int IDS_MESH_NOT_SMOOTHED = 39320;  // "The mesh of this part of the model could not be smoothed..."
// %1 the smallest spacing that the block's edges accept, %2 the length unit,
// %3 the most mesh nodes an edge carries.
inline constexpr int IDS_SPACING_TOO_SMALL = 39321;

// DXF import
inline constexpr int IDS_OPERATION_CANCELED = 105;          // "Operation canceled"
inline constexpr int IDS_DXF_IMPORTING = 39340;             // "Importing DXF file: %d%% read. Press Esc to cancel..."
inline constexpr int IDS_DXF_STOP_END_OF_FILE = 39341;      // %1 the file
inline constexpr int IDS_DXF_STOP_DAMAGED = 39342;          // %1 the file, %2 the line
inline constexpr int IDS_DXF_STOP_INSERT_NO_HEADER = 39343; // %1 the file
inline constexpr int IDS_DXF_STOP_UNCLOSED_BLOCK = 39344;   // %1 the file
inline constexpr int IDS_DXF_STOP_KERNEL = 39345;           // %1 the file, %2 the model's message
inline constexpr int IDS_DXF_LEFT_OUT = 39346;              // %1 the file
inline constexpr int IDS_DXF_LEFT_KINDS = 39347;            // %1 how many, %2 the kinds with their counts
inline constexpr int IDS_DXF_LEFT_ARCS_TRANSFORM = 39348;   // %1 how many
inline constexpr int IDS_DXF_LEFT_OUT_OF_PLANE = 39349;
inline constexpr int IDS_DXF_LEFT_MESHES = 39350;
inline constexpr int IDS_DXF_LEFT_UNDEFINED_BLOCKS = 39351;
inline constexpr int IDS_DXF_LEFT_RECURSIVE_BLOCKS = 39352;
inline constexpr int IDS_DXF_LEFT_INCOMPLETE = 39353;
inline constexpr int IDS_DXF_KEPT = 39354;
inline constexpr int IDS_DXF_LEFT_OUT_OF_RANGE = 39355;
inline constexpr int IDS_DXF_LEFT_MERGED = 39356;         // %1 how many, %2 the least length
inline constexpr int IDS_DXF_LEFT_STRAIGHTENED = 39357;   // %1 how many, %2 the largest radius
inline constexpr int IDS_DXF_LEFT_LINE_TYPE = 39358;      // %1 how many
