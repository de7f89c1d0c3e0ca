// The opening key of a database: a fixed tree of opening positions, each with
// its ECO code, name and remark and the counters of the games that pass
// through it. A stored game is attached to the deepest key position it
// reaches; the counters of that node and its ancestors follow the games
// added and removed.
#pragma once

#include <cstdint>
#include <vector>

#include "database/engine/database.h"

namespace qv::db {

// The key node of every examined ply of a game (0 where the position is not
// a key position): path[p] for the position after p plies. Returns 1 + the
// last ply found, 0 when none. With firstPly > 0 only the position after
// firstPly plies is looked up.
int DbFindKeyPath(const Database& db, std::vector<std::uint32_t>& path, int maxPlies,
                  const DbCurrentGame& game, int firstPly = 0);

// Adds (delta +1) or removes (-1) a game from the counters of path[n - 1] and
// its ancestors: 0, or -4 when the key cannot be updated.
int DbUpdateKeyCounters(Database& db, int n, const std::vector<std::uint32_t>& path,
                        const DbCurrentGame& game, int delta);

}  // namespace qv::db
