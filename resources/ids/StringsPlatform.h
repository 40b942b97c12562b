// String-table ids of the platform subsystem (texts in resources/strings/platform.txt).
#pragma once

// The application's title and the idle text of the status bar.
inline constexpr int IDS_APP_TITLE = 57344;
inline constexpr int IDS_IDLE_MESSAGE = 57345;

// Documents and file dialogs.
inline constexpr int IDS_SAVE_CHANGES = 61700;
inline constexpr int IDS_UNTITLED = 61701;
inline constexpr int IDS_ALL_FILES = 61702;
inline constexpr int IDS_OPEN_TITLE = 61703;
inline constexpr int IDS_SAVE_AS_TITLE = 61704;
inline constexpr int IDS_THE_FILE = 61705;
inline constexpr int IDS_HELP_NOT_INSTALLED = 61706;
inline constexpr int IDS_UNKNOWN_FILE_TYPE = 61707;
// A document is not saved onto the file of another open document (%1 = the path).
inline constexpr int IDS_FILE_IS_OPEN = 61708;
inline constexpr int IDS_FILE_CHANGED_RELOAD = 61709;         // "%1 has been changed outside the program..."
inline constexpr int IDS_FILE_CHANGED_RELOAD_LOSING = 61710;  // the same, for a document with unsaved changes

// File errors, by cause (%1 = the path).
inline constexpr int IDS_FILE_GENERIC = 61720;
inline constexpr int IDS_FILE_NOT_FOUND = 61721;
inline constexpr int IDS_FILE_BAD_PATH = 61722;
inline constexpr int IDS_FILE_ACCESS_DENIED = 61723;
inline constexpr int IDS_FILE_SHARING = 61724;
inline constexpr int IDS_FILE_DISK_FULL = 61725;
inline constexpr int IDS_FILE_END_OF_FILE = 61726;
inline constexpr int IDS_FILE_REMOVE_FAILED = 61727;
inline constexpr int IDS_FILE_NOT_REGULAR = 61728;

// Archive errors, by cause (%1 = the path).
inline constexpr int IDS_ARCHIVE_GENERIC = 61740;
inline constexpr int IDS_ARCHIVE_BAD_FORMAT = 61741;
inline constexpr int IDS_ARCHIVE_BAD_INDEX = 61742;
inline constexpr int IDS_ARCHIVE_BAD_CLASS = 61743;
inline constexpr int IDS_ARCHIVE_BAD_SCHEMA = 61744;
inline constexpr int IDS_ARCHIVE_READ_ONLY = 61745;
inline constexpr int IDS_ARCHIVE_WRITE_ONLY = 61746;

inline constexpr int IDS_OUT_OF_MEMORY = 61760;

// The Window menu's entry for the windows past the ninth, and its dialog.
inline constexpr int IDS_MORE_WINDOWS = 61780;
inline constexpr int IDS_SELECT_WINDOW_TITLE = 61781;
inline constexpr int IDS_SELECT_WINDOW_PROMPT = 61782;
