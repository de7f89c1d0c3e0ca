// Starting, setting up and driving a player slot's engine. Until the engine
// connection lands there is no engine to talk to: a slot never gets a
// connection, so these calls have nothing to send and answer as for a slot
// without an engine.
#pragma once

#include <cstdint>

#include "chess/board.h"
#include "game/engine_slot.h"

namespace qv {

struct GameRecord;

// -1 without slot or game or when the slot is not an engine, 0 on success or
// without a personality, 1 when the engine could not be started.
int StartEnginePlayer(EngineSlot* slot, GameRecord* game);
void StopEnginePlayer(EngineSlot* slot);
bool IsOwnEngine(const EngineSlot* slot);
int SetUpEngineGame(EngineSlot* slot, const Board88& startBoard, const MoveRecord* moves, int count,
                    int startSide);
int TellEngineMove(EngineSlot* slot, const MoveRecord* move, std::int32_t ownTime,
                   std::int32_t opponentTime);
void ForceEngine(EngineSlot* slot);
int EngineGo(GameRecord* game);
void PrepareEngineTurn(GameRecord* game);
// "draw" to the slot's engine; -1 without a slot.
int OfferDrawToEngine(EngineSlot* slot);

}  // namespace qv
