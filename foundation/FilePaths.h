// Path helpers that every subsystem uses to derive file names from one
// another (the results file beside the problem, default names in dialogs) and
// to store names relative to the file that holds them.
//
// Paths in memory are the platform's own ('/' separated, no drive letters).
// Files store '\' instead; PathField.h converts at the field boundary.
// Paths are compared exactly (the file system is case-sensitive); only when a
// named file is missing does ResolveFileNameCase look for a unique match that
// differs in letter case, for names written on case-insensitive systems.
//
// In memory a path is not cut to any length; the fixed-size fields in files
// refuse a name that does not fit instead (PathField.h).  No helper here
// keeps state; getcwd is the only process-wide thing read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The three parts of a path.  The directory keeps its trailing '/', the
// extension its leading '.'; directory + name + extension gives the path back
// (except that a name ending in a single dot loses the dot).
struct CPathParts {
    std::string directory;  // up to and including the last '/'; empty when none
    std::string name;       // the rest before the last dot
    std::string extension;  // from the last dot of the rest; empty when nothing follows that dot
};

CPathParts SplitPath(std::string_view path);

// For each letter of `flags` whose part is empty in `path`, takes that part
// from `defaults`: 'p' the directory, 'n' the name, 'e' the extension.
// MergePath(".res", "/p/beam.pbm", "pn") gives "/p/beam.res".
std::string MergePath(std::string_view path, std::string_view defaults, std::string_view flags);

// `path` stored relative to the folder of `baseFile` made absolute: a path
// that starts with '/' stays as it is, any other is appended to the base's
// folder (to the current folder when that folder is relative or empty); then
// "." and ".." components and doubled separators are removed without looking
// at the file system (".." at the root stays at the root).  Nullopt when the
// current folder is needed and cannot be read, or the result exceeds the
// platform's path limit.
std::optional<std::string> MakeAbsolutePath(std::string_view path, std::string_view baseFile);

// `path` relative to the folder of `baseFile` (the current folder when
// `baseFile` is empty) when it lies in or below that folder (sub/model.mod),
// else `path` unchanged.  A path without '/' is returned as it is.  The folder
// is compared exactly; no "../" forms are produced.
std::string MakeRelativePath(std::string_view path, std::string_view baseFile = {});

// When `path` names no existing file, walks its components and replaces each
// missing one by the single entry of its parent folder that equals it when
// ASCII letter case is ignored.  Returns the existing path so found, or `path`
// unchanged when it exists, when a component has no or several such entries,
// or when a folder cannot be listed.
std::string ResolveFileNameCase(const std::string& path);
