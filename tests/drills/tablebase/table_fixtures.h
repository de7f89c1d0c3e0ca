// Small tables and folders for the probe and search tests: tables of one
// repeated byte written through the archive writer, and the tables the build
// made with maketb for the tests (QV_TEST_EGDB: every 3-man table and KQKR).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "drills/tablebase/ccc_position.h"
#include "drills/tablebase/jar_archive.h"
#include "drills/tablebase/jar_codec.h"
#include "drills/tablebase/vaze_probe.h"

namespace qv::tb::test {

// A fresh, empty folder of this test process, ending in a separator.
inline std::string FreshFolder(const std::string& name) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("qv-tb-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string() + "/";
}

// A table of `size` bytes all `fill`, with the creator values the probe checks.
inline bool WriteFilledTable(const std::string& folder, const std::string& name,
                             std::int32_t signature, std::size_t size, std::uint8_t fill,
                             std::uint32_t format = 301) {
  JarArchive* jar = JarWopen(folder + name, kJarMethod2);
  if (jar == nullptr) return false;
  JarSetCreator(jar, "test", format, 0, static_cast<std::uint32_t>(signature));
  const std::vector<std::uint8_t> bytes(size, fill);
  const bool ok = JarWrite(bytes.data(), static_cast<std::int64_t>(size), jar) ==
                  static_cast<std::int64_t>(size);
  return JarClose(jar) == 0 && ok;
}

inline CccPosition Ccc(const std::string& fen) {
  CccPosition position;
  CccImportFen(fen, position);
  return position;
}

// The prober searches this folder only.
inline void UseOnlyFolder(const std::string& folder) {
  AddTablebaseFolder(nullptr);
  AddTablebaseFolder(folder.c_str());
}

inline std::string TestTables() {
  return std::string(QV_TEST_EGDB) + "/";
}

}  // namespace qv::tb::test
