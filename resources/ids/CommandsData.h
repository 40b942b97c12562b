// Command ids of the data subsystem (menu items, toolbar buttons, accelerators).
// Look a number up (git grep) before adding it.
#pragma once

// ---- Data document windows: the Insert menu (kind = id - ID_INSERT_BLOCK_LABEL).
inline constexpr int ID_INSERT_BLOCK_LABEL = 32785;
inline constexpr int ID_INSERT_EDGE_LABEL = 32786;
inline constexpr int ID_INSERT_VERTEX_LABEL = 32787;

// ---- Menu resources of the label trees (resources/menus/data.menu).
inline constexpr int IDR_LABEL_CONTEXT_MENU = 201;  // first popup: the label items' context menu
inline constexpr int IDR_LABEL_DROP_MENU = 202;     // first popup: after a right-button drop
// The answers of the drop menu.
inline constexpr int ID_DROP_COPY_HERE = 1;
inline constexpr int ID_DROP_MOVE_HERE = 2;
