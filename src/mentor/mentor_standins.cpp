#include "mentor/mentor_standins.h"

#include <algorithm>
#include <span>

#include "chess/notation.h"
#include "game/game_record.h"

namespace qv {

std::string VariationAdvice(const Board88& board, int side, int notationStyle,
                            const MoveRecord* moves, int count, bool /*withExplanation*/) {
  if (moves == nullptr || count <= 0) return {};
  std::string text =
      MoveSequenceText(board, std::span<const MoveRecord>(moves, static_cast<std::size_t>(count)),
                       0, 0, side, side, notationStyle, false, true);
  // The variation ends where a move is no play in its position.
  if (const std::size_t bad = text.find("XX"); bad != std::string::npos) text.resize(bad);
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

void KeepMoveEvaluation(GameRecord* game, int ply, int colour, int score) {
  if (game == nullptr || game->pgaList == nullptr) return;
  std::vector<MoveEvaluation>& list = *game->pgaList;
  const auto same = std::find_if(list.begin(), list.end(),
                                 [ply](const MoveEvaluation& e) { return e.ply == ply; });
  if (same != list.end()) {
    *same = {ply, colour, score};
    return;
  }
  list.push_back({ply, colour, score});
}

}  // namespace qv
