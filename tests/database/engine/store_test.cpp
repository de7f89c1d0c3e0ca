// The game store on small databases: what appends write, what loads read
// back, the field texts of the game list, the replay cursor, marking and
// compaction, and how damaged files are reported.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "database/engine/database.h"
#include "database/engine/transfer.h"
#include "game/game_result.h"
#include "test_database.h"

namespace qv::db {
namespace {

using test::GameFromPgn;
using test::SampleGames;
using test::TestDatabase;

// The braces build the vector from an iterator pair, so the whole file is read in binary. A file
// that cannot be opened gives an empty vector, the same as an empty file, so callers that care
// about existence must test it separately.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// file_size throws when the file is missing, so a lost file fails the test instead of counting as
// zero bytes.
std::uint64_t SizeOf(const std::filesystem::path& path) {
  return std::filesystem::file_size(path);
}

// The main line of a game as database move words.
std::vector<std::uint16_t> MainLine(const std::string& pgn) {
  // The PGN must be one the reader accepts: GameFromPgn gives null for a refused game, and the
  // loop below dereferences it.
  test::GamePtr game = GameFromPgn(pgn);
  std::vector<std::uint16_t> words;
  // The root holds no move, so the walk starts at its first child. Following firstChild alone
  // keeps to the main line and passes by variations.
  for (const MoveTreeNode* node = game->tree->root.firstChild; node; node = node->firstChild)
    words.push_back(DbEncodeMove(*node->move));
  return words;
}

TEST(GameStore, AppendedGamesLoadBackWithTheirNamesAndMoves) {
  TestDatabase t;
  t.Add(SampleGames());
  // Closing and opening again makes the checks below read what reached the files, not what the
  // writing object still held in memory.
  t.Reopen();
  Database& db = t.Db();
  ASSERT_EQ(db.GameCount(), SampleGames().size());
  ASSERT_TRUE(DbLoadGame(db, 1));
  const auto& texts = db.Current().texts;
  EXPECT_EQ(texts[kSlotWhite], "Adler, Jan");
  EXPECT_EQ(texts[kSlotBlack], "Berger, Eva");
  EXPECT_EQ(texts[kSlotEvent], "Spring Open");
  EXPECT_EQ(texts[kSlotSite], "Lyon");
  EXPECT_EQ(texts[kSlotDate], "1997.05.??");
  EXPECT_EQ(texts[kSlotRound], "3");
  EXPECT_EQ(texts[kSlotWhiteRating], "2400");
  EXPECT_EQ(texts[kSlotBlackRating], "2200");
  EXPECT_EQ(texts[kSlotEco], "C44");
  EXPECT_EQ(texts[kSlotResult], "1-0");
  EXPECT_EQ(db.Current().resultCode, kResultWhiteWon);
  EXPECT_EQ(db.Current().moves, MainLine(SampleGames()[0]));
  EXPECT_EQ(db.CurrentHeader().sequence, 1u);
  EXPECT_EQ(db.CurrentHeader().hasStart, 0u);

  // The game from a set-up position keeps it; the others add no record.
  EXPECT_EQ(SizeOf(t.File(".dbp")), 2 * kPositionRecordSize);
  ASSERT_TRUE(DbLoadGame(db, 4));
  EXPECT_EQ(db.CurrentHeader().hasStart, 1u);
  // Offsets into ".dbp" count bytes. This is the second record, the first being taken before any
  // game with a set-up position was added.
  EXPECT_EQ(db.CurrentHeader().startOffset, kPositionRecordSize);
  // Squares run from a1 = 0 along the ranks to h8 = 63, so a square is rank * 8 + file with both
  // counted from 0. The FEN's king on e1 is 0 * 8 + 4 = 4, the pawn on e2 is 12 and the black king
  // on e8 is 60.
  EXPECT_EQ(db.Current().start.squares[4], kWhiteKing);
  EXPECT_EQ(db.Current().start.squares[12], kWhitePawn);
  EXPECT_EQ(db.Current().start.squares[60], kBlackKing);
  EXPECT_EQ(db.Current().moves.size(), 3u);
}

TEST(GameStore, AppendingTheSameGameTwiceAddsNoNameRows) {
  TestDatabase t;
  t.Add({SampleGames()[0]});
  Database& db = t.Db();
  std::vector<std::uint64_t> tables;
  // These are the files whose size must stay the same when a game brings no new names. The move
  // and header files are left out because they grow with each game.
  const std::vector<const char*> names = {".dbt", ".dbl", ".dbd", ".dbr", ".dbj", ".dbe",
                                          ".dba", ".dbn", ".dbc", ".dbo", ".dbf"};
  for (const char* name : names)
    tables.push_back(SizeOf(t.File(name)));
  // With one game stored, this size is both the length of that game's moves and the offset where
  // the second game's moves must begin.
  const std::uint64_t moves = SizeOf(t.File(".dbm"));
  t.Add({SampleGames()[0]});
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(SizeOf(t.File(names[i])), tables[i]) << names[i];
  EXPECT_EQ(SizeOf(t.File(".dbh")), 2 * kGameHeaderSize);
  EXPECT_EQ(SizeOf(t.File(".dbm")), 2 * moves);
  GameHeader first, second;
  ASSERT_TRUE(db.ReadHeader(0, first));
  // ReadHeader takes an index from 0, while the stored sequence counts from 1, so index 1 holds
  // sequence 2.
  ASSERT_TRUE(db.ReadHeader(1, second));
  EXPECT_EQ(second.sequence, 2u);
  EXPECT_EQ(second.moveOffset, moves);
  EXPECT_EQ(second.white, first.white);
  EXPECT_EQ(second.event, first.event);
}

// A stored row keeps the score but not how the game ended, so loading gives one standard result
// for each row. For example, kWhiteCheckmated is stored as kResultRowBlack, shows as "0-1" and
// comes back as kWhiteResigned; a stalemate comes back as kDrawAgreement.
TEST(GameStore, ResultsMapBetweenGamesRowsAndTexts) {
  struct Case {
    int gameResult;
    std::uint32_t row;
    const char* text;
    int code;
    int loadedResult;  // the game record's result after loading it back
  };
  // The draw text is a half sign on each side in UTF-8, two bytes each. The string must outlive
  // the table, which keeps pointers from c_str().
  const std::string draw = "\xC2\xBD-\xC2\xBD";
  const Case cases[] = {
      {kResultRunning, kResultRowUnknown, "*", kResultUnknown, 0},
      {kWhiteCheckmated, kResultRowBlack, "0-1", kResultBlackWon, kWhiteResigned},
      {kBlackCheckmated, kResultRowWhite, "1-0", kResultWhiteWon, kBlackResigned},
      {kDrawStalemate, kResultRowDraw, draw.c_str(), kResultDraw, kDrawAgreement},
      {kDrawAgreement, kResultRowDraw, draw.c_str(), kResultDraw, kDrawAgreement},
      {kWhiteResigned, kResultRowBlack, "0-1", kResultBlackWon, kWhiteResigned},
      {kBlackResigned, kResultRowWhite, "1-0", kResultWhiteWon, kBlackResigned},
      {kWhiteLostOnTime, kResultRowBlack, "0-1", kResultBlackWon, kWhiteResigned},
      {kBlackLostOnTime, kResultRowBlack, "0-1", kResultBlackWon, kWhiteResigned},
      {kGameAdjourned, kResultRowUnknown, "*", kResultUnknown, 0},
      {kResultNotPlayed, kResultRowUnknown, "*", kResultUnknown, 0},
  };
  TestDatabase t;
  Database& db = t.Db();
  test::GamePtr game = GameFromPgn(SampleGames()[1]);
  // One record takes every load, so a result left by the case before would show. The adjourned
  // game, for instance, must bring the result back to 0 after a case that set a resignation.
  test::GamePtr loaded = test::NewGame();
  std::uint32_t number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameResult);
    game->result = c.gameResult;
    ASSERT_EQ(DbAppendGame(db, game.get()), 0);
    ++number;
    GameHeader header;
    ASSERT_TRUE(db.ReadHeader(number - 1, header));
    EXPECT_EQ(header.result, c.row);
    ASSERT_TRUE(DbLoadGame(db, number));
    EXPECT_EQ(db.Current().texts[kSlotResult], c.text);
    EXPECT_EQ(db.Current().resultCode, c.code);
    ASSERT_TRUE(DbLoadIntoGame(db, loaded.get()));
    EXPECT_EQ(loaded->result, c.loadedResult);
  }
  // No game adds a result row.
  EXPECT_EQ(SizeOf(t.File(".dbf")), 4 * kResults.rowLength);
}

// The number is a value of its own, not the text parsed. Field 20 shows full moves, rounded up,
// but gives plies: 41 plies read "21" and give 41. Field 21 shows "DC" for a deleted and commented
// game, yet gives 1, not the 17 that adding the two single values would make.
TEST(GameStore, FieldTexts) {
  struct Case {
    int id;
    const char* date;
    std::uint32_t plies;
    std::uint32_t flags;
    const char* country;
    const char* rating;
    const char* title;
    const char* text;
    std::int64_t number;
  };
  const Case cases[] = {
      {17, "1997.05.??", 0, 0, "", "", "", "1997.05", 0},
      {17, "1997.??.??", 0, 0, "", "", "", "1997", 0},
      {17, "2001.01.20", 0, 0, "", "", "", "2001.01.20", 0},
      {17, "????.??.??", 0, 0, "", "", "", "", 0},
      {20, "", 41, 0, "", "", "", "21", 41},
      {20, "", 0, 0, "", "", "", "0", 0},
      {20, "", 2, 0, "", "", "", "1", 2},
      {21, "", 0, 0, "", "", "", "", 0},
      {21, "", 0, kGameDeleted, "", "", "", "D", 1},
      {21, "", 0, kGameCommented, "", "", "", "C", 16},
      {21, "", 0, kGameDeleted | kGameCommented, "", "", "", "DC", 1},
      {102, "", 0, 0, "", "", "", "Adler", 0},
      {102, "", 0, 0, "GER", "2400", "GM", "Adler ( GER, 2400, GM )", 0},
      {102, "", 0, 0, "GER", "", "GM", "Adler ( GER, GM )", 0},
      {102, "", 0, 0, "", "2400", "GM", "Adler (  2400, GM )", 0},
      {102, "", 0, 0, "", "", "GM", "Adler (  GM )", 0},
      {102, "", 0, 0, "GER", "2400", "", "Adler ( GER, 2400 )", 0},
      {103, "", 0, 0, "GER", "2400", "GM", "Berger", 0},
      {101, "", 0, 0, "GER", "", "", "Adler ( GER ) - Berger", 0},
      {100, "", 0, 0, "GER", "2400", "GM", "Adler - Berger", 0},
      {9, "", 0, 0, "", "2400", "", "2400", 2400},
  };
  TestDatabase t;
  Database& db = t.Db();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    // The fields are worked out from the current game and header in memory, so the test fills
    // those directly and stores no game.
    DbCurrentGame& g = db.Current();
    // Clearing the texts first keeps one case's country, rating or title from reaching the next.
    g.texts = {};
    g.texts[kSlotWhite] = "Adler";
    g.texts[kSlotBlack] = "Berger";
    g.texts[kSlotDate] = c.date;
    g.texts[kSlotWhiteCountry] = c.country;
    g.texts[kSlotWhiteRating] = c.rating;
    g.texts[kSlotWhiteTitle] = c.title;
    db.CurrentHeader().plies = c.plies;
    db.CurrentHeader().flags = c.flags;
    std::string text;
    ASSERT_TRUE(DbFieldText(db, c.id, text));
    EXPECT_EQ(text, c.text);
    // No case expects -1, so a call that leaves the number unwritten fails even where 0 is
    // expected.
    std::int64_t number = -1;
    ASSERT_TRUE(DbFieldNumber(db, c.id, number));
    EXPECT_EQ(number, c.number);
  }
  // An unknown field must return false and also clear the output. The starting values "x" and 5
  // show whether it was really overwritten.
  std::string text = "x";
  std::int64_t number = 5;
  EXPECT_FALSE(DbFieldText(db, 22, text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(DbFieldNumber(db, 99, number));
  EXPECT_EQ(number, 0);
}

TEST(GameStore, ReplayCursorFollowsTheMoves) {
  TestDatabase t;
  // The set-up game goes in first and has 3 plies; the other starts from the usual position and
  // has 4. Both therefore reach ply 3, the furthest one sought below.
  t.Add({SampleGames()[3], SampleGames()[2]});
  Database& db = t.Db();
  for (std::uint32_t number : {1u, 2u}) {
    ASSERT_TRUE(DbLoadGame(db, number));
    const DbCurrentGame& g = db.Current();
    // Playing every move one by one and seeking straight to a ply agree.
    std::vector<PositionRecord> positions;
    PositionRecord p;
    ASSERT_TRUE(DbCurrentPosition(db, p));
    positions.push_back(p);
    // Entry i of positions is the position after i plies, so the list ends with one entry more
    // than there are moves.
    for (std::size_t i = 0; i < g.moves.size(); ++i) {
      EXPECT_EQ(DbNextMove(db), g.moves[i]);
      DbCurrentPosition(db, p);
      positions.push_back(p);
    }
    // A move word of 0 means the end of the game, and asking for it leaves the cursor at the last
    // ply.
    EXPECT_EQ(DbNextMove(db), 0);
    EXPECT_FALSE(DbSeekPly(db, std::uint32_t(g.moves.size())));  // already there
    EXPECT_FALSE(DbSeekPly(db, std::uint32_t(g.moves.size() + 1)));
    // The order covers a jump back from the end, a step back to the start, a leap of two plies and
    // a single step forward. No ply equals the one before it, which matters because DbSeekPly
    // returns false when the cursor is already there.
    for (std::uint32_t ply : {1u, 0u, 2u, 3u}) {
      ASSERT_TRUE(DbSeekPly(db, ply));
      DbCurrentPosition(db, p);
      EXPECT_EQ(p, positions[ply]) << "game " << number << " ply " << ply;
    }
  }
  // The set-up game starts with White; after one ply Black is to move.
  ASSERT_TRUE(DbLoadGame(db, 1));
  DbSeekPly(db, 1);
  PositionRecord p;
  DbCurrentPosition(db, p);
  // The side field is 1 with White to move and 0 with Black.
  EXPECT_EQ(p.side, 0);
  EXPECT_EQ(p.squares[28], kWhitePawn);
}

TEST(GameStore, CurrentGameRoundTrip) {
  TestDatabase t;
  Database& db = t.Db();
  test::GamePtr game = GameFromPgn(SampleGames()[3]);
  ASSERT_TRUE(DbSetCurrentGame(db, game.get(), true));
  EXPECT_EQ(db.CurrentHeader().hasStart, 1u);
  EXPECT_EQ(db.Current().texts[kSlotEvent], "Study");
  ASSERT_TRUE(DbAppendCurrentGame(db));
  EXPECT_EQ(db.GameCount(), 1u);
  EXPECT_EQ(db.ReadMainHeader().indexesStale, 1u);
  // Loading replaces the current game set above, so the checks that follow see the stored copy.
  ASSERT_TRUE(DbLoadGame(db, 1));
  EXPECT_EQ(db.Current().moves, MainLine(SampleGames()[3]));
  EXPECT_EQ(db.Current().start.squares[12], kWhitePawn);
  EXPECT_EQ(db.CurrentHeader().sequence, 1u);
}

// Five games with the second and fourth marked deleted, so that kept and removed games alternate.
// The source texts stay in games_ in stored order, for comparing moves after the numbers have
// shifted.
class Compaction : public ::testing::Test {
 protected:
  void SetUp() override {
    // The set-up game stands third and is kept.
    const auto& g = SampleGames();
    games_ = {g[0], g[1], g[3], g[2], g[4]};
    t_.Add(games_);
    ASSERT_TRUE(DbMarkDeleted(t_.Db(), 2));
    ASSERT_TRUE(DbMarkDeleted(t_.Db(), 4));
  }
  std::vector<std::string> games_;
  TestDatabase t_;
};

TEST_F(Compaction, TakesOutTheDeletedGames) {
  Database& db = t_.Db();
  std::vector<std::uint32_t> seen;
  // The callback gets the old number of each game, deleted ones included, and returns true to go
  // on.
  ASSERT_TRUE(DbCompact(db, [&](std::uint32_t n) {
    seen.push_back(n);
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  ASSERT_EQ(db.GameCount(), 3u);
  // The kept moves must lie end to end at two bytes a ply. The three games have 25, 3 and 33
  // plies, so they start at 0, 50 and 56 and the file ends at 122.
  std::uint32_t offset = 0;
  for (std::uint32_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(DbLoadGame(db, n));
    // New numbers 1, 2 and 3 stand for old games 1, 3 and 5, found at indexes 0, 2 and 4.
    const std::string& source = games_[n == 1 ? 0 : n == 2 ? 2 : 4];
    EXPECT_EQ(db.Current().moves, MainLine(source));
    EXPECT_EQ(db.CurrentHeader().sequence, n);
    EXPECT_EQ(db.CurrentHeader().moveOffset, offset);
    EXPECT_EQ(db.CurrentHeader().flags, 0u);
    offset += db.CurrentHeader().plies * 2;
  }
  EXPECT_EQ(SizeOf(t_.File(".dbm")), offset);
  EXPECT_EQ(SizeOf(t_.File(".dbh")), 3 * kGameHeaderSize);
  // The kept start position is the first record of the new ".dbp".
  ASSERT_TRUE(DbLoadGame(db, 2));
  // The record was the second in the old file. Compaction writes just the positions that kept
  // games use, so the offset has to be rewritten along with the header.
  EXPECT_EQ(db.CurrentHeader().startOffset, 0u);
  EXPECT_EQ(db.Current().start.squares[12], kWhitePawn);
  EXPECT_EQ(SizeOf(t_.File(".dbp")), kPositionRecordSize);
  for (const char* temporary : {".mov", ".pos", ".hed"})
    EXPECT_FALSE(std::filesystem::exists(t_.File(temporary)));
  // A reopened database agrees.
  t_.Reopen();
  EXPECT_EQ(t_.Db().GameCount(), 3u);
  EXPECT_TRUE(DbCheck(t_.Db()).empty());
}

TEST_F(Compaction, CancelOrFailureLeavesTheDatabaseAsItWas) {
  std::vector<std::vector<std::uint8_t>> before;
  for (const char* extension : kDatabaseExtensions)
    before.push_back(FileBytes(t_.File(extension)));
  // Besides comparing each database file byte for byte, this checks that no scratch file of the
  // compaction stays behind.
  auto unchanged = [&]() {
    for (std::size_t i = 0; i < kDatabaseExtensions.size(); ++i)
      EXPECT_EQ(FileBytes(t_.File(kDatabaseExtensions[i])), before[i]) << kDatabaseExtensions[i];
    for (const char* temporary : {".mov", ".pos", ".hed"})
      EXPECT_FALSE(std::filesystem::exists(t_.File(temporary))) << temporary;
  };
  DbError error;
  // Returning false at game 3 cancels, which DbCompact reports as false, like a failure.
  EXPECT_FALSE(DbCompact(
      t_.Db(), [](std::uint32_t n) { return n < 3; }, &error));
  unchanged();
  EXPECT_EQ(t_.Db().GameCount(), 5u);
  // The open database must still work after the cancel, not just its files.
  ASSERT_TRUE(DbLoadGame(t_.Db(), 5));

  // A damaged game stops the compaction before anything is replaced.
  GameHeader header;
  ASSERT_TRUE(t_.Db().ReadHeader(4, header));
  // At two bytes a ply this claims 200000 bytes of moves, far past the end of ".dbm". The damage
  // sits in the last game, so a compaction that works in order has four games behind it when it
  // fails.
  header.plies = 100000;
  ASSERT_TRUE(t_.Db().WriteHeader(4, header));
  // The damage changed ".dbh" itself, so its snapshot is taken again. Index 1 must be the place of
  // ".dbh" in kDatabaseExtensions.
  before[1] = FileBytes(t_.File(".dbh"));
  EXPECT_FALSE(DbCompact(t_.Db(), nullptr, &error));
  // The error names the file where the moves ran out, not the header file that holds the wrong
  // count.
  EXPECT_EQ(error.file, t_.File(".dbm").string());
  unchanged();
}

// Damage of every kind is reported with the file that holds it, and nothing
// is read past the end of a file (the sanitizers watch).
TEST(GameStore, DamageIsReportedNamingTheFile) {
  // The field opens tells whether Open accepts the database. When it does not, Open's own error
  // must name the file; otherwise DbCheck must report exactly one fault.
  struct Case {
    const char* what;
    std::function<void(TestDatabase&)> damage;
    bool opens;
    const char* file;
    std::uint32_t badGame;  // 0: none of the games is damaged
  };
  // The index counts from 0 and badGame from 1, so patching index 1 damages game 2.
  auto patchHeader = [](TestDatabase& t, std::uint32_t index,
                        const std::function<void(GameHeader&)>& change) {
    GameHeader h;
    ASSERT_TRUE(t.Db().ReadHeader(index, h));
    change(h);
    ASSERT_TRUE(t.Db().WriteHeader(index, h));
  };
  auto resize = [](const std::filesystem::path& path, std::int64_t by) {
    std::filesystem::resize_file(path, std::uint64_t(std::int64_t(SizeOf(path)) + by));
  };
  // Some values aim at the edges of the range checks. With plies at 0xFFFFFFFF, offset + 2 * plies
  // in 32 bits would wrap to offset - 2 and seem to lie inside the file. Moving game 2's offset by
  // 2 bytes stays inside ".dbm" but skips its first move, so Black's d5 would be played as White's
  // opening move.
  const Case cases[] = {
      {"short .dbh", [&](TestDatabase& t) { resize(t.File(".dbh"), -40); }, false, ".dbh", 0},
      {"count past the headers", [&](TestDatabase& t) { ASSERT_TRUE(DbSetGameCount(t.Db(), 9)); },
       false, ".dbh", 0},
      {"short main file", [&](TestDatabase& t) { resize(t.Main(), -10); }, false, ".dbg", 0},
      {"offset past .dbm",
       [&](TestDatabase& t) {
         patchHeader(t, 1,
                     [&](GameHeader& h) { h.moveOffset = std::uint32_t(SizeOf(t.File(".dbm"))); });
       },
       true, ".dbm", 2},
      {"plies past .dbm",
       [&](TestDatabase& t) { patchHeader(t, 2, [](GameHeader& h) { h.plies = 0xFFFFFFFFu; }); },
       true, ".dbm", 3},
      {"player row past its table",
       [&](TestDatabase& t) { patchHeader(t, 2, [](GameHeader& h) { h.white = 999; }); }, true,
       ".dbj", 3},
      {"event row past its table",
       [&](TestDatabase& t) { patchHeader(t, 0, [](GameHeader& h) { h.event = 0x40000000u; }); },
       true, ".dbt", 1},
      {"result row past its table",
       [&](TestDatabase& t) { patchHeader(t, 4, [](GameHeader& h) { h.result = 7; }); }, true,
       ".dbf", 5},
      {"start position past .dbp",
       [&](TestDatabase& t) { patchHeader(t, 3, [](GameHeader& h) { h.startOffset = 100; }); },
       true, ".dbp", 4},
      {"a move that is not legal",
       [&](TestDatabase& t) { patchHeader(t, 1, [](GameHeader& h) { h.moveOffset += 2; }); }, true,
       ".dbm", 2},
      {"short .dkp", [&](TestDatabase& t) { resize(t.File(".dkp"), -70); }, true, ".dkp", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDatabase t;
    t.Add(SampleGames());
    c.damage(t);
    // The writer is closed and a separate Database opens the files read-only, so nothing held in
    // memory can hide the damage.
    t.Db().Close();
    Database db;
    DbError error;
    const bool opened = db.Open(t.Main(), true, &error);
    EXPECT_EQ(opened, c.opens);
    if (!opened) {
      EXPECT_EQ(error.file, t.File(c.file).string());
      continue;
    }
    const std::vector<DbError> faults = DbCheck(db);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].file, t.File(c.file).string());
    if (c.badGame == 0) continue;
    EXPECT_NE(faults[0].message.find("game " + std::to_string(c.badGame)), std::string::npos)
        << faults[0].message;
    // Failure at either step counts. A bad row or offset can stop DbLoadGame, while an illegal
    // move may come to light only when DbLoadIntoGame replays the game. The temporary game lives
    // until the end of the whole expression, so its pointer stays valid during the call.
    EXPECT_FALSE(DbLoadGame(db, c.badGame) && DbLoadIntoGame(db, test::NewGame().get()));
    for (std::uint32_t n = 1; n <= db.GameCount(); ++n) {
      // Damage must stay local: the other games still load.
      if (n != c.badGame) {
        EXPECT_TRUE(DbLoadGame(db, n)) << n;
      }
    }
  }
}

TEST(GameStore, ABadGameListsQuestionMarks) {
  TestDatabase t;
  t.Add(SampleGames());
  GameHeader h;
  ASSERT_TRUE(t.Db().ReadHeader(2, h));
  h.white = 999;
  ASSERT_TRUE(t.Db().WriteHeader(2, h));
  // DbLoadHeader counts from 0 here, so 2 is the third game, the one just damaged.
  ASSERT_FALSE(DbLoadHeader(t.Db(), 2));
  std::string text;
  DbFieldText(t.Db(), 5, text);
  EXPECT_EQ(text, "??");
  DbFieldText(t.Db(), 6, text);
  EXPECT_EQ(text, "Adler, Jan");
  EXPECT_EQ(t.Db().LastError().file, t.File(".dbj").string());
}

// A process killed while it imports leaves every game it had finished: the
// game count is written last, after the game's rows, moves and header.
TEST(GameStore, KilledImportKeepsTheFinishedGames) {
  TestDatabase t;
  const std::filesystem::path pgn = t.Folder() / "many.pgn";
  {
    std::ofstream out(pgn, std::ios::binary);
    for (int i = 0; i < 400; ++i) {
      for (const std::string& game : SampleGames())
        out << game << "\n";
    }
  }
  // The parent closes its handles before the fork, so the child alone has the database open.
  t.Db().Close();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Database db;
    DbImportReport report;
    if (!db.Open(t.Main(), false)) _exit(3);
    DbImportPgn(db, pgn.string(), nullptr, report);
    // _exit skips destructors and the test framework's own ending. A normal exit path could run
    // the child's copy of TestDatabase and remove the folder the parent still needs.
    _exit(0);
  }
  // Kill it at an arbitrary point once some games are in.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::uint32_t seen = 0;
  while (seen < 40 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::vector<std::uint8_t> main = FileBytes(t.Main());
    // The game count is the first four bytes of the main file. The size test guards against
    // reading from a file that came back empty or short.
    if (main.size() >= 4) seen = LoadU32(main.data());
  }
  kill(child, SIGKILL);
  int status = 0;
  // Waiting makes sure the child is gone, and its writes with it, before the files are opened
  // again.
  waitpid(child, &status, 0);
  ASSERT_GE(seen, 40u);

  t.Reopen();
  Database& db = t.Db();
  const std::uint32_t kept = db.GameCount();
  // The child may have finished more games between the last poll and the kill, so the count can be
  // above seen but not below it.
  EXPECT_GE(kept, seen);
  EXPECT_LT(kept, 400u * SampleGames().size()) << "the import ended before it was killed";
  EXPECT_TRUE(DbCheck(db).empty());
  for (std::uint32_t n = 1; n <= kept; ++n) {
    ASSERT_TRUE(DbLoadGame(db, n));
    // The file repeats the five samples in order, so game 7 must be sample (7 - 1) % 5 = 1.
    const std::string& source = SampleGames()[(n - 1) % SampleGames().size()];
    ASSERT_EQ(db.Current().moves, MainLine(source)) << n;
  }
  // The next append goes where the torn one would have gone.
  t.Add({SampleGames()[4]});
  EXPECT_EQ(db.GameCount(), kept + 1);
  EXPECT_TRUE(DbCheck(db).empty());
  ASSERT_TRUE(DbLoadGame(db, kept + 1));
  EXPECT_EQ(db.Current().moves, MainLine(SampleGames()[4]));
}

}  // namespace
}  // namespace qv::db
