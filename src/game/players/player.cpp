#include "game/players/player.h"

#include "game/game_record.h"
#include "game/players/computer_player.h"
#include "game/players/human_player.h"
#include "game/players/mini_game_player.h"
#include "game/players/remote_player.h"
#include "game/players/sandbox_player.h"

namespace qv {
namespace {

// The seats of the slot kinds, in SeatIndex order; a kind the program does
// not know (a damaged saved game) seats a player that does nothing.
constexpr int kSeats = 5;
int SeatIndex(int kind) {
  return kind >= kHumanPlayer && kind <= kRemotePlayer ? kind : kSeats - 1;
}

// One overlay over each seat, made once.
template <class Overlay>
const Player& OverlayOn(int kind) {
  static const Overlay overlays[kSeats] = {
      Overlay(SeatPlayer(kHumanPlayer)), Overlay(SeatPlayer(kEnginePlayer)),
      Overlay(SeatPlayer(kInternetPlayer)), Overlay(SeatPlayer(kRemotePlayer)),
      Overlay(SeatPlayer(-1))};
  return overlays[SeatIndex(kind)];
}

}  // namespace

const Player& SeatPlayer(int kind) {
  static const HumanPlayer human;
  static const ComputerPlayer computer;
  static const RemotePlayer internet(true);
  static const RemotePlayer remote(false);
  static const Player nobody;
  switch (kind) {
    case kHumanPlayer:
      return human;
    case kEnginePlayer:
      return computer;
    case kInternetPlayer:
      return internet;
    case kRemotePlayer:
      return remote;
    default:
      return nobody;
  }
}

const Player& PlayerOfSlot(GameRecord& game, const EngineSlot& slot) {
  if (game.sandbox != 0) return OverlayOn<SandboxPlayer>(slot.kind);
  if (MiniGameRuns()) return OverlayOn<MiniGamePlayer>(slot.kind);
  return SeatPlayer(slot.kind);
}

const Player& PlayerOfSide(GameRecord& game, int side) {
  return PlayerOfSlot(game, side == kWhite ? game.white : game.black);
}

const Player& PlayerToMove(GameRecord& game) {
  return PlayerOfSlot(game, *SideToMoveSlot(&game));
}

}  // namespace qv
