#include "gui/media_standins.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

std::array<std::string, kDataSlotCount>& Slots() {
  static std::array<std::string, kDataSlotCount> slots;
  return slots;
}

struct TextTable {
  std::string cel;
  std::string str;
};

struct TextTables {
  std::map<std::string, TextTable> loaded;
  const TextTable* current = nullptr;
};

TextTables& Tables() {
  static TextTables tables;
  return tables;
}

bool g_soundRunning = false;

std::uint16_t U16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t U32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(U16(bytes, at)) | static_cast<std::uint32_t>(U16(bytes, at + 2))
                                                          << 16;
}

constexpr std::size_t kNodeSize = 13;
constexpr std::uint16_t kNone = 0xFFFF;

}  // namespace

void CloseAllDataSlots() {
  for (std::string& slot : Slots())
    slot.clear();
}

int OpenDataSlot(const std::string& path, int slot, int /*option*/) {
  if (slot < 0 || slot >= kDataSlotCount) return 0;
  if (path.empty()) return 1;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return 0;
  Slots()[static_cast<std::size_t>(slot)] = path;
  return 1;
}

std::string DataSlotPath(int slot) {
  return slot >= 0 && slot < kDataSlotCount ? Slots()[static_cast<std::size_t>(slot)] : "";
}

int BuildDatCatalogue() {
  return 1;
}

void ScanDatCatalogue() {}
void FreeDatCatalogue() {}

int LoadSkinControlFiles(const std::string& skinPath) {
  std::string bytes;
  return ReadWholeFile(skinPath, bytes) ? 1 : 0;
}

int LoadSkinSection(const std::string& section, const std::string& skinPath) {
  for (const std::string& name : ProfileSectionNames(skinPath))
    if (EqualsNoCase(name, section)) return 1;
  return 0;
}

int OpenSkinSlot(const std::string& skinPath, int slot) {
  return OpenDataSlot(skinPath, slot, 0);
}

void ApplySkin(const std::string& /*skinFile*/, int /*recreate3DMenu*/) {}
void StartGuiLibrary() {}
void StopGuiLibrary() {}

int LoadTextTable(const std::string& name) {
  TextTable table;
  if (!ReadWholeFile(ResolvePathCase(name + ".CEL"), table.cel) ||
      !ReadWholeFile(ResolvePathCase(name + ".STR"), table.str))
    return 0;
  // The index must hold its count, the first nodes and whole nodes.
  if (table.cel.size() < 2) return 0;
  const std::size_t ids = U16(table.cel, 0);
  if (table.cel.size() < 2 + 2 * ids || (table.cel.size() - 2 - 2 * ids) % kNodeSize != 0) return 0;
  TextTables& tables = Tables();
  tables.loaded[name] = std::move(table);
  tables.current = &tables.loaded[name];
  return 1;
}

void SelectTextTable(const std::string& name) {
  auto it = Tables().loaded.find(name);
  Tables().current = it == Tables().loaded.end() ? nullptr : &it->second;
}

void FreeTextTables() {
  Tables().loaded.clear();
  Tables().current = nullptr;
}

int TextTableCount() {
  const TextTable* table = Tables().current;
  return table == nullptr ? 0 : U16(table->cel, 0);
}

std::string GetTableText(int id, int key1, int key2) {
  const TextTable* table = Tables().current;
  if (table == nullptr || id < 0 || id >= TextTableCount()) return "";
  const std::size_t ids = U16(table->cel, 0);
  const std::size_t nodes = (table->cel.size() - 2 - 2 * ids) / kNodeSize;
  auto nodeAt = [&](std::uint16_t n) { return 2 + 2 * ids + kNodeSize * n; };
  std::uint16_t node = U16(table->cel, 2 + 2 * static_cast<std::size_t>(id));
  int steps = 0;
  auto valid = [&](std::uint16_t n) { return n != kNone && n < nodes && ++steps < 65536; };
  while (valid(node) && static_cast<unsigned char>(table->cel[nodeAt(node)]) != key1)
    node = U16(table->cel, nodeAt(node) + 9);
  while (valid(node) && static_cast<unsigned char>(table->cel[nodeAt(node) + 1]) != key2)
    node = U16(table->cel, nodeAt(node) + 11);
  if (!valid(node)) return "";
  const int variants = static_cast<unsigned char>(table->cel[nodeAt(node) + 2]);
  for (int k = variants > 1 ? std::rand() % variants : 0; k > 0; --k) {
    const std::uint16_t next = U16(table->cel, nodeAt(node) + 7);
    if (!valid(next)) break;
    node = next;
  }
  const std::uint32_t offset = U32(table->cel, nodeAt(node) + 3);
  if (offset == kNone || offset >= table->str.size()) return "";
  const std::size_t end = table->str.find('\0', offset);
  return table->str.substr(offset, end == std::string::npos ? std::string::npos : end - offset);
}

int StartSoundLayer(int /*option*/) {
  g_soundRunning = true;
  return 1;
}

void StopSoundLayer() {
  g_soundRunning = false;
}

void PauseSoundOutput() {}

int ResumeSoundOutput() {
  return g_soundRunning ? 1 : 0;
}

void LoadEventSounds() {}
void PlayEventSound(int /*event*/) {}

bool SoundLayerRunning() {
  return g_soundRunning;
}

}  // namespace qv
