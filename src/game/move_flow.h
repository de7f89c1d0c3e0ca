// What the files that play, take back and replay a game's moves share: the
// game flags they test and the rooms they ask about. Main thread only.
#pragma once

#include <cstdint>

#include "app/room_ids.h"
#include "app/window_table.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_services.h"

namespace qv {

inline bool HasGameFlag(const GameRecord* game, std::uint32_t flag) {
  return (game->flags & flag) != 0;
}

// A browsed game, or one that keeps neither clock nor result, only records
// its moves: no clock runs, no result is tested, nothing is announced.
inline bool RecordsMovesOnly(const GameRecord* game) {
  return HasGameFlag(game, kNoClockNoResult) || HasGameFlag(game, kBrowsingGame);
}

// The person at this computer may move in the game now (always, outside a
// network game); only then is the status line theirs.
inline bool LocalSideMayMove(GameRecord* game) {
  return !Services().CanLocalPlayerMove || Services().CanLocalPlayerMove(game);
}

// The online and LAN rooms, where a take-back is the network's too.
inline bool InNetworkRoom() {
  const int room = PlayOptions().currentRoom;
  return room == kRoomOnline || room == kRoomLan;
}

}  // namespace qv
