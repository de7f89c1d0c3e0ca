// Layout files (".lay"): per room, where each window stands and whether it is
// shown, the room's board set, background and 3D board placement; [Desktop]
// holds the desktop size the file was written for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/room_layouts.h"
#include "platform/hook_slots.h"

namespace qv {

inline constexpr int kDefaultBoardSize = 2720;

// What a room shows besides its windows, as the room system and board view know it.
struct RoomBoardLayout {
  std::string boardSet;  // the name held by the room record
  bool notFlat = true;   // the board view's set is not a flat 2D set
  bool wallpaperBitmap = false;
  std::string wallpaperFile;
  std::uint32_t gradient[2] = {0, 0};
  int offsetX = 0;
  int offsetY = 0;
  int size = kDefaultBoardSize;
  int angle = 0;
  int rotation = 0;
};

// Calls into the room system, board views and database room.
struct LayoutHooks {
  // False for a room that does not exist or is not set up.
  std::function<bool(int room, RoomBoardLayout& out)> roomBoardLayout;
  // The database room's own window layout, written (save true) or read.
  std::function<void(const std::string& file, bool save)> databaseWindowLayout;
  // Room 12: the coach panel is hidden for the current game (its flags and the
  // online state decide).
  std::function<bool()> coachHiddenInOnlinePlay;
  // The rest of applying a file once the window layouts are in: board settings of
  // the current room, layout-changed flags of the others, the room's window
  // layout (or the online windows), the menus' check marks.
  std::function<void(const std::string& file)> afterApply;
};
void SetLayoutHooks(LayoutHooks hooks);
const LayoutHooks& TheLayoutHooks();
void VisitSlots(const LayoutHooks& table, const SlotVisit& visit);

// <user folder>/<user>.lay and <user folder>/backup.lay; "" without a user.
std::string UserLayoutFile();
std::string BackupLayoutFile();

// 1 written, or nothing to write (main window minimised or off screen);
// 0 without a user or when the file could not be written.
int SaveUserLayout();
// 1 written, 0 on any error (the old file then stays as it was).
int SaveLayoutFile(const std::string& file);
int ApplyLayoutFile(const std::string& file);

void LoadWindowLayouts(const std::string& file);
// Into an open document; the caller saves it.
class ProfileDocument;
void SaveWindowLayouts(ProfileDocument& doc);
void AdjustLayoutForRoom(int room, RoomLayout& layout);

// "" for the file means the current user's layout file.
struct BoardSetNames {
  std::string set;    // board_set, or Last_set when asked
  std::string set2d;  // board_set_alt
};
BoardSetNames ReadBoardSetNames(const std::string& file, int room, bool useLast);
bool WriteBoardSetName(const std::string& file, int room, const std::string& name, bool notFlat);
void ReadRoomBoardOffset(const std::string& file, int room, int& x, int& y);
bool WriteRoomBoardOffset(const std::string& file, int room, int x, int y);
void ReadRoomBoardPlacement(const std::string& file, int room, int& size, int& angle,
                            int& rotation);
bool WriteRoomBoardPlacement(const std::string& file, int room, int size, int angle, int rotation);

}  // namespace qv
