// The teaching board's steps as a student's copy receives them from the
// teacher: five bytes a step (the type, then four argument bytes), replayed
// in order on a fresh lesson board by ReplayTeachStep, as the online lesson's
// step message does.
#include <string>

#include "board/board_view.h"
#include "board/lesson_recorder.h"
#include "board/teach_actions.h"
#include "fuzz_entry.h"
#include "gui_fuzz_support.h"

namespace {

bool SoundContent(int code) {
  return code == 0 || (code >= 0x10 && code <= 0x15) || (code >= 0x20 && code <= 0x25);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::EnsureGuiApplication();
  qv::Board88 position;
  qv::SetInitialPosition(position);
  qv::BoardView view(1, false);
  view.SetPosition(&position);
  std::string lesson;
  auto editor = qv::NewTeachEditor(&position, &view, nullptr, &lesson);
  qv::StartTeachScript(editor.get());
  for (std::size_t at = 0; at + 5 <= size; at += 5)
    qv::ReplayTeachStep(editor.get(), data[at], data + at + 1);

  // Refused steps never reach the board: every square holds nothing or one
  // of the twelve pieces, as a piece or as a ghost, never both, and the view
  // shows exactly that.
  for (int row = 0; row < 8; ++row)
    for (int file = 0; file < 8; ++file) {
      const int square = row * 16 + file;
      const int piece = position[square];
      const int ghost = editor->ghosts[square];
      FuzzCheck(SoundContent(piece) && SoundContent(ghost));
      FuzzCheck(piece == 0 || ghost == 0);
      FuzzCheck(view.PieceAt(square) == (piece != 0 ? piece : 255));
      FuzzCheck(view.GhostAt(square) == (ghost != 0 ? ghost : 255));
    }
  FuzzCheck(editor->undo->Count() <= 256);
  // However long the lesson, the text taken is closed.
  FuzzCheck(qv::TakeTeachScript(editor.get()));
  FuzzCheck(lesson.size() >= 2 && lesson.compare(lesson.size() - 2, 2, " ]") == 0);
  return 0;
}
