// Paths as the program spells them ("Data\Users\x.usr", any letter case) turned
// into paths of this file system, and the small file helpers built on them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Turns the program's backslash separators into '/'. The one place that does so.
std::string NativePath(std::string_view path);

// Joins two path parts with one '/', converting the second part's separators.
std::string JoinPath(std::string_view base, std::string_view rest);

// Walks the path one component at a time and, where a component does not exist
// with that exact spelling, takes the entry of its folder whose name matches
// without regard to letter case. Components past the first one that matches
// nothing are kept as given, so the answer also names files still to be created.
std::string ResolvePathCase(std::string_view path);

// ResolvePathCase of <base>/<relative>, with the relative part in the program's
// spelling (backslashes allowed).
std::string ResolveDataPath(std::string_view base, std::string_view relative);

// True for a name that can stand as exactly one component of a path: not empty,
// no '/' or '\\', no NUL, and neither "." nor "..".
bool IsPlainPathComponent(std::string_view name);

// ASCII case-insensitive equality, the rule of the program's names.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Reads a whole file; false when it does not open or cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);

// Replaces the file with the given bytes through a temporary file in the same
// folder that is flushed to disk and renamed over the target. On any error the
// old file is untouched, the temporary file removed and the answer false.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

// Copies a file over the target (atomically); false when the source does not
// read or the target cannot be written.
bool CopyFileOver(const std::string& from, const std::string& to);

}  // namespace qv
