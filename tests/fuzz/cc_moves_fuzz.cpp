// A getmovesstring reply: ';'-separated move texts replayed from the start
// position. The game is complete exactly when every text replayed, a refusal
// says why, and the submitted text of every legal move replays as that move.
#include <string>

#include "competition/cc_game_pgn.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string reply(FuzzText(data, size));
  const std::vector<std::string> moves = qv::SplitCCMoves(reply);
  if (moves.size() > 600) return 0;  // a bound on the replay's time, not a limit of the reader
  const qv::CCGamePgn pgn = qv::BuildCCGamePgn({"me", "you", qv::kWhite}, moves);
  FuzzCheck(pgn.plies >= 0 && static_cast<std::size_t>(pgn.plies) <= moves.size());
  FuzzCheck(pgn.complete == (static_cast<std::size_t>(pgn.plies) == moves.size()));
  FuzzCheck(pgn.complete || !pgn.message.empty());
  return 0;
}
