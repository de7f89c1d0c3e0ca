#include "game/game_status_text.h"

#include <cstdlib>
#include <vector>

#include "game/engine/engine_player.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/move_flow.h"
#include "game/players/player.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

// Status line 0 shows the word on a waiting engine (it is taken away when the
// engines stop, and any other text of the game replaces it).
// The GUI thread's alone (checked in the check build).
bool& WaitingHintShown() {
  QV_ASSERT_GUI_THREAD();
  static bool waitingHintShown = false;
  return waitingHintShown;
}

// At least two digits, zero-padded ("%02d").
std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  if (value >= 0 && value < 10) text.insert(0, "0");
  return text;
}

// The side to move plays at another computer: the user watches, or he has
// just moved himself and his line follows his own move, not only the
// opponent's answer.
bool AnswerComesFromAfar(GameRecord* game) {
  return PlayerOfSide(*game, game->sideToMove).MovesFromAfar();
}

}  // namespace

void ShowGameStatus(int line, const std::string& text) {
  if (line == 0) WaitingHintShown() = false;
  if (Services().ShowStatusText) Services().ShowStatusText(line, text);
}

void ClearGameStatus(int line) {
  if (line == 0) WaitingHintShown() = false;
  if (Services().ClearStatusText) Services().ClearStatusText(line);
}

void ShowEngineWaitingHint(GameRecord* game, const std::string& text) {
  if (!LocalSideMayMove(game)) return;
  ShowGameStatus(0, text);
  WaitingHintShown() = true;
}

void ClearEngineWaitingHint() {
  if (WaitingHintShown()) ClearGameStatus(0);
}

std::string ScoreText(int score) {
  const int magnitude = std::abs(score);
  if (score >= -99 && score <= -1) return "-0." + TwoDigits(magnitude);
  if (magnitude < 9100) return std::to_string(score / 100) + "." + TwoDigits(magnitude % 100);
  return std::string(score < 0 ? "-" : "") + "Mate" + TwoDigits((10001 - magnitude) / 2);
}

std::string MoveTimeComment(int usedMs, const EngineSlot* mover) {
  const int seconds = usedMs / 1000;
  std::string text = seconds < 3599
                         ? TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60)
                         : TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
                               TwoDigits(seconds % 60);
  if (mover == nullptr || !IsOwnEngine(mover)) return text;
  const ThinkingLine& line = mover->lastLine;
  if (line.ply == kBookMoveDepth) return text + " (Book)";
  const std::string score = ScoreText(line.score);
  if (line.ply == kTablebaseMoveDepth) return text + " (Score: " + score + ", EGDB)";
  return text + " (Score: " + score + ", Depth: " + std::to_string(line.ply % 1000) + "/" +
         std::to_string(line.ply / 1000) + ")";
}

void UpdateGameStatusText(GameRecord* game, GameEvent event) {
  if (game == nullptr || !PlayOptions().hasBoardView) return;
  std::string text;
  const GamePlayOptions& options = PlayOptions();
  if (event == kEventMovePlayed && options.announceCheck) {
    const int side = game->sideToMove;
    if (CountLegalMoves(game->board, side) == 0) {
      if (IsInCheck(game->board, kWhite))
        text += "White is Checkmated";
      else if (IsInCheck(game->board, kBlack))
        text += "Black is Checkmated";
      else
        text += "Draw by Stalemate";
    } else if (IsInCheck(game->board, side)) {
      text += "Check";
    }
    const EngineSlot& mover = side == kWhite ? game->black : game->white;
    if (IsOwnEngine(&mover) && mover.lastLine.ply > 0) {
      const int own = mover.role == kRoleWhite ? mover.lastLine.score : -mover.lastLine.score;
      if (own > 9099) {
        const int n = (10000 - own) / 2 + 1;
        if (n > 0)
          text += (text.empty() ? "" : " ") + std::string("MATE IN ") + std::to_string(n) + ".";
      }
    }
  }
  const int room = options.currentRoom;
  const bool bookRoom = room == 5 || room == 11 || room == 16 || room == 9 || room == 10;
  if (options.announceOpenings && IsStandardStart(game) &&
      (HasGameFlag(game, kPlainGame) || bookRoom) && Services().OpeningTextOfLine) {
    int ply = 0;
    const std::vector<MoveRecord> moves = CopyMainLine(game, &ply);
    const std::string name = Services().OpeningTextOfLine(moves.data(), ply);
    // A check or mate announcement and the opening name stay two words.
    const std::string gap = text.empty() ? "" : " ";
    if (!name.empty()) {
      text += gap + name;
    } else if (ply > 1) {
      const std::string earlier = Services().OpeningTextOfLine(moves.data(), ply - 1);
      if (!earlier.empty()) text += gap + earlier + " ended at move " + std::to_string(ply - 1);
    }
  }
  if (HasGameFlag(game, kCorrespondenceGame)) {
    if (text.empty() || game->result != 0) {
      ClearGameStatus(0);
      return;
    }
  } else if (text.empty()) {
    ClearGameStatus(0);
    return;
  }
  if (LocalSideMayMove(game) || AnswerComesFromAfar(game)) ShowGameStatus(0, text);
}

}  // namespace qv
