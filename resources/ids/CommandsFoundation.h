// Command ids of the foundation subsystem (menu items, toolbar buttons, accelerators).
// Look a number up (git grep) before adding it.
#pragma once

// ---- Float views (foundation/ui/FloatView): zoom and picture export.
// Copy Picture is the Edit Copy command (ID_EDIT_COPY, CommandsPlatform.h).
inline constexpr int ID_VIEW_ZOOM_IN = 32835;
inline constexpr int ID_VIEW_ZOOM_OUT = 32836;
inline constexpr int ID_FILE_EXPORT_PICTURE = 32711;
