// Writes "Default800x600.LAY", "Default1024x768.LAY", "Default1280x1024.LAY" and
// "Default1600x1200.LAY": for each desktop size the main frame over the whole
// desktop, and in the rooms with a board that board as large as the room's
// height allows, at the room's left, with the game panels in a column beside
// it: Game Status (players, clocks and the move list) above, Thinking Lines
// below, all inside the main frame. The lesson rooms (the academy and the
// kids academy) keep that column for their lesson windows: the tutorial
// player or editor, the annotated games' Move List and Course windows, the
// curriculum and the tutorial proposal panel; the game room keeps the
// proposal panel's place under Thinking Lines. The 3D menu's bars are shown
// where the room has them: the navigation bar everywhere, the shortcut bar in
// each room whose start choice has a set of shortcut buttons, and the kids
// room's coach and game-status overlays. The online and LAN rooms keep the
// in-game chat window's place (hidden until asked for) in the column over
// Thinking Lines; their column is as wide as the chat window's least width,
// so that the chat never stands over the board.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "anim3d/menu3d_ops.h"
#include "anim3d/shortcut_page.h"
#include "app/layout_file.h"
#include "app/room_ids.h"
#include "app/room_layouts.h"
#include "app/settings.h"
#include "app/window_slot_ids.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace {

struct Rect {
  int left, top, right, bottom;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// What the skinned main frame leaves of itself for the room: its edges, the
// caption with the menu bar above and the status bar below.
constexpr int kFrameEdge = 5;
constexpr int kCaptionAndMenu = 50;
constexpr int kStatusBar = 28;
// The board fills this share of the room's height (as the flat board draws it).
constexpr double kBoardShare = 0.98;
// Room between the room's left edge and the board, and between the board and
// the panels: enough for the board to grow into when the main window is
// maximised on a desktop a little higher than the layout's.
constexpr int kBoardMargin = 12;
constexpr int kPanelGap = 36;
constexpr int kMinPanelGap = 10;
// The panels' column is at least this wide (Game Status's seven buttons and
// its portraits beside the players' names, Thinking Lines' figure columns with
// their headings and room for the moves); the board gives way on a small
// desktop. Game Status needs this much height (with its frame) to show both
// portraits and a move list of a few rows; Thinking Lines at least this much.
constexpr int kColumnMinWidth = 280;
constexpr int kWideColumnMinWidth = 360;  // from a desktop 1024 wide
constexpr int kStatusHeight = 330;
constexpr int kThinkingMinHeight = 262;
// The lesson rooms' column takes the tutorial window at its least width
// (428) with a window manager's frame.
constexpr int kLessonColumnMinWidth = 440;
// The online and LAN play rooms' column takes the in-game chat window at its
// least width (400) with a window manager's frame.
constexpr int kChatColumnMinWidth = 412;
constexpr int kGameChatSlot = 20;
// The tutorial window's share of the column, at least its least height with
// its frame; the Move List viewer is as wide as its fixed client width and
// frame; the proposal panel as large as its least size and frame.
constexpr int kTutorialMinHeight = 330;
constexpr int kViewerWidth = 256;
constexpr int kPanelWidth = 320;
constexpr int kPanelHeight = 176;
constexpr int kCurriculumHeight = 640;

constexpr int kPuzzleRoom = 7;
constexpr int kPuzzleInfoSlot = 34;
constexpr int kMiniGamesRoom = 18;
constexpr int kMiniGameInfoSlot = 47;
constexpr int kMiniGameTutorialSlot = 48;
constexpr int kMiniGameDescriptionSlot = 49;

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

// Whether the room's navigation page carries a shortcut bar: the start choice
// the room stands for has a set of buttons.
bool HasShortcutBar(int room) {
  return qv::ShortcutSetOfIndex(qv::RoomStartIndex(room)).base != 0;
}

// The bars and overlays of the 3D menu have no window: their slots keep only
// whether they are shown, with no place of their own.
constexpr Rect kMenuOwnPlace{0, 0, 0, 0};

// The 3D board is looked at from this many milliradians off the vertical;
// the flat board keeps the angle for it.
constexpr int kBoardAngle = 800;

struct PlayRoomPlaces {
  Rect board;   // the board window: the whole room
  Rect column;  // beside the board
  int boardSize = qv::kDefaultBoardSize;
  int offsetX = 0, offsetY = 0;  // the board's top-left corner in the room
  Rect status, captured, thinking;
  bool thinkingShown = true;
};

// The 3D menu's shortcut bar stands at the bottom right of the board window,
// under the panels' column: the column ends this far above the room's bottom
// in the rooms that show the bar.
constexpr int kShortcutBarStrip = 48;

PlayRoomPlaces Arrange(int width, int height, bool lessonRoom, bool chatRoom, bool shortcutBar) {
  PlayRoomPlaces p;
  const Rect room{kFrameEdge, kCaptionAndMenu, width - kFrameEdge, height - kStatusBar};
  p.board = room;
  int side = static_cast<int>(room.Height() * kBoardShare);
  // On a narrow desktop the gap gives way first, then the board. From 1024
  // pixels on the column is wide enough for Thinking Lines' headings.
  const int columnLeast = lessonRoom      ? kLessonColumnMinWidth
                          : chatRoom      ? kChatColumnMinWidth
                          : width >= 1024 ? kWideColumnMinWidth
                                          : kColumnMinWidth;
  const int gap =
      std::clamp(room.Width() - kBoardMargin - side - columnLeast, kMinPanelGap, kPanelGap);
  const int widest = room.Width() - kBoardMargin - gap - columnLeast;
  if (side > widest) {
    // A larger board size draws the board smaller, in proportion.
    p.boardSize = static_cast<int>(
        std::ceil(qv::kDefaultBoardSize * static_cast<double>(side) / static_cast<double>(widest)));
    side = widest;
  }
  p.offsetX = kBoardMargin;
  p.offsetY = (room.Height() - side) / 2;
  const int columnLeft = room.left + kBoardMargin + side + gap;
  const Rect column{columnLeft, room.top, room.right,
                    room.bottom - (shortcutBar ? kShortcutBarStrip : 0)};
  p.column = column;
  // Game Status takes about half the column, never less than it needs for its
  // move list; Thinking Lines the rest.
  const int statusHeight = std::max(kStatusHeight, column.Height() / 2);
  p.status = Rect{column.left, column.top, column.right, column.top + statusHeight};
  p.thinking = Rect{column.left, p.status.bottom, column.right, column.bottom};
  // A desktop too low for both keeps Thinking Lines hidden until asked for; it
  // then comes over the lower part of Game Status.
  if (p.thinking.Height() < kThinkingMinHeight) {
    p.thinkingShown = false;
    p.thinking.top = column.bottom - kThinkingMinHeight;
  }
  // No Captured Pieces window yet: its place is kept below Game Status, hidden.
  p.captured = Rect{column.left, p.status.bottom, column.right, p.status.bottom + 120};
  return p;
}

// The kids room's coach overlay stands at the board window's top left and
// its game-status overlay at the top right, both over the board (the skins
// draw them this wide, with their margins): the board goes between them.
// The game panels give way to the overlays there: the room's Game Status
// command is the overlay's, and the room offers no Thinking Lines.
constexpr int kKidsCoachWidth = 208;
constexpr int kKidsStatusWidth = 200;

void PlaceBetweenKidsOverlays(PlayRoomPlaces& p) {
  const int full = static_cast<int>(p.board.Height() * kBoardShare);
  const int widest = p.board.Width() - kKidsCoachWidth - kKidsStatusWidth - 2 * kBoardMargin;
  const int side = std::min(full, widest);
  p.boardSize = static_cast<int>(
      std::ceil(qv::kDefaultBoardSize * static_cast<double>(full) / static_cast<double>(side)));
  p.offsetX = kKidsCoachWidth + kBoardMargin;
  p.offsetY = (p.board.Height() - side) / 2;
}

bool IsLessonRoom(int room) {
  return room == 3 || room == 4;  // kids academy, classroom
}

// The rooms with the in-game chat window: the online and LAN rooms, their
// lobbies and their play layouts.
bool IsChatRoom(int room) {
  return room == qv::kRoomOnline || room == qv::kRoomOnlinePlay || room == qv::kRoomLan ||
         room == qv::kRoomLanPlay;
}

// The lesson windows of the academy (room 4) and the kids academy (room 3) in
// the column beside the board, hidden until a lesson shows them: the tutorial
// player above, the editor over the whole column, the Move List viewer above
// the Course window, the curriculum at the top, and in the academy the
// guided tutorials' proposal panel at the bottom.
void WriteLessonWindows(qv::ProfileDocument& doc, const char* section, int room,
                        const Rect& column) {
  const int tutorialBottom =
      std::min(column.bottom, column.top + std::max(kTutorialMinHeight, column.Height() * 3 / 5));
  const Rect tutorial{column.left, column.top, column.right, tutorialBottom};
  const Rect viewer{column.left, column.top, std::min(column.right, column.left + kViewerWidth),
                    tutorialBottom};
  const Rect course{column.left, tutorialBottom, column.right, column.bottom};
  // In the academy the curriculum leaves the proposal panel its place below.
  const int curriculumBottom = room == 4 ? column.bottom - kPanelHeight : column.bottom;
  const Rect curriculum{column.left, column.top, column.right,
                        std::min(curriculumBottom, column.top + kCurriculumHeight)};
  doc.WriteString(section, qv::WindowSlotKey(31), SlotText(tutorial, 0));
  doc.WriteString(section, qv::WindowSlotKey(32), SlotText(column, 0));
  doc.WriteString(section, qv::WindowSlotKey(room == 4 ? 13 : 14), SlotText(viewer, 0));
  doc.WriteString(section, qv::WindowSlotKey(room == 4 ? 41 : 42), SlotText(course, 0));
  doc.WriteString(section, qv::WindowSlotKey(35), SlotText(curriculum, 0));
  if (room == 4) {
    const Rect panel{column.left, column.bottom - kPanelHeight,
                     std::min(column.right, column.left + kPanelWidth), column.bottom};
    doc.WriteString(section, qv::WindowSlotKey(45), SlotText(panel, 0));
  }
}

// The sets the rooms name (data/DAT).
constexpr const char* kModelledSet = "Oakwood";
constexpr const char* kFlatSet = "Harbor";

bool WriteLayout(const std::string& folder, int width, int height) {
  qv::ProfileDocument doc;
  doc.WriteInt("Desktop", "width", width);
  doc.WriteInt("Desktop", "height", height);
  const int navHeight = 48;
  const Rect frame{0, 0, width, height};
  const Rect navigation{0, 0, width, navHeight};
  const PlayRoomPlaces play = Arrange(width, height, false, false, false);
  for (int id = 0; id < qv::kRoomCount; ++id) {
    const char* section = qv::RoomSectionName(id);
    if (id == qv::kRoomLobby) {
      // 512 by 512: the lobby opens centred at that size.
      doc.WriteString(section, qv::WindowSlotKey(0), SlotText(Rect{0, 0, 512, 512}, 1));
      continue;
    }
    doc.WriteString(section, qv::WindowSlotKey(0), SlotText(frame, 1));
    doc.WriteString(section, qv::WindowSlotKey(1), SlotText(play.board, 1));
    doc.WriteString(section, qv::WindowSlotKey(2), SlotText(navigation, 1));
    if (id == qv::kRoomDatabase) {
      doc.WriteString(section, qv::WindowSlotKey(33), SlotText(Rect{0, 0, 0, 0}, 0));
      continue;
    }
    doc.WriteString(section, qv::WindowSlotKey(qv::kShortcutsSlot),
                    SlotText(kMenuOwnPlace, HasShortcutBar(id) ? 1 : 0));
    if (id == qv::kRoomKids) {
      doc.WriteString(section, qv::WindowSlotKey(qv::kKidsCoachSlot), SlotText(kMenuOwnPlace, 1));
      doc.WriteString(section, qv::WindowSlotKey(qv::kKidsGameStatusSlot),
                      SlotText(kMenuOwnPlace, 1));
    }
    const bool shown = IsPlayRoom(id);
    PlayRoomPlaces p = Arrange(width, height, IsLessonRoom(id), IsChatRoom(id), HasShortcutBar(id));
    const bool kidsRoom = id == qv::kRoomKids;
    if (kidsRoom) PlaceBetweenKidsOverlays(p);
    Rect thinking = p.thinking;
    if (id == qv::kRoomGame) {
      // Assisted Mode's proposal panel under Thinking Lines, which gives way
      // when it can keep its least height.
      const Rect panel{p.column.left, p.column.bottom - kPanelHeight,
                       std::min(p.column.right, p.column.left + kPanelWidth), p.column.bottom};
      if (panel.top - thinking.top >= kThinkingMinHeight) thinking.bottom = panel.top;
      doc.WriteString(section, qv::WindowSlotKey(45), SlotText(panel, 0));
      // The Simultaneous Games list in the same place across the column,
      // beside the board rather than over the main window's menus.
      doc.WriteString(section, qv::WindowSlotKey(qv::kSimulGamesSlot),
                      SlotText(Rect{p.column.left, panel.top, p.column.right, p.column.bottom}, 0));
    }
    doc.WriteString(section, qv::WindowSlotKey(4), SlotText(p.board, 1));
    if (id == kMiniGamesRoom) {
      // The info panel, the tutorial and the game's description down the
      // column beside the board.
      const Rect& c = p.column;
      const int first = c.top + c.Height() * 42 / 100;
      const int second = first + c.Height() * 30 / 100;
      doc.WriteString(section, qv::WindowSlotKey(kMiniGameInfoSlot),
                      SlotText(Rect{c.left, c.top, c.right, first}, 1));
      doc.WriteString(section, qv::WindowSlotKey(kMiniGameTutorialSlot),
                      SlotText(Rect{c.left, first, c.right, second}, 1));
      doc.WriteString(section, qv::WindowSlotKey(kMiniGameDescriptionSlot),
                      SlotText(Rect{c.left, second, c.right, c.bottom}, 1));
    }
    if (id == kPuzzleRoom) {
      // Puzzle Info at the top of the column, Game Status below it; nobody
      // thinks in a puzzle.
      doc.WriteString(section, qv::WindowSlotKey(kPuzzleInfoSlot), SlotText(p.status, 1));
      doc.WriteString(section, qv::WindowSlotKey(8), SlotText(p.thinking, 1));
      doc.WriteString(section, qv::WindowSlotKey(9), SlotText(p.captured, 0));
      doc.WriteString(section, qv::WindowSlotKey(10), SlotText(p.thinking, 0));
    } else {
      doc.WriteString(section, qv::WindowSlotKey(8),
                      SlotText(p.status, shown && !kidsRoom ? 1 : 0));
      doc.WriteString(section, qv::WindowSlotKey(9), SlotText(p.captured, 0));
      doc.WriteString(section, qv::WindowSlotKey(10),
                      SlotText(thinking, shown && !kidsRoom && p.thinkingShown ? 1 : 0));
    }
    if (IsLessonRoom(id)) WriteLessonWindows(doc, section, id, p.column);
    // The in-game chat where Thinking Lines stand during a game, across the
    // column; the lobbies keep the same place for it.
    if (IsChatRoom(id)) {
      doc.WriteString(
          section, qv::WindowSlotKey(kGameChatSlot),
          SlotText(Rect{p.column.left, p.status.bottom, p.column.right, p.column.bottom}, 0));
      // An exhibition's Simultaneous Games list at the column's foot, as in
      // the game room: beside the board, never over it.
      doc.WriteString(section, qv::WindowSlotKey(qv::kSimulGamesSlot),
                      SlotText(Rect{p.column.left, p.column.bottom - kPanelHeight, p.column.right,
                                    p.column.bottom},
                               0));
    }
    // The online and LAN rooms' board is the one their games are played on
    // (the play layouts change only the windows): it stands beside the
    // chat's column in their lobbies too.
    const bool placed = shown || IsChatRoom(id);
    doc.WriteInt(section, "board_offset_x", placed ? p.offsetX : 0);
    doc.WriteInt(section, "board_offset_y", placed ? p.offsetY : 0);
    doc.WriteInt(section, "board_size", placed ? p.boardSize : qv::kDefaultBoardSize);
    doc.WriteInt(section, "board_angle", kBoardAngle);
    doc.WriteInt(section, "board_rotation", 0);
    // The rooms start on the flat set; the 2D/3D switch turns to the modelled one.
    doc.WriteString(section, "board_set", kModelledSet);
    doc.WriteString(section, "board_set_alt", kFlatSet);
    // The lobby opens on the modelled set, under its scene menu (on the flat
    // set where no 3D board can start).
    if (id == qv::kRoomStart) doc.WriteString(section, "Last_set", kModelledSet);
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
