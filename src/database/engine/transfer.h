// Moving games between the database and the rest of the program: the current
// database game as a game record, database games out to a PGN file and the
// games of a PGN file into the database.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "database/engine/database.h"

namespace qv {
struct GameRecord;
}

namespace qv::db {

// Puts the current game (loaded with DbLoadGame) into an existing game
// record: its tags, players, result and a new move tree played from the
// stored start position. False without an open database, or when a stored
// move is not legal where it stands (the moves before it are kept).
bool DbLoadIntoGame(Database& db, GameRecord* game);

// Appends the games that next names (numbers from 1; 0 ends) to the PGN file
// at path. written gets the number of games written. False when the file
// cannot be written or a game cannot be loaded (error names which).
bool DbExportPgn(Database& db, const std::string& path, const std::function<std::uint32_t()>& next,
                 std::uint32_t* written = nullptr, DbError* error = nullptr);

// The same games as a new PGN file in place of whatever is at path: they are
// written to a scratch file beside it, which takes the path's place only when
// the export succeeds (also when next stopped it early). On failure the
// scratch file goes and the old file stays as it was.
bool DbExportPgnReplacing(Database& db, const std::string& path,
                          const std::function<std::uint32_t()>& next,
                          std::uint32_t* written = nullptr, DbError* error = nullptr);

// What an import did: games stored and games the reader refused, and where
// the first refusal was found.
struct DbImportReport {
  std::uint32_t imported = 0;
  std::uint32_t skipped = 0;
  bool stopped = false;  // progress said stop
  // The first refused game (from 1), its line (from 1) and character (from 1),
  // the reader's code and the text of that line.
  std::uint32_t firstErrorGame = 0;
  int firstErrorLine = 0;
  int firstErrorCharacter = 0;
  int firstErrorCode = 0;
  std::string firstErrorText;
};

// Progress of an import: the number of the game just handled; false stops.
using DbImportProgress = std::function<bool(std::uint32_t game)>;

// Reads the PGN file game by game and appends every game the reader accepts;
// a game it refuses is skipped and counted, never stored in part. False when
// the file cannot be opened or indexed or a store fails (error says which);
// the games stored before stay.
bool DbImportPgn(Database& db, const std::string& path, const DbImportProgress& progress,
                 DbImportReport& report, DbError* error = nullptr);

}  // namespace qv::db
