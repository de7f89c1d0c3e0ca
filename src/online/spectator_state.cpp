/*
 * Packs a running game into a record list plus clock figures, and rebuilds it on another board.
 * Clock readings travel as durations rather than ticks, so sender and receiver need no common tick
 * origin. The replay has to come before the clock is restored, because the clock is picked by the
 * side to move on the rebuilt game.
 */
#include "online/spectator_state.h"

#include <algorithm>

#include "chess/board.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "online/net_menu_interface.h"

namespace qv {
namespace {

// Tick differences wrap with the 32-bit tick count; a negative one is a
// clock that cannot be trusted and counts as none.
std::int32_t Since(std::uint32_t now, std::int32_t tick) {
  // Unsigned subtraction keeps the difference right across a wrap: now 5 and tick -10 give 15.
  const auto delta = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(tick));
  return std::max(delta, 0);
}

}  // namespace

int SpectatorEventResult(std::uint16_t flags) {
  const bool black = (flags & kEventBlack) != 0;
  if ((flags & kEventDrawAgreed) != 0) return 9;
  if ((flags & kEventResigned) != 0) return black ? 11 : 10;
  if ((flags & kEventLostOnTime) != 0) return black ? 13 : 12;
  return 0;
}

SpectatorState SpectatorStateOf(const GameRecord& game, std::span<const MoveWire> records,
                                std::uint32_t now) {
  SpectatorState state;
  state.withState = true;
  state.moves.assign(records.begin(), records.end());
  const ChessClock& clock = game.sideToMove == kWhite ? game.whiteClock : game.blackClock;
  // With now 10000, moveStart 4000 and pausedTotal 1500, elapsed is 4500.
  state.elapsed = std::max(Since(now, clock.moveStart) - clock.pausedTotal, 0);
  // A pause begun on this very tick has age 0, so a running clock needs the separate value -1.
  state.pauseAge = clock.IsPaused() ? Since(now, clock.pauseStart) : -1;
  return state;
}

SpectatorReplay ReplaySpectatorRecords(GameRecord* game, std::span<const MoveWire> records) {
  SpectatorReplay replay;
  if (game == nullptr) return replay;
  for (const MoveWire& record : records) {
    if (record.from == record.to) {
      replay.result = SpectatorEventResult(record.flags);
      // An event that maps to 0 is skipped; one with a result ends the replay and later records
      // are ignored.
      if (replay.result != 0) break;
      continue;
    }
    MoveRecord move;
    move.from = record.from;
    move.to = record.to;
    move.flags = record.flags;
    CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
    // Moves played before a rejected one stay on the game and in the played count.
    if (move.flags == 0xFFFF) {
      replay.illegal = true;
      break;
    }
    move.time = record.time;
    if (SubmitMove(game, &move, false, false) != 0) {
      replay.illegal = true;
      break;
    }
    ++replay.played;
  }
  return replay;
}

void RestoreSpectatorClock(GameRecord& game, std::int32_t elapsed, std::int32_t pauseAge,
                           std::uint32_t now) {
  ChessClock& clock = game.sideToMove == kWhite ? game.whiteClock : game.blackClock;
  clock.moveStart = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(elapsed));
  clock.moveElapsed = elapsed;
  // The pause total was already taken out of elapsed, so keeping one here would subtract it twice.
  clock.pausedTotal = 0;
  if (pauseAge < 0) {
    clock.pauseStart = 0;
    clock.pauseDelta = 0;
  } else {
    clock.pauseStart = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(pauseAge));
    // A tick of 0 reads as "running": one ms later keeps the pause.
    if (clock.pauseStart == 0) clock.pauseStart = 1;
    clock.pauseDelta = pauseAge;
  }
}

}  // namespace qv
