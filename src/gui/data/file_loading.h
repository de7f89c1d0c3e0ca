// The file loading layer: every name the engine-side code uses maps to a disk
// path, with '/' and '\' both accepted as separators. Names are looked up in
// their folders without regard to letter case; the path keeps the case given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct VfsLocation {
  std::string root;      // empty: names are taken as they are
  std::string relative;  // at most 255 characters, separators unified
  int kind = 0;          // 1 = a file on disk
};

inline constexpr std::size_t kVfsRelativeMax = 255;
inline constexpr std::size_t kVfsJoinedMax = 254;

// False for an empty name.
bool VfsResolve(std::string_view name, VfsLocation& out);

// The disk path of a name; false when it cannot be resolved or the joined path
// would run past 254 characters.
bool VfsResolvePath(std::string_view name, std::string& out);

// Reads length bytes (0: to the end; a longer length is cut to the end) from the
// offset into out (resized to the count). Only an offset inside the file is
// accepted, so an empty file never reads. Answers the count, or -1.
std::int64_t VfsReadFile(std::string_view name, std::int64_t offset, std::int64_t length,
                         std::vector<std::uint8_t>& out);

// The whole file; nothing for a missing, unreadable or empty file.
std::optional<std::vector<std::uint8_t>> VfsLoadFile(std::string_view name);

}  // namespace qv
