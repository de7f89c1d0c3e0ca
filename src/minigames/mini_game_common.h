// Small helpers the four games share: square arithmetic, the room's tutorial
// calls with their empty-slot answers, and the info panel rows.
#pragma once

#include <string>

#include "chess/board.h"
#include "minigames/mini_game_tutorial.h"

namespace qv {

constexpr int SquareAt(int column, int row) {
  return row * 16 + column;
}
constexpr bool InBoard(int column, int row) {
  return column >= 0 && column < 8 && row >= 0 && row < 8;
}

MiniGameTutorial LoadGameTutorial(int number, int type);
void ApplyGameStage(MiniGameTutorial& tutorial, Board88& board);
void NextGameStage(MiniGameTutorial& tutorial, Board88& board);
// The tutorial's expected move: a hint square to reach from the highlighted square.
bool IsTutorialMove(const MiniGameTutorial& tutorial, const MoveRecord& move);

void InfoLevel(int level);
void InfoHide();
void InfoRow(int row, const std::string& label, const std::string& value);
std::string Ratio(int a, int b);
// Empties the tutorial window and shows a blank status line (a level outside
// the tutorial starts).
void ClearTutorialText();
void OpenResult(int type, int outcome);
bool BoardFull(const Board88& board);

}  // namespace qv
