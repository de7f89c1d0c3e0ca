// A game of the program made ready for an append away from the database:
// the stored image and header, the opening-key path and the search
// signature, all computed from the game and the key's positions alone, so
// that an import's reader threads do that work and its writing thread only
// writes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "database/engine/database.h"
#include "database/engine/game_signatures.h"
#include "database/engine/key_files.h"

namespace qv {
struct GameRecord;
struct MoveRecord;
}  // namespace qv

namespace qv::db {

struct DbPreparedGame {
  DbCurrentGame image;
  GameHeader header;
  std::vector<std::uint32_t> keyPath;
  int keyFound = 0;  // as DbFindKeyPath answers
  // The game's signature; its move offset is the one the append gave it.
  GameSignature signature;
};

// The key positions the database's appends look games up in, to be handed to
// DbPrepareGame on other threads (the index itself is never changed).
std::shared_ptr<const KeyPositionIndex> DbAppendKeyIndex(const Database& db);

// Fills prepared as DbAppendGame would before it writes. Touches nothing but
// its arguments: safe on any thread. A game read without its tree
// (ReadPgnMainLine) is given with its main line, whose moves then stand for
// the tree's.
void DbPrepareGame(const GameRecord& game, const KeyPositionIndex& keys, DbPreparedGame& prepared,
                   const std::vector<MoveRecord>* mainLine = nullptr);

// Appends a prepared game: the same files, rows and counters as DbAppendGame
// with the game it was prepared from. -1 when the game could not be stored.
int DbAppendPreparedGame(Database& db, DbPreparedGame& prepared);

}  // namespace qv::db
