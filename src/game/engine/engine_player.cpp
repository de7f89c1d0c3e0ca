#include "game/engine/engine_player.h"

#include "game/game_record.h"

namespace qv {

int StartEnginePlayer(EngineSlot* slot, GameRecord* game) {
  if (slot == nullptr || game == nullptr || slot->kind != kEnginePlayer) return -1;
  if (slot->personality == nullptr) return 0;
  return 1;  // no engine program can be started yet
}

void StopEnginePlayer(EngineSlot* slot) {
  if (slot != nullptr) slot->connection = nullptr;
}

bool IsOwnEngine(const EngineSlot* slot) {
  return slot != nullptr && slot->kind == kEnginePlayer && slot->personality != nullptr;
}

int SetUpEngineGame(EngineSlot* /*slot*/, const Board88& /*startBoard*/,
                    const MoveRecord* /*moves*/, int /*count*/, int /*startSide*/) {
  return 0;
}

int TellEngineMove(EngineSlot* slot, const MoveRecord* move, std::int32_t /*ownTime*/,
                   std::int32_t /*opponentTime*/) {
  if (slot == nullptr || move == nullptr) return -1;
  return 0;
}

void ForceEngine(EngineSlot* /*slot*/) {}

int EngineGo(GameRecord* /*game*/) {
  return 0;
}

void PrepareEngineTurn(GameRecord* /*game*/) {}

int OfferDrawToEngine(EngineSlot* slot) {
  return slot == nullptr ? -1 : 0;
}

}  // namespace qv
