// Moving games between the database and the program: loading into a game
// record, PGN export (read back by pgn-extract) and PGN import.
#include "database/engine/transfer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "chess/files/pgn_index.h"
#include "database/engine/game_signatures.h"
#include "game/game_cursor.h"
#include "game/game_result.h"
#include "test_database.h"

namespace qv::db {
namespace {

using test::GameFromPgn;
using test::SampleGames;
using test::TestDatabase;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The White player of every game of a PGN file, in file order.
std::vector<std::string> WhitePlayers(const std::filesystem::path& path) {
  std::vector<std::string> names;
  std::istringstream in(ReadAll(path));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("[White \"", 0) == 0) names.push_back(line.substr(8, line.find('"', 8) - 8));
  }
  return names;
}

// A move word in the engines' coordinates (e7e8q), in the position it is
// played from.
std::string Uci(const PositionRecord& position, std::uint16_t word) {
  std::string text = DbMoveCoordText(word).substr(0, 4);
  const std::uint8_t piece = position.squares[MoveFrom(word)];
  const int toRank = MoveTo(word) >> 3;
  if ((piece == kWhitePawn && toRank == 7) || (piece == kBlackPawn && toRank == 0))
    text += "qrbn"[MovePromotion(word)];
  return text;
}

TEST(GameTransfer, LoadIntoGameReplaysFromTheStoredStart) {
  TestDatabase t;
  t.Add(SampleGames());
  Database& db = t.Db();
  test::GamePtr game = test::NewGame();
  ASSERT_TRUE(DbLoadGame(db, 4));
  ASSERT_TRUE(DbLoadIntoGame(db, game.get()));
  EXPECT_EQ(game->startBoard[SquareTo88(12)], kWhite | kPawn);
  EXPECT_EQ(game->startBoard[SquareTo88(0)], 0);
  EXPECT_FALSE(IsStandardStart(game.get()));
  EXPECT_EQ(MoveCount(game.get()), 3);
  EXPECT_EQ(game->board[SquareTo88(36)], kWhite | kPawn);  // 2.e5
  EXPECT_EQ(game->header.EventTag(), "Study");
  ASSERT_TRUE(DbLoadGame(db, 3));
  db.Current().texts[kSlotDate].clear();
  ASSERT_TRUE(DbLoadIntoGame(db, game.get()));
  EXPECT_EQ(game->header.DateTag(), "????.??.??");

  ASSERT_TRUE(DbLoadGame(db, 1));
  ASSERT_TRUE(DbLoadIntoGame(db, game.get()));
  EXPECT_TRUE(IsStandardStart(game.get()));
  EXPECT_EQ(game->white.name, "Adler, Jan");
  EXPECT_EQ(game->white.role, 1);
  EXPECT_EQ(game->black.timeControl.type, 7);
  EXPECT_EQ(game->header.EloTag(1), "2400");
  EXPECT_EQ(game->header.DateTag(), "1997.05.??");
  EXPECT_EQ(game->header.EcoTag(), "C44");
  EXPECT_EQ(game->result, kBlackResigned);
  EXPECT_EQ(MoveCount(game.get()), 25);
  EXPECT_STREQ(MoveAt(game.get(), 15)->text, "0-0");
  EXPECT_EQ(MoveAt(game.get(), 15)->flags & kMoveKingCastle, kMoveKingCastle);
}

TEST(GameTransfer, ExportAppendsTheAskedGamesInOrder) {
  TestDatabase t;
  t.Add(SampleGames());
  t.Add({SampleGames()[1], SampleGames()[2]});
  const std::filesystem::path out = t.Folder() / "out.pgn";
  { std::ofstream(out) << SampleGames()[4] << "\n"; }
  const std::vector<std::uint32_t> asked = {3, 7};
  std::size_t at = 0;
  std::uint32_t written = 0;
  ASSERT_TRUE(DbExportPgn(
      t.Db(), out.string(), [&]() { return at < asked.size() ? asked[at++] : 0u; }, &written));
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(WhitePlayers(out), (std::vector<std::string>{"Adler, Jan", "Cole, Tim", "Cole, Tim"}));
  EXPECT_NE(ReadAll(out).find("[Result \"0-1\"]"), std::string::npos);

  // A game that cannot be loaded stops the export and is named.
  t.Db().Close();
  std::filesystem::resize_file(t.File(".dbm"), 10);
  t.Reopen(true);
  at = 0;
  DbError error;
  EXPECT_FALSE(DbExportPgn(
      t.Db(), out.string(), [&]() { return at < asked.size() ? asked[at++] : 0u; }, &written,
      &error));
  EXPECT_EQ(error.file, t.File(".dbm").string());
  EXPECT_NE(error.message.find("game 3"), std::string::npos);
}

// A replacing export puts a new file in the old one's place only when it
// succeeds; a failed one leaves the old file whole and no scratch file.
TEST(GameTransfer, ReplacingExportKeepsTheOldFileOnFailure) {
  TestDatabase t;
  t.Add(SampleGames());
  const std::filesystem::path out = t.Folder() / "out.pgn";
  { std::ofstream(out) << SampleGames()[4] << "\n"; }
  const std::string before = ReadAll(out);
  auto games = [](std::vector<std::uint32_t> asked) {
    return [asked, at = std::size_t(0)]() mutable { return at < asked.size() ? asked[at++] : 0u; };
  };
  std::uint32_t written = 0;
  ASSERT_TRUE(DbExportPgnReplacing(t.Db(), out.string(), games({3, 2}), &written));
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(WhitePlayers(out), (std::vector<std::string>{"Cole, Tim", "Berger, Eva"}));
  const std::string replaced = ReadAll(out);

  t.Db().Close();
  std::filesystem::resize_file(t.File(".dbm"), 10);
  t.Reopen(true);
  DbError error;
  EXPECT_FALSE(DbExportPgnReplacing(t.Db(), out.string(), games({1, 3}), &written, &error));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(error.file, t.File(".dbm").string());
  EXPECT_EQ(ReadAll(out), replaced);
  EXPECT_NE(replaced, before);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(t.Folder().Path()))
    files += entry.path().filename().string().rfind("out.pgn", 0) == 0 ? 1 : 0;
  EXPECT_EQ(files, 1u);
}

TEST(GameTransfer, ImportSkipsAndCountsRefusedGames) {
  TestDatabase t;
  const std::filesystem::path pgn = t.Folder() / "in.pgn";
  {
    std::ofstream out(pgn, std::ios::binary);
    out << SampleGames()[1] << "\n";
    // Game 2: its fourth move is not legal.
    out << "[Event \"Bad\"]\n[White \"X\"]\n[Black \"Y\"]\n[Result \"*\"]\n\n"
        << "1. e4 e5 2. Nf3 Ke5 *\n\n";
    out << SampleGames()[0] << "\n";
  }
  DbImportReport report;
  std::vector<std::uint32_t> progress;
  ASSERT_TRUE(DbImportPgn(
      t.Db(), pgn.string(),
      [&](std::uint32_t n) {
        progress.push_back(n);
        return true;
      },
      report));
  EXPECT_EQ(report.imported, 2u);
  EXPECT_EQ(report.skipped, 1u);
  EXPECT_EQ(report.firstErrorGame, 2u);
  EXPECT_EQ(report.firstErrorCode, kPgnIllegalMove);
  // The move text is line 16 of the file; the reader points at the end of "Ke5".
  EXPECT_EQ(report.firstErrorLine, 16);
  EXPECT_EQ(report.firstErrorCharacter, 19);
  EXPECT_EQ(report.firstErrorText, "1. e4 e5 2. Nf3 Ke5 *");
  EXPECT_EQ(progress, (std::vector<std::uint32_t>{1, 2, 3}));
  Database& db = t.Db();
  ASSERT_EQ(db.GameCount(), 2u);
  ASSERT_TRUE(DbLoadGame(db, 1));
  EXPECT_EQ(db.CurrentHeader().result, kResultRowDraw);  // "1/2-1/2"
  test::GamePtr game = test::NewGame();
  ASSERT_TRUE(DbLoadIntoGame(db, game.get()));
  EXPECT_EQ(game->result, kDrawAgreement);
  ASSERT_TRUE(DbLoadGame(db, 2));
  EXPECT_EQ(db.Current().texts[kSlotWhite], "Adler, Jan");
  EXPECT_EQ(db.ReadMainHeader().indexesStale, 1u);
  // No event row of the refused game was stored.
  EXPECT_EQ(std::filesystem::file_size(t.File(".dbt")), 1 * kEvents.rowLength);

  // Stopping keeps what was stored.
  DbImportReport stopped;
  ASSERT_TRUE(DbImportPgn(
      db, pgn.string(), [](std::uint32_t n) { return n < 1; }, stopped));
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.imported, 1u);
  EXPECT_EQ(db.GameCount(), 3u);

  DbError error;
  EXPECT_FALSE(DbImportPgn(db, (t.Folder() / "missing.pgn").string(), nullptr, report, &error));
  EXPECT_EQ(db.GameCount(), 3u);
}

// Two imports running at once, each into its own database, each report the
// place of their own file's first refused game: a reader's error travels with
// its reading, never through a place another import writes.
TEST(GameTransfer, ImportsOnTwoThreadsReportTheirOwnErrors) {
  struct Import {
    std::string badMoves;
    int badLine;
    int badCharacter;
  };
  const Import imports[2] = {{"1. e4 Ke5 *", 5, 9}, {"1. d4 d5 2. c4 Kd3 *", 3, 18}};
  TestDatabase databases[2] = {TestDatabase("first"), TestDatabase("second")};
  std::filesystem::path files[2];
  for (int k = 0; k < 2; ++k) {
    files[k] = databases[k].Folder() / "in.pgn";
    std::ofstream out(files[k], std::ios::binary);
    // Every game is refused, so that both readers keep failing side by side.
    for (int g = 0; g < 40; ++g) {
      if (k == 0) out << "[Event \"A\"]\n[White \"X\"]\n[Black \"Y\"]\n\n";
      if (k == 1) out << "[Event \"B\"]\n\n";
      out << imports[k].badMoves << "\n\n";
    }
  }
  std::vector<DbImportReport> reports[2];
  auto run = [&](int k) {
    for (int round = 0; round < 8; ++round) {
      DbImportReport report;
      if (!DbImportPgn(databases[k].Db(), files[k].string(), nullptr, report)) return;
      reports[k].push_back(report);
    }
  };
  std::thread first(run, 0);
  std::thread second(run, 1);
  first.join();
  second.join();
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(reports[k].size(), 8u) << k;
    for (const DbImportReport& report : reports[k]) {
      EXPECT_EQ(report.skipped, 40u) << k;
      EXPECT_EQ(report.firstErrorGame, 1u) << k;
      EXPECT_EQ(report.firstErrorCode, kPgnIllegalMove) << k;
      EXPECT_EQ(report.firstErrorLine, imports[k].badLine) << k;
      EXPECT_EQ(report.firstErrorCharacter, imports[k].badCharacter) << k;
      EXPECT_EQ(report.firstErrorText, imports[k].badMoves) << k;
    }
  }
}

// An import holds its writes together, yet leaves every file of the set as
// appending its games one by one does: the same names, moves, headers, game
// count and key counters, over more games than one write of the count or of
// the key nodes covers, with a refused game among them.
// Move texts as other programs write them: castling with zeros and marks,
// an en passant mark, a promotion with its check, both kinds of
// disambiguation, suffixes, glyphs, comments, a variation, a black move's own
// number, and French piece letters.
const std::vector<std::string>& OddMoveTexts() {
  static const std::vector<std::string> games = {
      "[Event \"Odd\"]\n[White \"Zero\"]\n[Black \"Castle\"]\n[Result \"*\"]\n\n"
      "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6 5. d3 0-0+? *\n",
      "[Event \"Odd\"]\n[White \"Passing\"]\n[Black \"Pawn\"]\n[Result \"*\"]\n\n"
      "1. e4 Nf6 2. e5 d5 3. exd6ep exd6 *\n",
      "[Event \"Odd\"]\n[White \"Queen\"]\n[Black \"King\"]\n[Result \"*\"]\n"
      "[SetUp \"1\"]\n[FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. a8=Q+ Kd7 2. Qb7+ Ke6 *\n",
      "[Event \"Odd\"]\n[White \"Knights\"]\n[Black \"Marks\"]\n[Result \"*\"]\n\n"
      "1. Ng1f3 Nf6 2. Nc3 Nc6 3. Nd4 Nd5 4. Ndb5 a6 5. Nb5xd4!? $1 {back} e5 "
      "(5... e6 6. e4) 6. Nd4f5 *\n",
      "[Event \"Odd\"]\n[White \"Number\"]\n[Black \"Dots\"]\n[Result \"*\"]\n\n"
      "1. e4 1... e5 2. Nf3 2... Nc6 *\n",
      "[Event \"Odd\"]\n[White \"Cavalier\"]\n[Black \"Fou\"]\n[Result \"*\"]\n\n"
      "1. e4 e5 2. Cf3 Cc6 3. Fc4 Fc5 *\n",
  };
  return games;
}

TEST(GameTransfer, ImportWritesWhatGameByGameAppendsWrite) {
  TestDatabase imported("games");
  TestDatabase appended("games");
  const std::filesystem::path pgn = imported.Folder() / "in.pgn";
  std::vector<std::string> games;
  for (int i = 0; i < 1400; ++i) {
    std::string game = i % 7 == 3 ? OddMoveTexts()[std::size_t(i / 7) % OddMoveTexts().size()]
                                  : SampleGames()[std::size_t(i) % SampleGames().size()];
    // Players come and go, so that name rows are both found and appended.
    const std::size_t white = game.find("[White \"");
    if (white != std::string::npos) game.insert(white + 8, "P" + std::to_string(i % 97) + " ");
    games.push_back(game);
  }
  {
    std::ofstream out(pgn, std::ios::binary);
    for (std::size_t i = 0; i < games.size(); ++i) {
      out << games[i] << "\n";
      if (i == 700) out << "[Event \"Bad\"]\n[White \"X\"]\n[Black \"Y\"]\n\n1. e4 Ke5 *\n\n";
    }
  }
  DbImportReport report;
  ASSERT_TRUE(DbImportPgn(imported.Db(), pgn.string(), nullptr, report));
  EXPECT_EQ(report.imported, games.size());
  EXPECT_EQ(report.skipped, 1u);
  // The import marks the sort indexes stale before its first game.
  MainHeader main = appended.Db().ReadMainHeader();
  main.indexesStale = 1;
  ASSERT_TRUE(appended.Db().WriteMainHeader(main));
  appended.Add(games);
  EXPECT_EQ(imported.Db().GameCount(), appended.Db().GameCount());
  // The import made the searches' signatures as it went: the same file as
  // one made afterwards from the stored games.
  ASSERT_TRUE(DbUpdateSignatures(appended.Db()));
  imported.Db().Close();
  appended.Db().Close();
  EXPECT_TRUE(ReadAll(imported.File(kSignatureExtension)) ==
              ReadAll(appended.File(kSignatureExtension)));
  for (const char* extension : kDatabaseExtensions) {
    const std::string a = ReadAll(imported.File(extension));
    const std::string b = ReadAll(appended.File(extension));
    EXPECT_EQ(a.size(), b.size()) << extension;
    EXPECT_TRUE(a == b) << extension << " differs";
  }
}

// The generated games (comments, variations, tags of every kind, games that
// end on the board) go in through the import, which reads them without a
// move tree, and game by game through the program's reader with its tree:
// every file of both databases is the same, byte for byte.
TEST(GameTransfer, ImportOfGeneratedGamesWritesWhatTheTreeReadingWrites) {
  TestDatabase imported("games");
  TestDatabase appended("games");
  std::vector<std::string> games;
  {
    std::istringstream in(ReadAll(QV_PEER_GAMES));
    std::string game;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("[Event \"", 0) == 0 && !game.empty())
        games.push_back(std::move(game)), game.clear();
      game += line + "\n";
    }
    if (!game.empty()) games.push_back(game);
  }
  ASSERT_GT(games.size(), 500u);
  DbImportReport report;
  ASSERT_TRUE(DbImportPgn(imported.Db(), QV_PEER_GAMES, nullptr, report));
  EXPECT_EQ(report.imported, games.size());
  MainHeader main = appended.Db().ReadMainHeader();
  main.indexesStale = 1;
  ASSERT_TRUE(appended.Db().WriteMainHeader(main));
  appended.Add(games);
  ASSERT_TRUE(DbUpdateSignatures(appended.Db()));
  imported.Db().Close();
  appended.Db().Close();
  for (const char* extension : kDatabaseExtensions) {
    const std::string a = ReadAll(imported.File(extension));
    const std::string b = ReadAll(appended.File(extension));
    EXPECT_EQ(a.size(), b.size()) << extension;
    EXPECT_TRUE(a == b) << extension << " differs";
  }
  EXPECT_TRUE(ReadAll(imported.File(kSignatureExtension)) ==
              ReadAll(appended.File(kSignatureExtension)));
}

// A long file is read ahead on several threads: a stop keeps exactly the
// games before it, in the file's order, and leaves no reader behind.
TEST(GameTransfer, AStoppedImportOfALongFileKeepsTheGamesBeforeTheStop) {
  TestDatabase t;
  const std::filesystem::path pgn = t.Folder() / "in.pgn";
  {
    std::ofstream out(pgn, std::ios::binary);
    for (int i = 0; i < 1200; ++i) {
      std::string game = SampleGames()[std::size_t(i) % SampleGames().size()];
      const std::size_t white = game.find("[White \"");
      if (white != std::string::npos) game.insert(white + 8, "N" + std::to_string(i + 1) + " ");
      out << game << "\n";
    }
  }
  for (std::uint32_t stop : {1u, 333u, 700u}) {
    TestDatabase fresh("stopped" + std::to_string(stop));
    DbImportReport report;
    ASSERT_TRUE(DbImportPgn(
        fresh.Db(), pgn.string(), [&](std::uint32_t n) { return n < stop; }, report));
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.imported, stop);
    ASSERT_EQ(fresh.Db().GameCount(), stop);
    for (std::uint32_t n : {1u, stop}) {
      ASSERT_TRUE(DbLoadGame(fresh.Db(), n));
      EXPECT_EQ(fresh.Db().Current().texts[kSlotWhite].rfind("N" + std::to_string(n) + " ", 0), 0u)
          << fresh.Db().Current().texts[kSlotWhite];
    }
  }
}

// Exported PGN is read by pgn-extract without a warning and gives the same
// main lines as the database holds.
TEST(GameTransfer, PgnExtractReadsTheExportedGames) {
  const std::string pgnExtract = std::string(QV_GAMES_DIR) + "/pgn-extract";
  if (access(pgnExtract.c_str(), X_OK) != 0) GTEST_SKIP() << pgnExtract << " is not installed";
  TestDatabase t;
  t.Add(SampleGames());
  // Random games reach castling, en passant and promotions of every kind.
  std::mt19937 random(11);
  for (int g = 0; g < 40; ++g) {
    test::GamePtr game = test::NewGame();
    game->white.name = "Random " + std::to_string(g);
    for (int ply = 0; ply < 240; ++ply) {
      MoveList list;
      GenerateLegalMoves(game->board, list, game->sideToMove);
      if (list.count == 0) break;
      // Promotions and captures first when there are any, so that the games
      // reach the rarer moves.
      std::vector<int> preferred;
      for (int i = 0; i < list.count; ++i) {
        if (list[i].flags & (kMovePromotion | kMoveEnPassant | kMoveKingCastle | kMoveQueenCastle))
          preferred.push_back(i);
      }
      const int pick = !preferred.empty() && random() % 2 ? preferred[random() % preferred.size()]
                                                          : int(random() % list.count);
      ASSERT_NE(AddMove(game.get(), &list[pick]), nullptr);
    }
    MoveList replies;
    GenerateLegalMoves(game->board, replies, game->sideToMove);
    if (replies.count == 0) {
      const bool whiteMated = game->sideToMove == kWhite;
      game->result = IsInCheck(game->board, game->sideToMove)
                         ? (whiteMated ? kWhiteCheckmated : kBlackCheckmated)
                         : kDrawStalemate;
    }
    ASSERT_EQ(DbAppendGame(t.Db(), game.get()), 0);
  }
  Database& db = t.Db();
  const std::filesystem::path out = t.Folder() / "export.pgn";
  std::uint32_t next = 0;
  std::uint32_t written = 0;
  ASSERT_TRUE(DbExportPgn(
      db, out.string(), [&]() { return next < db.GameCount() ? ++next : 0u; }, &written));
  ASSERT_EQ(written, db.GameCount());

  const std::filesystem::path errors = t.Folder() / "errors.txt";
  const std::string command =
      pgnExtract + " -s --notags -w100000 -Wuci " + out.string() + " 2>" + errors.string();
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(ReadAll(errors), "");

  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), db.GameCount());
  int promotions = 0, castlings = 0;
  for (std::uint32_t n = 1; n <= db.GameCount(); ++n) {
    ASSERT_TRUE(DbLoadGame(db, n));
    std::string expected;
    PositionRecord position;
    for (std::uint16_t word = 0; DbCurrentPosition(db, position), (word = DbNextMove(db)) != 0;) {
      const std::string move = Uci(position, word);
      expected += move + " ";
      promotions += move.size() > 4;
    }
    std::string got = lines[n - 1];
    for (char& c : got)
      c = char(std::tolower(c));
    got = got.substr(0, got.rfind(' ') + 1);  // the result token goes
    EXPECT_EQ(got, expected) << "game " << n;
    castlings += expected.find("e1g1") != std::string::npos;
  }
  EXPECT_GT(promotions, 0);
  EXPECT_GT(castlings, 0);
}

}  // namespace
}  // namespace qv::db
