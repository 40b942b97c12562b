// Command ids of the model subsystem (menu items, toolbar buttons, accelerators).
// Look a number up (git grep) before adding it.
#pragma once

inline constexpr int ID_FILE_IMPORT_DXF = 30019;  // File > Import DXF... (the model document)
