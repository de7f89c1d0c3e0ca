#include "gui/data/data_archive.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include "app/common_utils.h"
#include "platform/native_path.h"

namespace qv {

namespace {

constexpr char kIndexMagic[4] = {'Q', 'V', 'D', 'I'};
constexpr char kDataMagic[4] = {'Q', 'V', 'D', 'D'};
constexpr std::size_t kIndexHeader = 20;
constexpr std::size_t kDataHeader = 8;
constexpr std::size_t kMaxName = 255;

constexpr std::array<std::uint32_t, 256> CrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr auto kCrcTable = CrcTable();

bool ValidName(std::string_view name) {
  return name.size() <= kMaxName && IsPlainPathComponent(name);
}

bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The name as the index compares it: ASCII letters folded to lower case.
std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool ReadAt(const std::string& path, std::uint32_t offset, std::uint32_t size, std::string& out) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  // The data file may have changed since its index was checked: the bytes
  // asked for must lie in the file as it is now, before anything is allocated.
  struct stat st;
  if (::fstat(::fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(offset) + size > static_cast<std::uint64_t>(st.st_size)) {
    return false;
  }
  if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
  out.resize(size);
  return std::fread(out.data(), 1, size, file.get()) == size;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes)
    c = kCrcTable[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t TypeCode(std::string_view fourChars) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4 && i < fourChars.size(); ++i) {
    v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(fourChars[i])) << (8 * i);
  }
  return v;
}

const DataArchiveEntry* DataIndex::Find(std::string_view name) const {
  for (const DataArchiveEntry& e : entries) {
    if (EqualsNoCase(e.name, name)) return &e;
  }
  return nullptr;
}

DataIndexHandle datLoadFileIndex(const std::string& indexPath, const std::string& dataPath,
                                 std::string* error) {
  std::string idx;
  if (!ReadWholeFile(indexPath, idx)) return Fail(error, "index does not read"), nullptr;
  if (idx.size() < kIndexHeader || idx.compare(0, 4, kIndexMagic, 4) != 0) {
    return Fail(error, "not an index file"), nullptr;
  }
  if (GetLe32(idx, 4) != kArchiveVersion) return Fail(error, "unknown index version"), nullptr;
  std::uint32_t count = GetLe32(idx, 8);
  auto index = std::make_shared<DataIndex>();
  index->dataSize = GetLe32(idx, 12);
  std::string_view body = std::string_view(idx).substr(kIndexHeader);
  if (Crc32(body) != GetLe32(idx, 16)) return Fail(error, "index checksum mismatch"), nullptr;

  std::size_t at = 0;
  // Each entry takes at least 22 bytes: no count can promise more than the file holds.
  if (count > body.size() / 22) return Fail(error, "index truncated"), nullptr;
  index->entries.reserve(count);
  // Names seen so far, folded: a long index must not cost a scan per entry.
  std::unordered_set<std::string> names;
  names.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (body.size() - at < 2) return Fail(error, "index truncated"), nullptr;
    std::size_t nameLength = GetLe16(body, at);
    at += 2;
    if (body.size() - at < nameLength + 20) return Fail(error, "index truncated"), nullptr;
    DataArchiveEntry e;
    e.name.assign(body.substr(at, nameLength));
    at += nameLength;
    e.offset = GetLe32(body, at);
    e.size = GetLe32(body, at + 4);
    e.type = GetLe32(body, at + 8);
    e.secondLength = GetLe32(body, at + 12);
    e.crc = GetLe32(body, at + 16);
    at += 20;
    if (!ValidName(e.name)) return Fail(error, "bad item name in index"), nullptr;
    if (!names.insert(FoldedName(e.name)).second) {
      return Fail(error, "duplicate item " + e.name), nullptr;
    }
    if (e.offset < kDataHeader || static_cast<std::uint64_t>(e.offset) + e.size > index->dataSize) {
      return Fail(error, "item " + e.name + " lies outside the data file"), nullptr;
    }
    index->entries.push_back(std::move(e));
  }
  if (at != body.size()) return Fail(error, "bytes after the last index entry"), nullptr;

  struct stat st;
  if (::stat(dataPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return Fail(error, "data file missing"), nullptr;
  }
  if (static_cast<std::uint64_t>(st.st_size) != index->dataSize) {
    return Fail(error, "data file size does not match its index"), nullptr;
  }
  std::string head;
  if (!ReadAt(dataPath, 0, kDataHeader, head) || head.compare(0, 4, kDataMagic, 4) != 0 ||
      GetLe32(head, 4) != kArchiveVersion) {
    return Fail(error, "not a data file"), nullptr;
  }
  return index;
}

void datUnloadFileIndex(DataIndexHandle& index) {
  index.reset();
}

bool datLoadItem(const std::string& dataPath, std::string_view name, const DataIndex& index,
                 std::vector<std::uint8_t>& out, DataItemInfo& info) {
  const DataArchiveEntry* e = index.Find(name);
  if (e == nullptr) return false;
  std::string bytes;
  if (!ReadAt(dataPath, e->offset, e->size, bytes) || Crc32(bytes) != e->crc) return false;
  out.assign(bytes.begin(), bytes.end());
  info.type = e->type;
  info.length = e->size;
  info.secondLength = e->secondLength;
  return true;
}

bool datLoadBitmap(const std::string& dataPath, std::string_view name, const DataIndex& index,
                   std::vector<std::uint8_t>& out, DataItemInfo& info) {
  std::vector<std::uint8_t> bytes;
  if (!datLoadItem(dataPath, name, index, bytes, info)) return false;
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  out = std::move(bytes);
  return true;
}

void datUnloadItem(std::vector<std::uint8_t>& data) {
  data.clear();
  data.shrink_to_fit();
}

bool PackDataArchive(const std::vector<DataArchiveItem>& items, std::string& index,
                     std::string& data, std::string& error) {
  std::string body;
  std::string blobs(kDataMagic, 4);
  AppendLe32(blobs, kArchiveVersion);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DataArchiveItem& item = items[i];
    if (!ValidName(item.name)) return Fail(&error, "bad item name '" + item.name + "'");
    for (std::size_t j = 0; j < i; ++j) {
      if (EqualsNoCase(items[j].name, item.name)) {
        return Fail(&error, "duplicate item name '" + item.name + "'");
      }
    }
    if (blobs.size() + item.bytes.size() > 0xFFFFFFFFu) return Fail(&error, "archive too large");
    AppendLe16(body, static_cast<std::uint16_t>(item.name.size()));
    body += item.name;
    AppendLe32(body, static_cast<std::uint32_t>(blobs.size()));
    AppendLe32(body, static_cast<std::uint32_t>(item.bytes.size()));
    AppendLe32(body, item.type);
    AppendLe32(body, item.secondLength);
    AppendLe32(body, Crc32(item.bytes));
    blobs += item.bytes;
  }
  index.assign(kIndexMagic, 4);
  AppendLe32(index, kArchiveVersion);
  AppendLe32(index, static_cast<std::uint32_t>(items.size()));
  AppendLe32(index, static_cast<std::uint32_t>(blobs.size()));
  AppendLe32(index, Crc32(body));
  index += body;
  data = std::move(blobs);
  return true;
}

}  // namespace qv
