// The fixed-size path fields in which files name other files (the problem
// file's model, data and library data files and its linked problems).
//
// A field holds the path relative to the folder of the file that contains it,
// with '\' as separator, NUL-terminated, the rest of the field zero bytes;
// an empty text names no file.  Short fields are 64 bytes (text shorter than
// 64 characters), long fields 261 bytes (up to 260 characters).  Which form a
// file uses is its owner's choice (the problem file: short in version 300,
// long in version 400, PathFitsShortField decides).
//
// Separators are converted at this boundary: '\' in the file, '/' in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/FilePaths.h"

namespace fw {
class ArchiveReader;
class ArchiveWriter;
}  // namespace fw

inline constexpr std::size_t kShortPathField = 64;
inline constexpr std::size_t kLongPathField = 261;

// Reads one field (64 bytes when `shortField`, else 261) and returns the path
// made absolute against `ownerFile`, the path of the file being read, with
// ResolveFileNameCase applied; when it cannot be made absolute the text is
// returned as stored (with '/' separators).  An empty field gives "".
// A short read throws fw::FileError(EndOfFile) with OS error -1; a field
// without a terminator is damaged: fw::ArchiveError(BadFormat).
std::string ReadPathField(fw::ArchiveReader& file, bool shortField, std::string_view ownerFile);

// Whether `path`, made relative to `ownerFile`, fits a short field.
bool PathFitsShortField(std::string_view path, std::string_view ownerFile);

// Writes `path` made relative to `ownerFile` as a field of 64 or 261 bytes.
// Refuses (fw::TextError, nothing written) a relative text that does not fit
// the field, or a name holding a '\' or NUL, which the field cannot store.
void WritePathField(fw::ArchiveWriter& file, std::string_view path, bool shortField,
                    std::string_view ownerFile);
