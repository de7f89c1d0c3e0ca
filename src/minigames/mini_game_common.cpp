/*
 * Forwards the games' tutorial, info panel and result dialog requests to the room's service table,
 * and adds a few plain helpers. The slot is looked up and tested on each call, because calling an
 * empty std::function throws; with an empty slot the request is dropped.
 */
#include "minigames/mini_game_common.h"

#include "game/game_services.h"
#include "minigames/mini_game_services.h"

namespace qv {

// With no reader installed, the record still carries the requested number and type; its other
// fields keep their defaults.
MiniGameTutorial LoadGameTutorial(int number, int type) {
  const MiniGameRoomServices& room = TheMiniGameRoomServices();
  if (room.LoadTutorial) return room.LoadTutorial(number, type);
  MiniGameTutorial tutorial;
  tutorial.Number = number;
  tutorial.GameType = type;
  return tutorial;
}

void ApplyGameStage(MiniGameTutorial& tutorial, Board88& board) {
  if (TheMiniGameRoomServices().ApplyStage) TheMiniGameRoomServices().ApplyStage(tutorial, board);
}

void NextGameStage(MiniGameTutorial& tutorial, Board88& board) {
  if (TheMiniGameRoomServices().NextStage) TheMiniGameRoomServices().NextStage(tutorial, board);
}

// 255 lies outside the squares SquareAt yields (0..119), so a record holding it as hint matches no
// move.
bool IsTutorialMove(const MiniGameTutorial& tutorial, const MoveRecord& move) {
  return tutorial.HintSquare != 255 && move.to == tutorial.HintSquare &&
         move.from == tutorial.HighlightSquare;
}

void InfoLevel(int level) {
  if (TheMiniGameRoomServices().ShowMiniGameLevel) TheMiniGameRoomServices().ShowMiniGameLevel(level);
}

void InfoHide() {
  if (TheMiniGameRoomServices().HideMiniGameInfo) TheMiniGameRoomServices().HideMiniGameInfo();
}

void InfoRow(int row, const std::string& label, const std::string& value) {
  if (TheMiniGameRoomServices().SetMiniGameInfoRow)
    TheMiniGameRoomServices().SetMiniGameInfoRow(row, label, value);
}

std::string Ratio(int a, int b) {
  return std::to_string(a) + "/" + std::to_string(b);
}

void ClearTutorialText() {
  if (TheMiniGameRoomServices().SetTutorialText) TheMiniGameRoomServices().SetTutorialText("");
  if (Services().ShowStatusText) Services().ShowStatusText(0, " ");
}

void OpenResult(int type, int outcome) {
  if (TheMiniGameRoomServices().OpenResultDialog)
    TheMiniGameRoomServices().OpenResultDialog(type, outcome);
}

// Rows are 16 apart, so the squares go through SquareAt: row 1 starts at 16, not 8. One empty
// square ends the scan.
bool BoardFull(const Board88& board) {
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column)
      if (board[SquareAt(column, row)] == 0) return false;
  return true;
}

}  // namespace qv
