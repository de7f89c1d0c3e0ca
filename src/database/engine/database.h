// One open game database: the main file and the headers stay open, the other
// files of the set are opened per operation. Everything that works on games
// (loading, appending, marking, compacting, the field texts of the game
// list) takes the Database it works on; nothing is kept in globals, so a
// search thread opens its own Database on the same path and never shares
// handles or the current game with the main thread.
//
// Texts are UTF-8 inside the program and cp1252 in the files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/engine/records.h"

namespace qv {
struct GameRecord;
}

namespace qv::db {

class KeyPositionIndex;

// Text slots of the current game.
enum TextSlot : int {
  kSlotEvent = 0,
  kSlotSite = 1,
  kSlotDate = 2,
  kSlotRound = 3,
  kSlotWhite = 4,
  kSlotBlack = 5,
  kSlotResult = 6,
  kSlotWhiteTitle = 7,
  kSlotBlackTitle = 8,
  kSlotWhiteRating = 9,
  kSlotBlackRating = 10,
  kSlotWhiteCountry = 11,
  kSlotBlackCountry = 12,
  kSlotEco = 15,
  kSlotAnnotator = 16,
  kSlotRemark = 19,
};
inline constexpr int kTextSlotCount = 20;

// Result codes of the current game.
enum ResultCode : int {
  kResultUnknown = 0,
  kResultWhiteWon = 1,
  kResultBlackWon = 2,
  kResultDraw = 3
};

// The game the store loads into and appends from.
struct DbCurrentGame {
  std::array<std::string, kTextSlotCount> texts;  // UTF-8
  std::vector<std::uint16_t> moves;               // one move word per ply
  std::uint32_t reserved = 0;
  std::uint32_t extendedCount = 0;
  PositionRecord start = InitialPositionRecord();
  std::array<std::string, 3> annotations;  // kept empty by the engine, copied with the game
  int resultCode = kResultUnknown;
};

// Why an open or a read failed, for the caller's message: which file, what.
struct DbError {
  std::string file;     // the file's path, empty when none applies
  std::string message;  // English, for logs and the command-line tool
  explicit operator bool() const { return !message.empty(); }
};

class Database {
 public:
  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens the set of main (the ".dbg" path): main file and headers "rb+", or
  // read-only when readOnly. Checks the game count against the size of
  // ".dbh"; false with error filled when the set is damaged or missing.
  bool Open(const std::filesystem::path& main, bool readOnly, DbError* error = nullptr);
  void Close();
  bool IsOpen() const;
  bool IsReadOnly() const;

  const std::filesystem::path& MainPath() const;
  // The path of one file of the set: ".dbh", ".dkp", ".mov", ...
  std::filesystem::path FilePath(const char* extension) const;

  // The game count of the main file's header, 0 when nothing is open.
  std::uint32_t GameCount() const;
  MainHeader ReadMainHeader() const;
  bool WriteMainHeader(const MainHeader& header);

  // The header of game index (from 0); false when it lies past the file.
  bool ReadHeader(std::uint32_t index, GameHeader& out) const;
  // The headers of games first.. (from 0), at most count, in one read: as
  // many as the file holds; false when it holds none of them.
  bool ReadHeaders(std::uint32_t first, std::uint32_t count, std::vector<GameHeader>& out) const;
  bool WriteHeader(std::uint32_t index, const GameHeader& header);

  // The moves of a header, read from ".dbm" and checked against its size.
  bool ReadMoves(const GameHeader& header, std::vector<std::uint16_t>& out) const;
  // The start position of a header: ".dbp" at its offset, else the initial.
  bool ReadStart(const GameHeader& header, PositionRecord& out) const;

  // The current game and its header, as the loaders left them.
  DbCurrentGame& Current();
  const DbCurrentGame& Current() const;
  GameHeader& CurrentHeader();
  const GameHeader& CurrentHeader() const;

  // The replay cursor over the current game: the position at Cursor() plies.
  PositionRecord& ReplayPosition();
  std::uint32_t& ReplayCursor();

  // What the last failed open, load or store found: the file and the fault.
  const DbError& LastError() const;

  // The index of the opening key's positions, made by the first key lookup
  // and kept with this Database (opening_key.cpp).
  std::shared_ptr<const KeyPositionIndex>& KeyIndexCache() const { return keyIndex_; }

  // The engine's own view of the files (store_files.h).
  struct State;
  State& Internal() const { return *state_; }

 private:
  std::unique_ptr<State> state_;
  mutable std::shared_ptr<const KeyPositionIndex> keyIndex_;
};

// ---------------------------------------------------------------------------
// The file set

// Rewrites path's extension: appends extension when the last part of the path
// has no ".", replaces from the last "." on when replace is set.
void DbSetExtension(std::string& path, const std::string& extension, bool replace);

std::uint32_t DbGameCount(const Database& db);
bool DbSetGameCount(Database& db, std::uint32_t count);
// Rewrites the main header with everything but the game count zeroed: the
// sort indexes are dropped.
bool DbDropIndexes(Database& db);
// 2 (read-only) when the main file cannot be written, else 0.
int DbProbeFileStatus(const std::filesystem::path& main);

// Find-or-append (append false) a row of a name table: the row's index. With
// append true the row is appended as is and its byte offset returned. A row
// longer than length is cut. -1 when the file cannot be written.
std::int64_t DbPutRow(Database& db, const NameTable& table, std::string_view row, bool append);
// Row index (or byte offset when byOffset) of a table: the row, zeroed past the
// end of the file.
std::string DbGetRow(const Database& db, const NameTable& table, std::uint64_t position,
                     bool byOffset);

// Makes a new database from the key template: all 18 files; on any failure
// the files it made are removed again and error names the one that failed.
bool DbCreate(const std::filesystem::path& main, const std::filesystem::path& keyTemplate,
              DbError* error = nullptr);
// Reads every game (header, names, moves legal from the start position) and
// the sizes of the key files: one entry per fault, each naming its file and
// the game (up to maxReports). Empty for a sound database.
std::vector<DbError> DbCheck(Database& db, std::size_t maxReports = 100);
// Removes every file of the set, missing ones ignored; the names of those
// that could not be removed go to left. True when none is left.
bool DbDelete(const std::filesystem::path& main, std::vector<std::string>* left = nullptr);

// ---------------------------------------------------------------------------
// Games

bool DbLoadHeader(Database& db, std::uint32_t index);  // into Current(), CurrentHeader()
bool DbLoadGame(Database& db, std::uint32_t number);   // number from 1
// Fills the current game from a game of the program (withTexts: the names too).
bool DbSetCurrentGame(Database& db, GameRecord* game, bool withTexts);
// Appends a game of the program: 0, or a negative code when the key
// counters could not be updated.
int DbAppendGame(Database& db, GameRecord* game);
bool DbAppendCurrentGame(Database& db);
// Holds the appends that follow together until DbEndAppendBatch (or Close):
// files stay open, the game count is written after every few dozen games
// (always after those games' rows, moves, start positions and headers) and
// the key counters are updated in memory and written back every thousand
// games or so. The files end byte for byte as appending game by game leaves
// them; a process killed meanwhile keeps every game counted, and the key
// counters may then lag the games by up to one write-back. Nothing else
// should read the key counters of this Database while a batch is open.
void DbBeginAppendBatch(Database& db);
// Writes what the batch holds; false when some of it cannot be written.
bool DbEndAppendBatch(Database& db);
bool DbMarkDeleted(Database& db, std::uint32_t number);
bool DbUnmarkDeleted(Database& db, std::uint32_t number);

// Progress of a long operation: the game being handled; false cancels.
using DbProgress = std::function<bool(std::uint32_t game)>;
// Takes out the deleted games. False on cancel or failure, the database then
// unchanged.
bool DbCompact(Database& db, const DbProgress& progress, DbError* error = nullptr);

// The field ids past the header's own fields (1 to 21): both players, and
// each player with country, rating and title.
inline constexpr int kFieldWhiteBlack = 100;
inline constexpr int kFieldPlayersWithDetails = 101;
inline constexpr int kFieldWhiteWithDetails = 102;
inline constexpr int kFieldBlackWithDetails = 103;

// The text and the number of a field of the current header's game (the
// column ids of the game list); false for an unknown id.
bool DbFieldText(const Database& db, int id, std::string& out);
bool DbFieldNumber(const Database& db, int id, std::int64_t& out);

// The replay cursor over the current game: the move word at the cursor (the
// cursor advances), 0 at the end.
std::uint16_t DbNextMove(Database& db);
// Moves the replay position to ply; false when ply is the cursor already or
// past the game's plies.
bool DbSeekPly(Database& db, std::uint32_t ply);
bool DbCurrentPosition(const Database& db, PositionRecord& out);

}  // namespace qv::db
