// An EPD position file as the tablebases' rules core reads it: its first and
// second line, then every move of the position read, as the endgame search
// would make them.
#include "drills/tablebase/ccc_game.h"
#include "drills/tablebase/ccc_move_text.h"
#include "drills/tablebase/tablebase_guard.h"
#include "fuzz_entry.h"

namespace {

void ReadLine(std::string_view text, std::string_view selector) {
  qv::tb::CccGame game;
  try {
    qv::tb::CccEpdReadText(text, "fuzz.epd", selector, game);
  } catch (const qv::tb::TablebaseFailure&) {
    return;
  }
  FuzzCheck(game.title.size() <= qv::tb::kCccGameTextLength);
  FuzzCheck(game.remark.size() <= qv::tb::kCccGameTextLength);
  // The position need not be one a game reaches (no king, the side not to
  // move in check): whatever is refused is refused by an error.
  try {
    qv::tb::CccMoveList moves;
    const int n = qv::tb::CccGenerateMoves(game.start, moves);
    FuzzCheck(n >= 0 && n <= qv::tb::kCccMaxMoves && moves[static_cast<std::size_t>(n)] == 0);
    for (int i = 0; i < n; ++i) {
      const qv::tb::CccMove move = moves[static_cast<std::size_t>(i)];
      qv::tb::CccPosition after;
      qv::tb::CccMakeMove(game.start, move, after);
      (void)qv::tb::CccMoveSan(move, game.start);
      qv::tb::CccMoveList replies;
      (void)qv::tb::CccGenerateMoves(after, replies);
    }
  } catch (const qv::tb::TablebaseFailure&) {
  }
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = FuzzText(data, size);
  ReadLine(text, "1");
  ReadLine(text, "2");
  return 0;
}
