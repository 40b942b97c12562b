// Command ids of the foundation subsystem (menu items, toolbar buttons, accelerators).
// Look a number up (git grep) before adding it.
#pragma once

// ---- Float views (foundation/ui/FloatView): zoom and picture export.
// Copy Picture is the Edit Copy command (ID_EDIT_COPY, CommandsPlatform.h).
inline constexpr int ID_VIEW_ZOOM_IN = 32835;
inline constexpr int ID_VIEW_ZOOM_OUT = 32836;
inline constexpr int ID_FILE_EXPORT_PICTURE = 32711;

// ---- Trees with item objects (foundation/ui/TreeViewEx): the item commands
// that the selected item's handler decides, beside the Edit range.
inline constexpr int ID_ITEM_NEW = 33001;         // New Item / New Label
inline constexpr int ID_ITEM_PROPERTIES = 33002;  // Properties
inline constexpr int ID_ITEM_RENAME = 33003;      // Rename
