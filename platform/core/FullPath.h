// Full paths: the one form by which the program knows a file.
//
// A file may be named relative to the current folder ("acwire.pbm" on the
// command line), through "./" or "..", or by its full path.  Documents and
// the recent-file list keep the full form only (FullPathName), so one file is
// one document and one recent entry wherever the program was started.  Files
// themselves still store names relative to the file that holds them
// (foundation/FilePaths.h, PathField.h); that is not changed here.
//
// The form is made from the text alone: symbolic links are not followed, so
// a path shows the folders the user went through.  Whether two names are one
// file is asked of the file system as well (IsSameFile): a folder reached
// through a symbolic link, a link to the file or a hard link name the same
// file under another full path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fw {

// The current folder with a trailing '/'; nullopt when it cannot be read.
std::optional<std::string> CurrentFolder();

// `path` as a full path: one that starts with '/' stays as it is, any other
// is taken inside `folder` (itself inside the current folder when it is
// relative or empty); then ".", ".." and doubled separators are removed (".."
// at the root stays at the root).  Nullopt when the current folder is needed
// and cannot be read, or the result exceeds the platform's path limit.
std::optional<std::string> MakeFullPath(std::string_view path, std::string_view folder = {});

// The name under which documents and the recent-file list know the file
// `path`: MakeFullPath(path), or `path` unchanged when it is empty or cannot
// be made full.
std::string FullPathName(std::string_view path);

// Whether `a` and `b` name one file: their full paths are equal (which also
// holds for a file that does not exist yet), or both exist and are the same
// file (same device and node: through symbolic links to the file or a folder
// on its way, or a hard link).  False when either is empty.  Every lookup of
// an open document by its file asks this.
bool IsSameFile(std::string_view a, std::string_view b);

}  // namespace fw
