// The user's layout file (".lay") as the login applies it: the desktop size it
// was written for, the window layouts of every room (and the checks made on
// them before the next save) and the rooms' board keys.
#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "app/layout_file.h"
#include "app/room_layouts.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "platform/profile_ini.h"

namespace {

// A program folder of our own with a desktop to place the lobby on; there is
// no current user, so nothing is ever saved.
void SetUpDisplay() {
  static const bool done = [] {
    qv::CreateAppState(qv::FuzzTempFolder::Path());
    qv::DisplayMetrics display;
    display.desktopWidth = display.screenWidth = display.workRight = 1280;
    display.desktopHeight = display.screenHeight = 1024;
    display.workBottom = 994;
    qv::SetDisplayMetrics(display);
    return true;
  }();
  (void)done;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  SetUpDisplay();
  const std::string file = qv::FuzzTempFolder::Write("Fuzz.lay", data, size);
  qv::GetProfileInt(file, "Desktop", "width", 0);
  qv::GetProfileInt(file, "Desktop", "height", 0);
  qv::ApplyLayoutFile(file);

  for (int room = 0; room < qv::kRoomCount; ++room) {
    const qv::RoomLayout* layout = qv::RoomLayoutRecord(room);
    FuzzCheck(layout != nullptr);
    for (const qv::SlotLayout& s : layout->slots) {
      for (int edge : {s.left, s.top, s.right, s.bottom})
        FuzzCheck(std::abs(edge) <= qv::kMaxLayoutCoordinate);
    }
    qv::SetCurrentLayoutIndex(room);
    FuzzCheck(qv::SaveUserLayout() <= 1);
  }
  // The board keys: each call reads the whole file, so one room a run.
  const int room = static_cast<int>(size % qv::kRoomCount);
  qv::ReadBoardSetNames(file, room, size % 2 == 0);
  int x = 0, y = 0, boardSize = 0, angle = 0, rotation = 0;
  qv::ReadRoomBoardOffset(file, room, x, y);
  qv::ReadRoomBoardPlacement(file, room, boardSize, angle, rotation);
  return 0;
}
