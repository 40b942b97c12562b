// The string table: every user-visible text by number (resources/strings/*.txt,
// UTF-8), and safe formatting of its two placeholder styles.
//
// Ids are named constants in resources/ids/*.h.  String, dialog, menu and
// command ids are separate kinds: the same number may name a string and a dialog.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The text of string `id`; empty when the table has no such string.
std::string LoadString(int id);
bool HasString(int id);

// Positional formatting: "%1", "%2", ... replaced by args[0], args[1], ...
// "%%" stands for one '%'.  A placeholder without an argument stays as it is.
std::string FormatPositional(std::string_view pattern, const std::vector<std::string>& args);
std::string FormatId(int id, const std::vector<std::string>& args);

// printf-style formatting into a string of any length (no fixed buffers).
std::string FormatPrintf(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// printf-style formatting of a string-table pattern; the caller passes
// arguments that match the conversions of that text.
std::string FormatIdPrintf(int id, ...);

}  // namespace fw
