#include "lessons/room_games.h"

#include "app/window_table.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "platform/app_messages.h"

namespace qv {
namespace {

EngineSlot LocalPlayer(const EngineSlot& slot) {
  EngineSlot copy;
  copy.name = slot.name;
  copy.kind = slot.kind > 1 ? kHumanPlayer : slot.kind;
  copy.role = slot.role;
  copy.rating = slot.rating;
  copy.timeControl = slot.timeControl;
  copy.blindfold = slot.blindfold;
  copy.hiddenName = slot.hiddenName;
  return copy;
}

// Replaces the room's game by the new one: the old one is stopped and closed.
GameRecord* ReplaceRoomGame(GameRecord* game, int room) {
  if (GameRecord* old = GameOfRoom(room)) {
    StopGameEngines(old);
    UnregisterGame(old);
    DestroyGame(old);
  }
  if (!RegisterGame(game, room)) {
    DestroyGame(game);
    return nullptr;
  }
  StartGameEngines(game);
  BroadcastToPanels(WM_QV_GAMECHANGED, kEventGameReplaced, reinterpret_cast<std::intptr_t>(game),
                    false);
  return game;
}

}  // namespace

GameRecord* StartLibraryRoomGame(const GameRecord* record) {
  if (record == nullptr) return nullptr;
  const std::uint32_t flags = record->flags & ~(kRatedGame | kOnlineGame);
  const EngineSlot white = LocalPlayer(record->white);
  const EngineSlot black = LocalPlayer(record->black);
  const EngineSlot mentor = LocalPlayer(record->mentor);
  // A record without a mentor leaves the new game's mentor slot as it is made.
  const EngineSlot* mentorSlot = record->mentor.name.empty() ? nullptr : &mentor;
  GameRecord* game =
      CreateGame(flags, &record->header, &white, &black, mentorSlot, &record->startBoard,
                 record->tree, record->startSide, record->startMoveNumber, 0);
  if (game == nullptr) return nullptr;
  return ReplaceRoomGame(game, kLibraryRoomNumber);
}

}  // namespace qv
