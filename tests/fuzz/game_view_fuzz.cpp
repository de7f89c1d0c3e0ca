// A stored game as the game view gets it from a damaged database, and the
// opening key's move records as the key tree labels them. The bytes are:
//   0-69   the start position record (as ".dbp" holds it, unchecked);
//   70-71  the main line's ply count, 72-73 the extended move count (both as
//          a game header may claim them), 74 the moves before the first;
//   75-    the move words, two bytes each, branch marks included.
// The whole input is also read as ".dkm" records, three bytes each.
#include <cstdint>
#include <vector>

#include "database/engine/records.h"
#include "database/ui/game_view_text.h"
#include "database/ui/key_tree_page.h"
#include "fuzz_entry.h"

using namespace qv::db;

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  ViewGame game;
  if (size >= kPositionRecordSize) LoadPosition(data, game.start);
  if (size >= 75) {
    game.moveCount = LoadU16(data + 70);
    game.extendedCount = LoadU16(data + 72);
    game.reserved = data[74];
    for (std::size_t i = 75; i + 1 < size; i += 2)
      game.words.push_back(LoadU16(data + i));
  }
  for (bool variations : {true, false}) {
    MoveListOptions options;
    options.variations = variations;
    options.figurines = variations;
    for (const MoveListRun& run : WriteMoveList(game, options)) {
      if (run.kind == RunKind::kMove) {
        // Every clickable move is one of the game's words.
        FuzzCheck(run.id >= 1 && static_cast<std::size_t>(run.id) <= game.words.size());
      }
    }
  }
  std::uint32_t n = static_cast<std::uint32_t>(game.words.size());
  for (std::uint32_t ply = 0; ply <= n && ply <= 64; ++ply)
    PositionAfter(game, ply);
  PositionAfter(game, n);

  for (std::size_t i = 0; i + kKeyMoveSize <= size; i += kKeyMoveSize) {
    KeyMove move;
    LoadKeyMove(data + i, move);
    qv::KeyMoveLabel(move, false);
    qv::KeyMoveLabel(move, true);
  }
  return 0;
}
