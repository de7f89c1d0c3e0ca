#include "app/layout_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "app/settings.h"
#include "app/users.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {

namespace {

LayoutHooks gHooks;

bool FileExistsAt(const std::string& file) {
  return ::access(ResolvePathCase(file).c_str(), F_OK) == 0;
}

std::string FileOrUser(const std::string& file) {
  return file.empty() ? UserLayoutFile() : file;
}

bool SlotSaved(int room, int slot) {
  if (WindowSlotKey(slot).empty()) return false;
  if (room == kRoomLobby) return slot == 0;
  if (room == kRoomDatabase) return slot == 0 || slot == 1 || slot == 2 || slot == 33;
  return true;
}

// The numbers of a slot's value "left top right bottom visible value", read as
// "%ld %ld %ld %ld %d %d" would read them (each one a decimal number after
// optional blanks, up to the first that is none), without scanf's undefined
// behaviour on a number out of range. Answers how many were read.
int ReadSlotNumbers(const std::string& text, long (&numbers)[6]) {
  const char* at = text.c_str();
  int n = 0;
  while (n < 6) {
    char* end = nullptr;
    const long value = std::strtol(at, &end, 10);
    if (end == at) break;
    numbers[n++] = value;
    at = end;
  }
  return n;
}

int Coordinate(long value) {
  return static_cast<int>(std::clamp<long>(value, -kMaxLayoutCoordinate, kMaxLayoutCoordinate));
}

int IntValue(long value) {
  return static_cast<int>(
      std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Writes the board keys of a room into the document.
void WriteRoomBoard(ProfileDocument& doc, int room, const RoomBoardLayout& board) {
  const char* section = RoomSectionName(room);
  doc.WriteString(section, board.notFlat ? "board_set" : "board_set_alt", board.boardSet);
  doc.WriteString(section, "Last_set", board.boardSet);
  doc.WriteString(section, "WallpaperType", board.wallpaperBitmap ? "bitmap" : "gradient");
  std::string wallpaper = board.wallpaperFile;
  std::string folder = WallpaperFolder();
  if (!folder.empty()) {
    std::string::size_type at = wallpaper.find(folder);
    if (at != std::string::npos) {
      wallpaper = wallpaper.substr(at + folder.size());
      if (!wallpaper.empty() && (wallpaper.front() == '/' || wallpaper.front() == '\\')) {
        wallpaper.erase(0, 1);
      }
    }
  }
  doc.WriteString(section, "WallpaperFile", wallpaper);
  char gradient[32];
  std::snprintf(gradient, sizeof gradient, "%x %x", board.gradient[0], board.gradient[1]);
  doc.WriteString(section, "gradient", gradient);
  doc.WriteInt(section, "board_offset_x", board.offsetX);
  doc.WriteInt(section, "board_offset_y", board.offsetY);
  doc.WriteInt(section, "board_size", board.size);
  doc.WriteInt(section, "board_angle", board.angle);
  doc.WriteInt(section, "board_rotation", board.rotation);
}

// Loads, edits and saves one file in one replacement.
bool EditFile(const std::string& file, const std::function<void(ProfileDocument&)>& edit) {
  if (file.empty()) return false;
  ProfileDocument doc;
  if (!doc.Load(file) && !ResolvePathCase(file).empty() && FileExistsAt(file)) return false;
  edit(doc);
  return doc.Save(file);
}

}  // namespace

void SetLayoutHooks(LayoutHooks hooks) {
  gHooks = std::move(hooks);
}

std::string UserLayoutFile() {
  std::string folder = UserFolder();
  if (folder.empty()) return {};
  return ResolveDataPath(folder, CurrentUserName() + ".lay");
}

std::string BackupLayoutFile() {
  std::string folder = UserFolder();
  if (folder.empty()) return {};
  return ResolveDataPath(folder, "backup.lay");
}

void AdjustLayoutForRoom(int room, RoomLayout& layout) {
  for (int slot : {13, 14, 35})
    layout.slots[static_cast<std::size_t>(slot)].visible = 0;
  switch (room) {
    case 5:
      layout.slots[15].visible = 0;
      layout.slots[30].visible = 1;
      break;
    case 12:
      if (gHooks.coachHiddenInOnlinePlay && gHooks.coachHiddenInOnlinePlay()) {
        layout.slots[18].visible = 0;
      }
      break;
    case 4:
      layout.slots[41].visible = 1;
      break;
    case 3:
      layout.slots[42].visible = 1;
      break;
    default:
      break;
  }
}

void SaveWindowLayouts(ProfileDocument& doc) {
  for (int room = 0; room < kRoomCount; ++room) {
    RoomLayout* layout = RoomLayoutRecord(room);
    if (layout == nullptr) continue;
    AdjustLayoutForRoom(room, *layout);
    if (room == 9 || room == 10) layout->slots[15].visible = 0;
    const char* section = RoomSectionName(room);
    for (int slot = 0; slot < kWindowSlotCount; ++slot) {
      if (!SlotSaved(room, slot)) continue;
      const SlotLayout& s = layout->slots[static_cast<std::size_t>(slot)];
      char value[96];
      std::snprintf(value, sizeof value, "%ld %ld %ld %ld %d %d", static_cast<long>(s.left),
                    static_cast<long>(s.top), static_cast<long>(s.right),
                    static_cast<long>(s.bottom), s.visible, s.value);
      doc.WriteString(section, WindowSlotKey(slot), value);
    }
  }
}

void LoadWindowLayouts(const std::string& file) {
  ProfileDocument doc;
  doc.Load(file);
  DisplayMetrics display = CurrentDisplayMetrics();
  for (int room = 0; room < kRoomCount; ++room) {
    RoomLayout layout;
    const char* section = RoomSectionName(room);
    for (int slot = 0; slot < kWindowSlotCount; ++slot) {
      std::string key = WindowSlotKey(slot);
      if (key.empty()) continue;
      if (room == kRoomLobby && slot != 0) continue;
      std::string text = doc.GetString(section, key, "");
      if (slot == 46) continue;  // read, never taken
      SlotLayout& s = layout.slots[static_cast<std::size_t>(slot)];
      long numbers[6] = {};
      const int n = ReadSlotNumbers(text, numbers);
      if (n >= 1) s.left = Coordinate(numbers[0]);
      if (n >= 2) s.top = Coordinate(numbers[1]);
      if (n >= 3) s.right = Coordinate(numbers[2]);
      if (n >= 4) s.bottom = Coordinate(numbers[3]);
      if (n >= 5) s.visible = IntValue(numbers[4]);
      if (n >= 6) s.value = IntValue(numbers[5]);
    }
    if (room == kRoomLobby) {
      SlotLayout& frame = layout.slots[0];
      if (frame.right - frame.left == 512 && frame.bottom - frame.top == 512) {
        frame.left = (display.screenWidth - 512) / 2;
        frame.top = (display.screenHeight - 512) / 2;
        frame.right = frame.left + 512;
        frame.bottom = frame.top + 512;
      } else {
        frame.left = display.workLeft;
        frame.top = display.workTop;
        frame.right = display.workRight;
        frame.bottom = display.workBottom;
      }
    }
    AdjustLayoutForRoom(room, layout);
    SetRoomLayoutRecord(room, layout);
  }
}

int SaveLayoutFile(const std::string& file) {
  if (file.empty()) return 0;
  std::string target = ResolvePathCase(file);
  std::string user = UserLayoutFile();
  ProfileDocument doc;
  // Another file starts as a copy of the user's layout, so that keys not written
  // below survive in it.
  if (!user.empty() && !EqualsNoCase(target, user)) {
    doc.Load(user);
  } else {
    doc.Load(target);
  }
  DisplayMetrics display = CurrentDisplayMetrics();
  doc.WriteInt("Desktop", "width", display.desktopWidth);
  doc.WriteInt("Desktop", "height", display.desktopHeight);
  SaveWindowLayouts(doc);
  for (int room = 0; room < kRoomCount; ++room) {
    if (room == kRoomDatabase) continue;
    RoomBoardLayout board;
    if (gHooks.roomBoardLayout && gHooks.roomBoardLayout(room, board)) {
      WriteRoomBoard(doc, room, board);
    }
  }
  if (!doc.Save(target)) return 0;
  // The database room keeps its own keys in the same file.
  if (gHooks.databaseWindowLayout) gHooks.databaseWindowLayout(target, true);
  return 1;
}

int SaveUserLayout() {
  RoomLayout* layout = RoomLayoutRecord(CurrentLayoutIndex());
  if (layout != nullptr) {
    const SlotLayout& frame = layout->slots[0];
    DisplayMetrics display = CurrentDisplayMetrics();
    if (frame.right - frame.left <= 300 || frame.bottom - frame.top <= 260 ||
        frame.top > display.screenHeight) {
      return 1;  // minimised or off screen: the file keeps its last good state
    }
  }
  if (CurrentUserRecord() == nullptr) return 0;
  std::string file = UserLayoutFile();
  if (file.empty()) return 0;
  return SaveLayoutFile(file);
}

int ApplyLayoutFile(const std::string& file) {
  SetCurrentLayoutFile(file);
  LoadWindowLayouts(file);
  if (gHooks.databaseWindowLayout) gHooks.databaseWindowLayout(file, false);
  if (gHooks.afterApply) gHooks.afterApply(file);
  return 0;
}

BoardSetNames ReadBoardSetNames(const std::string& file, int room, bool useLast) {
  BoardSetNames names;
  const char* section = RoomSectionName(room);
  if (section == nullptr) return names;
  ProfileDocument doc;
  doc.Load(FileOrUser(file));
  names.set = doc.GetString(section, useLast ? "Last_set" : "board_set", "", 31);
  names.set2d = doc.GetString(section, "board_set_alt", "", 31);
  return names;
}

bool WriteBoardSetName(const std::string& file, int room, const std::string& name, bool notFlat) {
  const char* section = RoomSectionName(room);
  if (section == nullptr) return false;
  std::string text = name.substr(0, 31);
  return EditFile(FileOrUser(file), [&](ProfileDocument& doc) {
    doc.WriteString(section, notFlat ? "board_set" : "board_set_alt", text);
    doc.WriteString(section, "Last_set", text);
  });
}

void ReadRoomBoardOffset(const std::string& file, int room, int& x, int& y) {
  const char* section = RoomSectionName(room);
  x = 0;
  y = 0;
  if (section == nullptr) return;
  ProfileDocument doc;
  doc.Load(FileOrUser(file));
  x = doc.GetInt(section, "board_offset_x", 0);
  y = doc.GetInt(section, "board_offset_y", 0);
}

bool WriteRoomBoardOffset(const std::string& file, int room, int x, int y) {
  const char* section = RoomSectionName(room);
  if (section == nullptr) return false;
  return EditFile(FileOrUser(file), [&](ProfileDocument& doc) {
    doc.WriteInt(section, "board_offset_x", x);
    doc.WriteInt(section, "board_offset_y", y);
  });
}

void ReadRoomBoardPlacement(const std::string& file, int room, int& size, int& angle,
                            int& rotation) {
  const char* section = RoomSectionName(room);
  size = kDefaultBoardSize;
  angle = 0;
  rotation = 0;
  if (section == nullptr) return;
  ProfileDocument doc;
  doc.Load(FileOrUser(file));
  size = doc.GetInt(section, "board_size", kDefaultBoardSize);
  angle = doc.GetInt(section, "board_angle", 0);
  rotation = doc.GetInt(section, "board_rotation", 0);
}

bool WriteRoomBoardPlacement(const std::string& file, int room, int size, int angle, int rotation) {
  const char* section = RoomSectionName(room);
  if (section == nullptr) return false;
  return EditFile(FileOrUser(file), [&](ProfileDocument& doc) {
    doc.WriteInt(section, "board_size", size);
    doc.WriteInt(section, "board_angle", angle);
    doc.WriteInt(section, "board_rotation", rotation);
  });
}

const LayoutHooks& TheLayoutHooks() {
  return gHooks;
}

void VisitSlots(const LayoutHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, roomBoardLayout);
  QV_VISIT_SLOT(visit, table, databaseWindowLayout);
  QV_VISIT_SLOT(visit, table, coachHiddenInOnlinePlay);
  QV_VISIT_SLOT(visit, table, afterApply);
}

}  // namespace qv
