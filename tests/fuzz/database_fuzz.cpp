// A game database file set as the database room opens it: the bytes are cut
// into the files of the set, the set is opened, every game is loaded with its
// field texts and moves, checked and played into a game record; then a game
// is appended (which reads every name table) and the set is compacted.
//
// Input: the file set in the layout of database_fuzz_set.h.
#include <array>
#include <string>
#include <vector>

#include "database/engine/database.h"
#include "database/engine/moves.h"
#include "database/engine/transfer.h"
#include "database_fuzz_set.h"
#include "fuzz_entry.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"

namespace {

using namespace qv::db;

qv::GameRecord* AppendedGame() {
  static qv::GameRecord* game = [] {
    const qv::GameHeader empty;
    qv::GameRecord* g = qv::CreateGame(qv::kPlainGame, &empty, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, qv::kWhite, 1, 0);
    qv::ReadPgnText(
        "[Event \"Fuzz\"]\n[White \"A\"]\n[Black \"B\"]\n[WhiteElo \"2400\"]\n[Result \"1-0\"]\n\n"
        "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n",
        g);
    return g;
  }();
  return game;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string main = qv::WriteFuzzDatabaseSet(data, size, "fuzz");

  Database db;
  if (!db.Open(main, false)) return 0;
  qv::GameRecord* game = qv::CreateGame(qv::kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, qv::kWhite, 1, 0);
  const std::uint32_t count = db.GameCount();
  for (std::uint32_t n = 1; n <= count && n <= 64; ++n) {
    DbLoadGame(db, n);
    std::string text;
    std::int64_t number;
    for (int id : {1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11,  12, 13,
                   14, 15, 16, 17, 18, 19, 20, 21, 100, 101, 102, 103}) {
      DbFieldText(db, id, text);
      DbFieldNumber(db, id, number);
    }
    // Every stored move classified and written where it stands, legal or not.
    const std::size_t plies = db.Current().moves.size();
    for (std::size_t ply = 0; ply < plies && ply < 64; ++ply) {
      PositionRecord position;
      DbCurrentPosition(db, position);
      const std::uint16_t word = DbNextMove(db);
      const std::uint8_t flags = DbMoveFlags(position, word);
      DbMoveText(word, flags, kDatabaseLetters);
      DbMoveCoordText(word);
      DbPositionIsValid(position);
    }
    DbSeekPly(db, 0);
    if (n == 1) DbLoadIntoGame(db, game);
  }
  DbCheck(db, 8);

  // A stored game's header, moves and names always read back as stored (a
  // damaged results table may still lack the row of its result).
  if (DbAppendGame(db, AppendedGame()) >= 0) {
    FuzzCheck(db.GameCount() == count + 1);
    GameHeader header;
    std::vector<std::uint16_t> moves;
    FuzzCheck(db.ReadHeader(count, header));
    FuzzCheck(db.ReadMoves(header, moves) && moves.size() == 6);
    DbLoadHeader(db, count);
    FuzzCheck(db.Current().texts[kSlotWhite] == "A");
  }
  DbMarkDeleted(db, 1);
  DbCompact(db, nullptr);
  if (game) qv::DestroyGame(game);
  return 0;
}
