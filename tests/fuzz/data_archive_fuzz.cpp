// A data archive as the archive slots read it: the index and the data file in
// one input, cut by the part separator (gui_fuzz_support.h) into a.idx and
// a.dat. A loaded index is checked against the data file, and every item it
// lists is read as an item and as a bitmap.
#include <string>

#include "fuzz_entry.h"
#include "gui/data/data_archive.h"
#include "gui_fuzz_support.h"

namespace {

const std::string& Folder() {
  static const std::string folder = qv::fuzz::ScratchFolder("data_archive");
  return folder;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string indexPath = Folder() + "/a.idx";
  const std::string dataPath = Folder() + "/a.dat";
  const std::vector<std::string_view> parts = qv::fuzz::SplitParts(FuzzText(data, size), 2);
  qv::fuzz::WritePart(indexPath, parts, 0);
  qv::fuzz::WritePart(dataPath, parts, 1);

  std::string error;
  qv::DataIndexHandle index = qv::datLoadFileIndex(indexPath, dataPath, &error);
  if (!index) {
    FuzzCheck(!error.empty());
    return 0;
  }
  // A loaded index keeps its promises: the data file has the recorded size and
  // every item lies inside it, after the data file's header.
  FuzzCheck(parts.size() == 2 && parts[1].size() == index->dataSize);
  for (const qv::DataArchiveEntry& e : index->entries) {
    FuzzCheck(e.offset >= 8 && std::uint64_t{e.offset} + e.size <= index->dataSize);
    FuzzCheck(index->Find(e.name) == &e);
    std::vector<std::uint8_t> bytes;
    qv::DataItemInfo info;
    const bool read = qv::datLoadItem(dataPath, e.name, *index, bytes, info);
    const std::string_view stored = parts[1].substr(e.offset, e.size);
    // An item reads exactly when its bytes match their checksum, and then as stored.
    FuzzCheck(read == (qv::Crc32(stored) == e.crc));
    if (read) {
      FuzzCheck(bytes.size() == e.size && info.length == e.size && info.type == e.type &&
                info.secondLength == e.secondLength);
      FuzzCheck(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) ==
                stored);
    }
    std::vector<std::uint8_t> bitmap;
    const bool isBitmap = qv::datLoadBitmap(dataPath, e.name, *index, bitmap, info);
    FuzzCheck(isBitmap == (read && stored.size() >= 2 && stored.substr(0, 2) == "BM"));
    qv::datUnloadItem(bytes);
  }
  std::vector<std::uint8_t> none;
  qv::DataItemInfo info;
  FuzzCheck(!qv::datLoadItem(dataPath, "/", *index, none, info));
  qv::datUnloadFileIndex(index);
  return 0;
}
