// Game and session identities: 128-bit ids that are unique within the
// process and, with overwhelming probability, across processes.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// The identity of a game; engine answers and network messages find their game
// by it. (The same type as the engine connections' GameGuid.)
using GameGuid = std::array<std::uint8_t, 16>;

// Fills out with a new id: random bits from the system's entropy source mixed
// with a process-wide counter, so two calls never give the same id. Never null.
bool NewGameGuid(GameGuid& out);
// True for a null pointer or an all-zero id.
bool IsNullGameGuid(const GameGuid* guid);

}  // namespace qv
