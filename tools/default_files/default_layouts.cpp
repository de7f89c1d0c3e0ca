// Writes "Default800x600.LAY", "Default1024x768.LAY", "Default1280x1024.LAY" and
// "Default1600x1200.LAY": for each desktop size the main frame over the whole
// desktop, the navigation bar on top, the room window below it, and in the play
// rooms the game panels in a column on the right of the board.
#include <cstdio>
#include <string>

#include "app/layout_file.h"
#include "app/room_layouts.h"
#include "app/settings.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace {

struct Rect {
  int left, top, right, bottom;
};

std::string SlotText(const Rect& r, int visible) {
  char text[96];
  std::snprintf(text, sizeof text, "%d %d %d %d %d 0", r.left, r.top, r.right, r.bottom, visible);
  return text;
}

// Rooms whose board is played on with the game panels beside it.
bool IsPlayRoom(int room) {
  switch (room) {
    case 1:  // game room
    case 2:  // kids room
    case 3:  // kids academy room
    case 4:  // classroom
    case 5:  // library room
    case 6:  // famous games
    case 7:  // puzzles
    case 9:  // tournament rooms
    case 10:
    case 12:  // online and LAN play
    case 15:  // set-up board
    case 17:
      return true;
    default:
      return false;
  }
}

bool WriteLayout(const std::string& folder, int width, int height) {
  qv::ProfileDocument doc;
  doc.WriteInt("Desktop", "width", width);
  doc.WriteInt("Desktop", "height", height);
  const int navHeight = 48;
  const Rect frame{0, 0, width, height};
  const Rect navigation{0, 0, width, navHeight};
  const Rect room{0, navHeight, width, height};
  const int panelWidth = width / 4;
  const int panelLeft = width - panelWidth;
  const int panelHeight = (height - navHeight) / 3;
  const Rect status{panelLeft, navHeight, width, navHeight + panelHeight};
  const Rect captured{panelLeft, status.bottom, width, status.bottom + panelHeight / 2};
  const Rect thinking{panelLeft, captured.bottom, width, height};
  const Rect board{0, navHeight, panelLeft, height};
  for (int id = 0; id < qv::kRoomCount; ++id) {
    const char* section = qv::RoomSectionName(id);
    if (id == qv::kLobbyRoom) {
      // 512 by 512: the lobby opens centred at that size.
      doc.WriteString(section, qv::WindowSlotKey(0), SlotText(Rect{0, 0, 512, 512}, 1));
      continue;
    }
    doc.WriteString(section, qv::WindowSlotKey(0), SlotText(frame, 1));
    doc.WriteString(section, qv::WindowSlotKey(1), SlotText(room, 1));
    doc.WriteString(section, qv::WindowSlotKey(2), SlotText(navigation, 1));
    if (id == qv::kDatabaseRoom) {
      doc.WriteString(section, qv::WindowSlotKey(33), SlotText(Rect{0, 0, 0, 0}, 0));
      continue;
    }
    bool play = IsPlayRoom(id);
    doc.WriteString(section, qv::WindowSlotKey(4), SlotText(play ? board : room, 1));
    doc.WriteString(section, qv::WindowSlotKey(8), SlotText(status, play ? 1 : 0));
    doc.WriteString(section, qv::WindowSlotKey(9), SlotText(captured, play ? 1 : 0));
    doc.WriteString(section, qv::WindowSlotKey(10), SlotText(thinking, play ? 1 : 0));
    doc.WriteInt(section, "board_offset_x", 0);
    doc.WriteInt(section, "board_offset_y", 0);
    doc.WriteInt(section, "board_size", qv::kDefaultBoardSize);
    doc.WriteInt(section, "board_angle", 0);
    doc.WriteInt(section, "board_rotation", 0);
  }
  char name[64];
  std::snprintf(name, sizeof name, "Default%dx%d.LAY", width, height);
  return doc.Save(qv::JoinPath(folder, name));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <layouts folder>\n", argv[0]);
    return 2;
  }
  const int sizes[4][2] = {{800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
  for (const auto& size : sizes) {
    if (!WriteLayout(argv[1], size[0], size[1])) {
      std::fprintf(stderr, "cannot write the %dx%d layout in %s\n", size[0], size[1], argv[1]);
      return 1;
    }
  }
  return 0;
}
