// String ids of the saved postprocessor settings (resources/strings/postproc-settings.txt).
#pragma once

inline constexpr int IDS_STATUS_FILE_DAMAGED = 4015;     // "The status file %1 is missed or corrupted"
inline constexpr int IDS_STATUS_FILTER = 35550;          // the file dialogs' filter
inline constexpr int IDS_STATUS_TITLES = 35551;          // "Restore Settings\nSave Settings"
inline constexpr int IDS_STATUS_CONTOUR_TOO_LONG = 35552;  // a contour part or chunk beyond 32767 bytes
