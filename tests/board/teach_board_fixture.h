// Shared pieces of the teaching board tests: a room to record in, the
// teacher's position, a windowless board view and an editor on them, and a
// snapshot of everything a teaching action can change.
#pragma once

#include <gtest/gtest.h>
#include <QWidget>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "board/board_view.h"
#include "board/lesson_recorder.h"
#include "board/teach_actions.h"
#include "chess/board.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

#include "../gui/qt_test_app.h"

namespace qv {

// Two colours of the arrow palette the teaching tools draw with.
inline constexpr int kRed = 9, kGreen = 22;

// A main frame with a room window in room 1, so that the recorder writes.
class TeachRoom {
 public:
  TeachRoom() {
    ResetWindowTable();
    RegisterWindow(kMainFrameSlot, &frame_);
    CreateRoomWindow(&frame_);
    SetCurrentRoomId(1);
  }
  ~TeachRoom() { ResetWindowTable(); }

 private:
  QWidget frame_;
};

// One participant's teaching board: position, view and editor.
struct TeachBoardSide {
  explicit TeachBoardSide(TeachOwnerCallback owner = nullptr, bool start = true) : view(1, false) {
    SetInitialPosition(position);
    view.SetPosition(&position);
    editor = NewTeachEditor(&position, &view, owner, &text);
    if (start) StartTeachScript(editor.get());
  }
  int Record(int type, int a = 0, int b = 0, int c = 0, int d = 0) {
    return RecordTeachAction(editor.get(), type, static_cast<std::uint8_t>(a),
                             static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(c),
                             static_cast<std::uint8_t>(d));
  }
  Board88 position;
  BoardView view;
  std::string text;  // the owner's text slot
  std::unique_ptr<TeachEditor> editor;
};

// Everything an action may change, in a form that compares as a whole.
struct TeachSnapshot {
  Board88 position;
  Board88 ghosts;
  std::array<int, 64> pieces{};
  std::array<int, 64> shownGhosts{};
  std::array<std::uint32_t, 64> marks{};
  std::vector<std::tuple<int, int, std::uint32_t>> arrows;  // sorted: slots may differ

  bool operator==(const TeachSnapshot&) const = default;
};

inline TeachSnapshot Snap(const TeachBoardSide& side) {
  TeachSnapshot s;
  s.position = side.position;
  s.ghosts = side.editor->ghosts;
  for (int i = 0; i < 64; ++i) {
    const int square = (i / 8) * 16 + i % 8;
    s.pieces[static_cast<std::size_t>(i)] = side.view.PieceAt(square);
    s.shownGhosts[static_cast<std::size_t>(i)] = side.view.GhostAt(square);
    s.marks[static_cast<std::size_t>(i)] = side.view.HighlightAt(square);
  }
  for (const BoardArrow& arrow : side.view.Arrows()->slots)
    if (arrow.inUse != 0) s.arrows.emplace_back(arrow.from, arrow.to, arrow.style);
  std::sort(s.arrows.begin(), s.arrows.end());
  return s;
}

}  // namespace qv
