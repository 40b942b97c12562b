// Command ids of the model subsystem (menu items, toolbar buttons, accelerators).
// Look a number up (git grep) before adding it.
#pragma once

// File menu of the model window.
inline constexpr int ID_MODEL_IMPORT_DXF = 30019;
// Edit menu and context menu of the model window.
inline constexpr int ID_MODEL_INSERT_MODE = 32802;
inline constexpr int ID_MODEL_SELECT_ALL = 32805;
inline constexpr int ID_MODEL_UNSELECT_ALL = 32806;
inline constexpr int ID_MODEL_MOVE_SELECTION = 32807;
inline constexpr int ID_MODEL_GRID_SETTINGS = 32808;
inline constexpr int ID_MODEL_ADD_VERTICES = 32809;
inline constexpr int ID_MODEL_DUPLICATE_SELECTION = 32810;
inline constexpr int ID_MODEL_BUILD_MESH = 32811;           // toolbar; 32812..32816 the popup's items
inline constexpr int ID_MODEL_BUILD_MESH_ALL = 32812;
inline constexpr int ID_MODEL_BUILD_MESH_LABELLED = 32813;
inline constexpr int ID_MODEL_BUILD_MESH_NONMESHED = 32814;
inline constexpr int ID_MODEL_BUILD_MESH_LABELLED_NONMESHED = 32815;
inline constexpr int ID_MODEL_BUILD_MESH_SELECTION = 32816;
inline constexpr int ID_MODEL_REMOVE_MESH = 32817;          // toolbar; 32818..32820 the popup's items
inline constexpr int ID_MODEL_REMOVE_MESH_ALL = 32818;
inline constexpr int ID_MODEL_REMOVE_MESH_NONLABELLED = 32819;
inline constexpr int ID_MODEL_REMOVE_MESH_SELECTION = 32820;
inline constexpr int ID_MODEL_VIEW_MESH = 32831;            // Mesh, Domains, Breaking, Spacing: 32831..32834
inline constexpr int ID_MODEL_VIEW_DOMAINS = 32832;
inline constexpr int ID_MODEL_VIEW_BREAKING = 32833;
inline constexpr int ID_MODEL_VIEW_SPACING = 32834;
inline constexpr int ID_VIEW_ZOOM_TO_FIT = 32837;       // beside Zoom In and Out
inline constexpr int ID_MODEL_INSERT_KEY = 33001;           // the Ins key: toggles insert mode
inline constexpr int ID_MODEL_PROPERTIES = 33002;           // Alt+Enter
