// The file set of a game database made from fuzz bytes, shared by the entries
// that open a database as they find it.
//
// Input: chunks of [file number (mod 18, kDatabaseExtensions order)]
// [u16 length, little-endian][bytes]. A file no chunk names is empty, except
// ".dbg" (a header with no games), ".dbp" (the initial position) and ".dbf"
// (the four results), which stand as a new database has them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "database/engine/records.h"
#include "fuzz_temp_folder.h"

namespace qv {

inline std::string FuzzDatabaseDefault(const char* extension) {
  using namespace qv::db;
  const std::string e = extension;
  if (e == ".dbg") return std::string(kMainHeaderSize, '\0');
  if (e == ".dbp") {
    std::string bytes(kPositionRecordSize, '\0');
    StorePosition(reinterpret_cast<std::uint8_t*>(bytes.data()), InitialPositionRecord());
    return bytes;
  }
  if (e == ".dbf") {
    std::string bytes(4 * kResults.rowLength, '\0');
    const char* rows[4] = {"\xBD-\xBD", "1-0", "0-1", "*"};
    for (int i = 0; i < 4; ++i)
      bytes.replace(i * kResults.rowLength, std::string(rows[i]).size(), rows[i]);
    return bytes;
  }
  return {};
}

// Writes the set under baseName in the fuzz folder; the path of its ".dbg".
inline std::string WriteFuzzDatabaseSet(const std::uint8_t* data, std::size_t size,
                                        const std::string& baseName) {
  using namespace qv::db;
  std::array<std::string, kDatabaseExtensions.size()> files;
  std::array<bool, kDatabaseExtensions.size()> given{};
  for (std::size_t at = 0; at + 3 <= size;) {
    const std::size_t which = data[at] % kDatabaseExtensions.size();
    const std::size_t length = std::min<std::size_t>(LoadU16(data + at + 1), size - at - 3);
    files[which].assign(reinterpret_cast<const char*>(data + at + 3), length);
    given[which] = true;
    at += 3 + length;
  }
  std::string main;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path =
        FuzzTempFolder::Write(baseName + kDatabaseExtensions[i],
                              given[i] ? files[i] : FuzzDatabaseDefault(kDatabaseExtensions[i]));
    if (i == 0) main = path;
  }
  return main;
}

}  // namespace qv
