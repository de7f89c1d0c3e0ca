/*
 * Scans a folder for pack files and keeps what their names tell in one sorted list on the GUI
 * thread. ScanDatCatalogueIn runs ParseBoardSetFileName over the regular files, and the lookups
 * then read the list by index or display name. An index holds only until the next scan or
 * FreeDatCatalogue. Before the first scan the lookups behave as for an empty list.
 */
#include "gui/skin/board_set_catalogue.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/app_state.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct DatCatalogue {
  std::vector<BoardSetInfo> entries;
};

// The GUI thread's alone (checked in the check build).
std::unique_ptr<DatCatalogue>& SetCatalogue() {
  QV_ASSERT_GUI_THREAD();
  static std::unique_ptr<DatCatalogue> catalogue;
  return catalogue;
}

bool EndsWithDat(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view tail = name.substr(name.size() - 4);
  // Setting bit 0x20 turns an ASCII capital into its small letter, so ".DAT" and ".Dat" pass too.
  return tail[0] == '.' && (tail[1] | 0x20) == 'd' && (tail[2] | 0x20) == 'a' &&
         (tail[3] | 0x20) == 't';
}

}  // namespace

std::string DatFolder() {
  const std::string data = DataFolder();
  if (data.empty()) return {};
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(data, error)) {
    std::string name = entry.path().filename().string();
    if (name.size() == 3 && (name[0] | 0x20) == 'd' && (name[1] | 0x20) == 'a' &&
        (name[2] | 0x20) == 't' && entry.is_directory(error))
      return entry.path().string();
  }
  // Also reached when the data folder cannot be listed: the error_code overload then gives no
  // entries instead of throwing.
  return (fs::path(data) / "DAT").string();
}

bool ParseBoardSetFileName(std::string_view fileName, BoardSetInfo& out) {
  if (!EndsWithDat(fileName) || fileName.size() > kBoardSetFileMax) return false;
  for (const char c : fileName)
    if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\') return false;
  // "C2R_Glass.dat" has its underscore at 3, which gives the display name Glass, kind 2, class 2
  // and the R flag; "Glass.dat" has no prefix and keeps the default kind and class.
  std::size_t prefix = 0;
  if (fileName.size() > 2 && fileName[2] == '_')
    prefix = 2;
  else if (fileName.size() > 3 && fileName[3] == '_')
    prefix = 3;
  const std::size_t start = prefix == 0 ? 0 : prefix + 1;
  if (fileName.size() < start + 4) return false;
  const std::string_view display = fileName.substr(start, fileName.size() - 4 - start);
  if (display.empty() || display.size() > kBoardSetNameMax) return false;

  BoardSetInfo info;
  info.datFile = std::string(fileName);
  info.displayName = std::string(display);
  info.bitmapName = info.displayName + ".bmp";
  info.scriptName = info.displayName + ".scp";
  if (prefix != 0) {
    const char letter = fileName[0];
    // A letter or digit out of range counts as 0 and does not reject the file.
    info.kind = letter >= 'A' && letter <= 'D' ? letter - 'A' : 0;
    const char digit = fileName[1];
    info.materialClass = digit >= '0' && digit <= '5' ? digit - '0' : 0;
    info.rFlag = prefix == 3 && fileName[2] == 'R';
  }
  if (info.kind == kSetFlat2D) info.rFlag = false;
  // out is written only on success.
  out = std::move(info);
  return true;
}

void ScanDatCatalogueIn(const std::string& datFolder) {
  if (!SetCatalogue()) SetCatalogue() = std::make_unique<DatCatalogue>();
  std::vector<BoardSetInfo>& entries = SetCatalogue()->entries;
  // Cleared before the folder is read, so a folder that cannot be listed leaves an empty
  // catalogue, not the old one.
  entries.clear();
  std::error_code error;
  if (!datFolder.empty()) {
    for (const auto& entry : fs::directory_iterator(datFolder, error)) {
      if (static_cast<int>(entries.size()) >= kMaxBoardSets) break;
      if (!entry.is_regular_file(error)) continue;
      BoardSetInfo info;
      if (ParseBoardSetFileName(entry.path().filename().string(), info))
        entries.push_back(std::move(info));
    }
  }
  // directory_iterator promises no order. The comparison is by character value, so capitals come
  // before small letters.
  std::sort(entries.begin(), entries.end(), [](const BoardSetInfo& a, const BoardSetInfo& b) {
    return a.displayName < b.displayName;
  });
}

void ScanDatCatalogue() {
  ScanDatCatalogueIn(DatFolder());
}

bool CreateDatCatalogue() {
  ScanDatCatalogue();
  return DatCatalogueCount() > 0;
}

int BuildDatCatalogue() {
  return CreateDatCatalogue() ? 1 : 0;
}

int FreeDatCatalogue() {
  if (!SetCatalogue()) return 0;
  SetCatalogue().reset();
  return 1;
}

int DatCatalogueCount() {
  return SetCatalogue() ? static_cast<int>(SetCatalogue()->entries.size()) : 0;
}

int BoardSetIndex(std::string_view displayName) {
  if (!SetCatalogue() || displayName.empty()) return -1;
  const auto& entries = SetCatalogue()->entries;
  // The match is exact, letter case included; of two packs with one display name, such as
  // A1_Wood.dat and B1_Wood.dat, the lower index is returned.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].displayName == displayName) return static_cast<int>(i);
  return -1;
}

bool FindBoardSet(BoardSetInfo& out, std::string_view displayName) {
  const int index = BoardSetIndex(displayName);
  return index >= 0 && DatCatalogueEntry(out, index);
}

bool DatCatalogueEntry(BoardSetInfo& out, int index) {
  if (index < 0 || index >= DatCatalogueCount()) return false;
  out = SetCatalogue()->entries[static_cast<std::size_t>(index)];
  return true;
}

}  // namespace qv
