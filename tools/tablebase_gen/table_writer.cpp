/*
 * Stores one solved table as a JAR archive in a folder and tells whether a table is there.
 * WriteTable builds the archive under a ".part" base, and after a close without error it renames
 * the data files and then the index to the final base. DataFileName gives both bases the same
 * numbered endings, so each rename pairs a file with its counterpart.
 */
#include "table_writer.h"

#include <filesystem>
#include <system_error>

#include "drills/tablebase/jar_archive.h"
#include "drills/tablebase/jar_codec.h"

namespace qv::tbgen {

namespace {

namespace fs = std::filesystem;

// The ending is two upper-case hex digits: file 0 is .J00 and file 26 is .J1A.
std::string DataFileName(const std::string& base, int file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = base + ".J";
  name += kHex[(file >> 4) & 15];
  name += kHex[file & 15];
  return name;
}

}  // namespace

bool WriteTable(const std::string& folder, const TableImage& table, std::int64_t& diskBytes,
                std::string& error) {
  const std::string base = (fs::path(folder) / table.name).string();
  const std::string partial = base + ".part";
  tb::JarRemove(partial);
  tb::JarArchive* jar = tb::JarWopen(partial, tb::kJarBestOf);
  if (jar == nullptr) {
    error = table.name + ": " + tb::JarLastMessage();
    return false;
  }
  bool ok = tb::JarSetCreator(jar, "maketb", kTableFormat, 0,
                              static_cast<std::uint32_t>(table.signature)) == 0;
  const auto size = static_cast<std::int64_t>(table.bytes.size());
  ok = ok && tb::JarWrite(table.bytes.data(), size, jar) == size;
  if (!ok) error = table.name + ": " + tb::JarLastMessage();
  // The close comes first in the condition so that it runs after a failed write too; its message
  // is taken only when no earlier step has set one.
  if (tb::JarClose(jar) != 0 && ok) {
    error = table.name + ": " + tb::JarLastMessage();
    ok = false;
  }
  if (!ok) {
    tb::JarRemove(partial);
    return false;
  }
  // Measured here because the files still carry the partial name.
  diskBytes = tb::JarDiskSize(partial);
  // Data files first, the index last: the index is what says a table is there.
  const std::int64_t blocks = (size + tb::kJarBlockSize - 1) / tb::kJarBlockSize;
  const int perFile = tb::JarBlocksPerFile(0);
  // Both divisions round up: one block more than perFile makes two files.
  const int files = static_cast<int>((blocks + perFile - 1) / perFile);
  std::error_code failed;
  for (int f = 0; f < files && !failed; ++f)
    fs::rename(DataFileName(partial, f), DataFileName(base, f), failed);
  if (!failed) fs::rename(partial + ".JIX", base + ".JIX", failed);
  if (failed) {
    error = table.name + ": " + failed.message();
    return false;
  }
  return true;
}

bool TableExists(const std::string& folder, const std::string& name) {
  return tb::JarExists((fs::path(folder) / name).string()) != 0;
}

}  // namespace qv::tbgen
