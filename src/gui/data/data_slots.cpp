#include "gui/data/data_slots.h"

#include <sys/stat.h>

#include <array>
#include <cstring>

#include "app/app_state.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"

namespace qv {

namespace {

constexpr DataFileLocation kLocations[] = {
    {"qvsets.dat", "", 0},
    {"faces.dat", "", 1},
    {"Data\\TData\\tutorial.dat", "", 2},
    {"Data\\TData\\varektut.dat", "", 3},
    {"Data\\TData\\vsaudio.dat", "", 4},
    {"Data\\TData\\tbaudio.dat", "", 5},
    {"Data\\TData\\nla.dat", "", 6},
    {"moves.dat", "", 7},
    {"about.dat", "", 8},
    {"Vex256.dll", "", 9},
    {"qv9000.bik", "", 10},
    {"IntroKidsRoom.mov", "", 11},
    {"IntroKidsVarek.mov", "", 12},
    {"Data\\TData\\Newbase.dat", "", 13},
    {"QVXDBase.dbg", "Data\\Database", 14},
    {"", "", -1},
};

// The slots are the GUI thread's alone (checked in the check build): the
// windows, the skin and the voice clips open and read them there, and no
// worker thread is handed a slot; a record or resource manager the slots
// answer is used on that thread too.
std::array<DataSlot, kDataSlotCount>& Slots() {
  QV_ASSERT_GUI_THREAD();
  static std::array<DataSlot, kDataSlotCount> table;
  return table;
}

// The GUI thread's alone, as the slots (checked in the check build).
ResourceManager*& Slot9Pointer() {
  QV_ASSERT_GUI_THREAD();
  static ResourceManager* pointer = nullptr;
  return pointer;
}

bool ValidSlot(int slot) {
  return slot >= 0 && slot < kDataSlotCount;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A located name may walk down into folders but never up or out.
bool StaysInside(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..") return false;
    start = end + 1;
  }
  return name.find('\0') == std::string_view::npos;
}

std::string Under(const std::string& folder, std::string_view relative) {
  return ResolvePathCase(folder.empty() ? NativePath(relative) : JoinPath(folder, relative));
}

void ClearSlot(DataSlot& s) {
  s = DataSlot();
}

}  // namespace

const DataFileLocation* DataFileLocations() {
  return kLocations;
}

const DataSlot* DataSlotRecord(int slot) {
  return ValidSlot(slot) ? &Slots()[slot] : nullptr;
}

bool IsSafeItemName(std::string_view name) {
  return IsPlainPathComponent(name) && !(name.size() >= 2 && name[1] == ':');
}

std::optional<std::string> LocateDataFile(std::string_view name) {
  if (name.empty() || !StaysInside(name)) return std::nullopt;
  std::string_view sub;
  for (const DataFileLocation* row = kLocations; row->fileName[0] != '\0'; ++row) {
    std::string_view file = row->fileName;
    if (file.size() >= name.size() && EqualsNoCase(file.substr(0, name.size()), name)) {
      sub = row->subFolder;
      break;
    }
  }
  std::string relative =
      sub.empty() ? std::string(name) : std::string(sub) + "\\" + std::string(name);
  std::string first = Under(ProgramFolder(), relative);
  if (IsRegularFile(first)) return first;
  if (!sub.empty() && !DataFolder().empty()) {
    std::string second = Under(DataFolder(), relative);
    if (IsRegularFile(second)) return second;
  }
  return std::nullopt;
}

int OpenDataSlot(const char* name, int slot) {
  if (!ValidSlot(slot)) return 0;
  DataSlot& s = Slots()[slot];
  if (slot == kResourceSlot) {
    const char* file = name != nullptr ? name : (s.name.empty() ? nullptr : s.name.c_str());
    // As for the archives: with no name to open, the slot stays as it is.
    if (file == nullptr || *file == '\0') return s.loaded;
    return OpenResourceSlot(file, slot);
  }
  if (slot <= 8) {
    std::string base = name != nullptr ? name : s.name;
    if (base.empty()) return s.loaded;
    if (s.name.empty()) s.name = base;
    std::optional<std::string> idx = LocateDataFile(base + ".idx");
    s.indexPath = idx.value_or("");
    if (!idx) {
      s.index.reset();
      s.loaded = 0;
      return 0;
    }
    std::optional<std::string> dat = LocateDataFile(base + ".dat");
    if (!dat) {
      s.indexPath.clear();
      s.dataPath.clear();
      s.index.reset();
      s.loaded = 0;
      return 0;
    }
    s.dataPath = *dat;
    // An index that does not load leaves the slot closed: its items could not
    // be found anyway, and a damaged archive must not count as open.
    s.index = datLoadFileIndex(s.indexPath, s.dataPath);
    if (!s.index) {
      s.indexPath.clear();
      s.dataPath.clear();
      s.loaded = 0;
      return 0;
    }
    s.loaded = 1;
    return 1;
  }
  std::string file = name != nullptr ? name : kLocations[slot].fileName;
  if (s.name.empty()) s.name = file;
  std::optional<std::string> path = LocateDataFile(file);
  if (!path) {
    s.name.clear();
    s.dataPath.clear();
    s.loaded = 0;
    return 0;
  }
  s.dataPath = *path;
  s.loaded = 1;
  return 1;
}

int DataSlotLoaded(int slot) {
  return ValidSlot(slot) ? Slots()[slot].loaded : 0;
}

ResourceManager* DataSlotResources(int slot) {
  if (!ValidSlot(slot) || Slots()[slot].loaded == 0) return nullptr;
  return Slots()[slot].resources.get();
}

ResourceManager* Slot9Resources() {
  return Slot9Pointer();
}

std::optional<std::string> LocateSlotFile(int slot) {
  if (!ValidSlot(slot)) return std::nullopt;
  DataSlot& s = Slots()[slot];
  if (s.name.empty()) return std::nullopt;
  if (s.loaded != 0 && !s.dataPath.empty()) return s.dataPath;
  std::string file = slot <= 8 ? s.name + ".dat" : s.name;
  std::optional<std::string> path = LocateDataFile(file);
  if (!path) return std::nullopt;
  s.dataPath = *path;
  s.loaded = 1;
  return s.name;
}

int LoadDataItem(std::string_view name, int slot, std::vector<std::uint8_t>& data,
                 std::uint32_t* type, std::uint32_t* secondLength, std::uint32_t* length) {
  if (!IsSafeItemName(name)) return 0;
  std::string loose = Under(ProgramFolder(), name);
  std::string bytes;
  if (IsRegularFile(loose) && ReadWholeFile(loose, bytes)) {
    data.assign(bytes.begin(), bytes.end());
    if (type != nullptr) *type = TypeCode("0000");
    if (length != nullptr) *length = static_cast<std::uint32_t>(bytes.size());
    return 1;
  }
  if (!ValidSlot(slot)) return 0;
  DataSlot& s = Slots()[slot];
  if (s.loaded == 0 || !s.index) return 0;
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  DataItemInfo info;
  bool ok = lower.find(".bmp") != std::string::npos
                ? datLoadBitmap(s.dataPath, name, *s.index, data, info)
                : datLoadItem(s.dataPath, name, *s.index, data, info);
  if (!ok) return 0;
  if (type != nullptr) *type = info.type;
  if (secondLength != nullptr) *secondLength = info.secondLength;
  if (length != nullptr) *length = info.length;
  return 1;
}

int LoadSkinBitmap(std::string_view name, int source, QImage* out) {
  if (out == nullptr) return 0;
  *out = QImage();
  if (name.empty() || source != kResourceSlot) return 0;
  ResourceManager* manager = DataSlotResources(kResourceSlot);
  if (manager == nullptr) return 0;
  *out = getDIBByName(manager, name);
  return out->isNull() ? 0 : 1;
}

int OpenResourceSlot(const char* fileName, int slot) {
  if (slot != kResourceSlot || fileName == nullptr || *fileName == '\0') return 0;
  DataSlot& s = Slots()[slot];
  s.name = fileName;
  std::optional<std::string> path = LocateDataFile(fileName);
  s.dataPath = path.value_or("");
  std::shared_ptr<ResourceManager> manager = CreateResourceManager(s.dataPath);
  if (!manager) {
    // A library that does not open leaves the slot closed, as a damaged archive
    // does: the slot must never name one file while serving another.
    s.resources.reset();
    s.dataPath.clear();
    s.loaded = 0;
    Slot9Pointer() = nullptr;
    return 0;
  }
  s.resources = std::move(manager);
  s.loaded = 1;
  Slot9Pointer() = s.resources.get();
  return 1;
}

void CloseResourceSlot(int slot) {
  if (!ValidSlot(slot)) return;
  DataSlot& s = Slots()[slot];
  if (!s.resources || s.loaded == 0) return;
  DeleteResourceManager(s.resources);
  s.dataPath.clear();
  s.name.clear();
  s.loaded = 0;
  if (slot == kResourceSlot) Slot9Pointer() = nullptr;
}

void CloseAllDataSlots() {
  for (int slot = 0; slot < kDataSlotCount; ++slot) {
    DataSlot& s = Slots()[slot];
    if (s.resources) {
      CloseResourceSlot(slot);
    } else if (s.loaded != 0) {
      datUnloadFileIndex(s.index);
    }
    ClearSlot(s);
  }
  Slot9Pointer() = nullptr;
}

}  // namespace qv
