// Data archives: an index file (".idx") and a data file (".dat") holding the
// program's bulky read-only items (pictures, spoken clips, credits). The byte
// layout of both files is in docs/DATA_ARCHIVE.md. An index is read and checked
// whole when it is loaded: magic, version, checksum, every name, and every
// offset and size against the data file; items are checked against their own
// checksum when they are read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr std::uint32_t kArchiveVersion = 1;

struct DataArchiveEntry {
  std::string name;
  std::uint32_t offset = 0;  // from the start of the data file
  std::uint32_t size = 0;
  std::uint32_t type = 0;  // four characters as a little-endian word ("MP3 ", "0000", ...)
  std::uint32_t secondLength = 0;
  std::uint32_t crc = 0;
};

struct DataIndex {
  std::vector<DataArchiveEntry> entries;
  std::uint32_t dataSize = 0;
  const DataArchiveEntry* Find(std::string_view name) const;  // letter case ignored
};

using DataIndexHandle = std::shared_ptr<const DataIndex>;

// What an item loader reports besides the bytes.
struct DataItemInfo {
  std::uint32_t type = 0;
  std::uint32_t length = 0;  // bytes of the item
  std::uint32_t secondLength = 0;
};

// The four characters of a type code as its little-endian word.
std::uint32_t TypeCode(std::string_view fourChars);

// Loads and checks an index against its data file; null (with a reason) when
// either file is missing, damaged or does not belong to the other.
DataIndexHandle datLoadFileIndex(const std::string& indexPath, const std::string& dataPath,
                                 std::string* error = nullptr);
void datUnloadFileIndex(DataIndexHandle& index);
// Reads one item (name matched without regard to case); false when the index
// has no such item or its bytes do not read or fail their checksum.
bool datLoadItem(const std::string& dataPath, std::string_view name, const DataIndex& index,
                 std::vector<std::uint8_t>& out, DataItemInfo& info);
// As datLoadItem, for items that must hold a bitmap file ("BM" header).
bool datLoadBitmap(const std::string& dataPath, std::string_view name, const DataIndex& index,
                   std::vector<std::uint8_t>& out, DataItemInfo& info);
void datUnloadItem(std::vector<std::uint8_t>& data);

// Packing. Names must be plain file names, unique without regard to case.
struct DataArchiveItem {
  std::string name;
  std::string bytes;
  std::uint32_t type = 0x30303030;  // "0000"
  std::uint32_t secondLength = 0;
};
bool PackDataArchive(const std::vector<DataArchiveItem>& items, std::string& index,
                     std::string& data, std::string& error);

std::uint32_t Crc32(std::string_view bytes);

}  // namespace qv
