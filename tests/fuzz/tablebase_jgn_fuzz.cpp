// A JGN game file as the tablebases' rules core reads it: the first and the
// second game of the file.
#include "drills/tablebase/ccc_game.h"
#include "drills/tablebase/tablebase_guard.h"
#include "fuzz_entry.h"

namespace {

void ReadGame(std::string_view text, std::string_view selector) {
  qv::tb::CccGame game;
  try {
    qv::tb::CccJgnReadText(text, "fuzz.jgn", selector, game);
  } catch (const qv::tb::TablebaseFailure&) {
    // A refused file leaves a partly read record, which must still be safe
    // to look at.
    FuzzCheck(game.count >= 0 && game.count <= qv::tb::kCccGameMoves);
    return;
  }
  FuzzCheck(game.count >= 0 && game.count <= qv::tb::kCccGameMoves);
  FuzzCheck(game.current == 0 || game.current == game.count);
  FuzzCheck(game.title.size() <= qv::tb::kCccGameTextLength);
  FuzzCheck(game.annotator.size() <= qv::tb::kCccGameTextLength);
  FuzzCheck(game.remark.size() <= qv::tb::kCccGameTextLength);
  // The end test may refuse a start position no game reaches (no king), by
  // an error.
  try {
    (void)qv::tb::CccGameStateText(game, nullptr);
  } catch (const qv::tb::TablebaseFailure&) {
  }
  // A game that was read replays, and what JgnWrite makes of it reads back
  // as the same start and moves.
  std::string written;
  try {
    written = qv::tb::JgnWriteText(game);
  } catch (const qv::tb::TablebaseFailure&) {
    FuzzCheck(!"a game that was read replays");
  }
  qv::tb::CccGame back;
  try {
    qv::tb::CccJgnReadText(written, "back.jgn", "1", back);
  } catch (const qv::tb::TablebaseFailure&) {
    FuzzCheck(!"a written game reads back");
  }
  FuzzCheck(back.start.board == game.start.board);
  FuzzCheck(back.start.whiteToMove == game.start.whiteToMove);
  FuzzCheck(back.start.epSquare == game.start.epSquare);
  FuzzCheck(back.start.castling == game.start.castling);
  FuzzCheck(back.count == game.count);
  for (int i = 0; i < game.count; ++i)
    FuzzCheck(back.moves[static_cast<std::size_t>(i)] == game.moves[static_cast<std::size_t>(i)]);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = FuzzText(data, size);
  ReadGame(text, "1");
  ReadGame(text, "2");
  return 0;
}
