#include "mentor/ui/practice/practice_drill.h"

#include "game/game_cursor.h"
#include "game/game_record.h"
#include "mentor/ui/practice/practice_state.h"

namespace qv {
namespace {

int OpeningLength() {
  return static_cast<int>(ThePractice().moves.size());
}

bool UserPlays(int side) {
  const PracticeState& practice = ThePractice();
  return side == kWhite ? practice.playWhite : practice.playBlack;
}

}  // namespace

void PracticeStep(GameRecord* game, DrillView& view) {
  if (game == nullptr) return;
  PracticeState& practice = ThePractice();
  const int length = OpeningLength();
  // The program's moves come one at a time until the user is to move: the
  // loop ends at the latest with the opening.
  for (;;) {
    const int ply = CurrentPly(game);
    if (ply >= length) {
      view.ShowMoves(length);
      view.Prompt(kPracticeFinishedText);
      view.EnableHint(false);
      view.Finished(
          PracticeAccuracy(practice.status, length, practice.playWhite, practice.playBlack));
      return;
    }
    view.ShowMoves(ply);
    if (UserPlays(game->sideToMove)) {
      const bool white = game->sideToMove == kWhite;
      view.Prompt(std::string(white ? "Make White Move #" : "Make Black Move #") +
                  std::to_string(ply / 2 + 1) + "...");
      view.EnableHint(true);
      return;
    }
    if (AddMove(game, &practice.moves[static_cast<std::size_t>(ply)]) == nullptr) return;
    view.ProgramMoved(game);
  }
}

bool PracticeUserMove(GameRecord* game, const MoveRecord& move, DrillView& view) {
  if (game == nullptr) return false;
  PracticeState& practice = ThePractice();
  const int ply = CurrentPly(game);
  if (ply < 0 || ply >= OpeningLength()) return false;
  const MoveRecord& expected = practice.moves[static_cast<std::size_t>(ply)];
  if (move.from != expected.from || move.to != expected.to) {
    if (ply < kMaxPracticeMoves) practice.status[static_cast<std::size_t>(ply)] = kPracticeMissed;
    return false;
  }
  view.ClearHighlights();
  // The book's own record of the move, with its flags complete (a promotion
  // the board asked for is the opening's).
  if (AddMove(game, &expected) == nullptr) return false;
  view.UserMoved(game);
  PracticeStep(game, view);
  return true;
}

bool PracticeHintMove(GameRecord* game, MoveRecord& out) {
  if (game == nullptr) return false;
  PracticeState& practice = ThePractice();
  const int ply = CurrentPly(game);
  if (ply < 0 || ply >= OpeningLength()) return false;
  if (ply < kMaxPracticeMoves) practice.status[static_cast<std::size_t>(ply)] = kPracticeMissed;
  out = practice.moves[static_cast<std::size_t>(ply)];
  return true;
}

}  // namespace qv
