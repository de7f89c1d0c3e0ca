// The games' signatures and the position searches that skip games by them:
// what a signature keeps, when it rules a position out, and searches equal
// to a plain replay of every game with the file whole, missing, behind the
// database and damaged.
#include "database/engine/game_signatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "database/engine/moves.h"
#include "database/engine/query.h"
#include "database/engine/transfer.h"
#include "game/game_cursor.h"
#include "search_fixture.h"
#include "test_database.h"

namespace qv::db {
namespace {

// The position after the coordinate moves from the start, side to move set.
PositionRecord AfterMoves(const std::string& moves) {
  PositionRecord position = InitialPositionRecord();
  bool white = true;
  for (std::uint16_t word : testing::MoveWords(moves)) {
    DbPlayMove(position, word, white);
    white = !white;
  }
  position.side = white ? 1 : 0;
  return position;
}

GameSignature SignatureOfLine(const std::string& moves) {
  GameHeader header;
  const std::vector<std::uint16_t> words = testing::MoveWords(moves);
  header.plies = std::uint32_t(words.size());
  return DbGameSignature(header, InitialPositionRecord(), words);
}

TEST(GameSignatures, KeepWhenEachHomePawnLeftAndTheMaterialAtTheEnd) {
  // 1.e4 d5 2.exd5 Qxd5: e2 leaves with move 1, d7 with move 2.
  const GameSignature s = SignatureOfLine("e2e4 d7d5 e4d5 d8d5");
  EXPECT_TRUE(s.signedGame);
  EXPECT_EQ(s.pawnsLeft, (1u << 4) | (1u << (8 + 3)));
  EXPECT_EQ(s.leftAt[4], 1);
  EXPECT_EQ(s.leftAt[8 + 3], 2);
  EXPECT_EQ(s.whitePawns, 7);
  EXPECT_EQ(s.blackPawns, 7);
  EXPECT_EQ(s.pieces, 30);
  // A game from a set-up position is replayed, never judged.
  GameHeader setUp;
  setUp.hasStart = 1;
  EXPECT_FALSE(DbGameSignature(setUp, InitialPositionRecord(), {}).signedGame);
}

TEST(GameSignatures, RuleOutWhatThePawnsAndTheMaterialForbid) {
  const GameSignature s = SignatureOfLine("e2e4 d7d5 e4d5 d8d5 b1c3 d5a5");
  const struct {
    const char* what;
    std::string moves;
    bool allowed;
  } cases[] = {
      {"the start", "", true},
      {"after 1.e4, before d7 left", "e2e4", true},
      {"the game's own position at ply 4", "e2e4 d7d5 e4d5 d8d5", true},
      {"c2 still at home and gone in the game? it never left", "c2c4", false},
      {"a pawn the game never moved has moved", "e2e4 e7e5", false},
      {"the game's last position", "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5", true},
  };
  for (const auto& c : cases) {
    PositionRecord wanted = AfterMoves(c.moves);
    EXPECT_EQ(SignatureAllows(s, SignatureQuery(wanted)), c.allowed) << c.what;
  }
  // e2 left before d7: no position of the game keeps e2 at home without d7.
  EXPECT_FALSE(
      SignatureAllows(SignatureOfLine("e2e4 d7d5"), SignatureQuery(AfterMoves("g1f3 d7d5"))));
  // Fewer pieces than the position: never again.
  PositionRecord bare{};
  bare.squares[4] = kWhiteKing;
  bare.squares[60] = kBlackKing;
  EXPECT_FALSE(SignatureAllows(s, SignatureQuery(bare)));
}

// Games of random legal moves, a few after fixed openings so that many games
// share positions; some from a set-up position.
void AddRandomSignedGames(Database& db, int count, unsigned seed) {
  static const char* const kLines[] = {"e4 e5 Nf3 Nc6", "d4 d5 c4 e6", "Nf3 Nc6 e4 e5", ""};
  std::mt19937 rng(seed);
  for (int n = 0; n < count; ++n) {
    test::GamePtr game =
        n % 25 == 7 ? test::GameFromPgn(
                          "[SetUp \"1\"]\n[FEN \"4k3/pppp4/8/8/8/8/PPPP4/4K2R w K - 0 1\"]\n\n*\n")
                    : test::NewGame();
    ASSERT_NE(game, nullptr);
    std::istringstream words(n % 25 == 7 ? "" : kLines[rng() % 4]);
    std::vector<std::string> line;
    for (std::string w; words >> w;)
      line.push_back(w);
    const int plies = int(line.size()) + int(rng() % 120);
    for (int ply = 0; ply < plies; ++ply) {
      MoveRecord move;
      if (ply < int(line.size())) {
        ASSERT_TRUE(LegalMoveFromText(move, line[std::size_t(ply)], game->board, game->sideToMove));
      } else {
        MoveList legal;
        GenerateLegalMoves(game->board, legal, game->sideToMove);
        if (legal.count == 0) break;
        // Captures by preference, so that games reach endings.
        int index = int(rng() % legal.count);
        const int pick = int(rng() % legal.count);
        if (legal[pick].flags & kMoveCapture) index = pick;
        move = legal[index];
      }
      ASSERT_NE(AddMove(game.get(), &move), nullptr);
    }
    ASSERT_EQ(DbAppendGame(db, game.get()), 0);
  }
}

// Appends the game of the coordinate moves from the start.
void AppendLine(Database& db, const std::string& moves) {
  test::GamePtr game = test::NewGame();
  ASSERT_NE(game, nullptr);
  std::istringstream words(moves);
  for (std::string word; words >> word;) {
    MoveList legal;
    GenerateLegalMoves(game->board, legal, game->sideToMove);
    const int from = SquareOf('8' - word[1], word[0] - 'a');
    const int to = SquareOf('8' - word[3], word[2] - 'a');
    const MoveRecord* found = nullptr;
    for (const MoveRecord& move : legal)
      if (move.from == from && move.to == to) found = &move;
    ASSERT_NE(found, nullptr) << word;
    ASSERT_NE(AddMove(game.get(), found), nullptr);
  }
  ASSERT_EQ(DbAppendGame(db, game.get()), 0);
}

// A game whose pawns first move after move 255, where a signature no longer
// tells the move apart: knights to and fro, then a2-a3 at ply 261, h7-h6 at
// ply 266.
std::string LateLine() {
  std::string moves;
  for (int i = 0; i < 65; ++i)
    moves += "g1f3 g8f6 f3g1 f6g8 ";
  return moves + "a2a3 g8f6 g1f3 f6g8 f3g1 h7h6 g1f3";
}

// The games a plain replay of every move finds on the position.
std::set<std::uint32_t> ReplayFindGames(const Database& db, const PositionRecord& wanted) {
  std::set<std::uint32_t> found;
  GameHeader h;
  std::vector<std::uint16_t> moves;
  for (std::uint32_t i = 0; i < db.GameCount() && db.ReadHeader(i, h); ++i) {
    PositionRecord pos;
    if ((h.flags & kGameDeleted) || !db.ReadMoves(h, moves) || !db.ReadStart(h, pos)) continue;
    bool white = h.whiteFirst != 0;
    for (std::size_t ply = 0;; ++ply) {
      if ((white ? 1 : 0) == (wanted.side != 0 ? 1 : 0) && pos.squares == wanted.squares) {
        found.insert(i + 1);
        break;
      }
      if (ply == moves.size()) break;
      DbPlayMove(pos, moves[ply], white);
      white = !white;
    }
  }
  return found;
}

std::set<std::uint32_t> SignatureSearchGames(Database& db, const PositionRecord& wanted) {
  QueryRecord query;
  query.type = kQueryPosition;
  query.position = wanted;
  std::set<std::uint32_t> found;
  EXPECT_TRUE(DbSearchPosition(db, query, [&](bool matched, std::uint32_t n, std::uint32_t) {
    if (matched) found.insert(n);
    return true;
  }));
  return found;
}

// The position of stored game number (from 1) after ply plies.
PositionRecord StoredPositionAt(const Database& db, std::uint32_t number, std::size_t ply) {
  GameHeader h;
  std::vector<std::uint16_t> moves;
  PositionRecord pos;
  EXPECT_TRUE(db.ReadHeader(number - 1, h) && db.ReadMoves(h, moves) && db.ReadStart(h, pos));
  bool white = h.whiteFirst != 0;
  for (std::size_t i = 0; i < std::min(ply, moves.size()); ++i) {
    DbPlayMove(pos, moves[i], white);
    white = !white;
  }
  pos.side = white ? 1 : 0;
  return pos;
}

TEST(SignatureSearch, FindsWhatAReplayOfEveryGameFinds) {
  test::TestDatabase t;
  AddRandomSignedGames(t.Db(), 300, 5);
  Database& db = t.Db();
  AppendLine(db, LateLine());
  const std::uint32_t late = db.GameCount();
  // The longest game gives positions deep into a game.
  std::uint32_t longest = 1;
  std::uint32_t longestPlies = 0;
  GameHeader h;
  for (std::uint32_t i = 0; i < db.GameCount() && db.ReadHeader(i, h); ++i) {
    if (h.hasStart == 0 && h.plies > longestPlies) {
      longest = i + 1;
      longestPlies = h.plies;
    }
  }
  ASSERT_GT(longestPlies, 80u);
  PositionRecord bare{};
  bare.squares[4] = kWhiteKing;
  bare.squares[60] = kBlackKing;
  const struct {
    const char* what;
    PositionRecord position;
    bool some;
  } cases[] = {
      {"start", AfterMoves(""), true},
      {"early", AfterMoves("e2e4 e7e5 g1f3 b8c6"), true},
      {"middlegame", StoredPositionAt(db, longest, 30), true},
      {"endgame", StoredPositionAt(db, longest, longestPlies - 1), true},
      {"rare: a set-up game's start", StoredPositionAt(db, 8, 0), true},
      {"only late: a2 gone at ply 261, h7 still home", StoredPositionAt(db, late, 262), true},
      {"only late: both gone", StoredPositionAt(db, late, 267), true},
      {"unreachable", bare, false},
  };
  auto check = [&](const char* state) {
    for (const auto& c : cases) {
      const std::set<std::uint32_t> want = ReplayFindGames(db, c.position);
      EXPECT_EQ(SignatureSearchGames(db, c.position), want) << c.what << ", " << state;
      EXPECT_EQ(!want.empty(), c.some) << c.what;
    }
  };
  check("no signatures");
  ASSERT_TRUE(DbUpdateSignatures(db));
  check("signatures of every game");
  {
    // The file spares a replay to the games of the lines that never get there.
    SignatureIndex index;
    index.Load(db);
    const SignatureQuery early(AfterMoves("e2e4 e7e5 g1f3 b8c6"));
    std::uint32_t spared = 0;
    for (std::uint32_t i = 0; i < db.GameCount() && db.ReadHeader(i, h); ++i)
      spared += index.MayReach(i, h, early) ? 0 : 1;
    EXPECT_GT(spared, db.GameCount() / 3);
  }
  AddRandomSignedGames(db, 40, 6);
  check("signatures behind the games");
  ASSERT_TRUE(DbUpdateSignatures(db));
  SignatureIndex index;
  index.Load(db);
  EXPECT_EQ(index.Count(), db.GameCount());
  check("signatures brought up to date");
  // A damaged file may slow a search, never change it.
  {
    std::fstream file(t.File(kSignatureExtension), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(std::streamoff(kSignatureHeaderSize + 5 * kSignatureRecordSize));
    const std::string junk(64, '\xFF');
    file.write(junk.data(), std::streamsize(junk.size()));
  }
  check("two records damaged");
  std::filesystem::resize_file(t.File(kSignatureExtension), 100);
  check("a file cut short");
  // A file of another version is not read, and written anew by an update.
  ASSERT_TRUE(DbUpdateSignatures(db));
  {
    std::fstream file(t.File(kSignatureExtension), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(4);
    file.put('\x01');
  }
  index.Load(db);
  EXPECT_EQ(index.Count(), 0u);
  check("a file of the first version");
  ASSERT_TRUE(DbUpdateSignatures(db));
  index.Load(db);
  EXPECT_EQ(index.Count(), db.GameCount());
  check("the file written anew");
}

// Whatever single bit of a record is changed, the record no longer rules its
// game out: the check word catches it, or the record no longer matches the
// game's header.
TEST(SignatureSearch, AnyOneChangedBitOfARecordLeavesTheGameToTheReplay) {
  test::TestDatabase t;
  AddRandomSignedGames(t.Db(), 60, 21);
  Database& db = t.Db();
  ASSERT_TRUE(DbUpdateSignatures(db));
  const SignatureQuery early(AfterMoves("e2e4 e7e5 g1f3 b8c6"));
  SignatureIndex index;
  index.Load(db);
  GameHeader h;
  std::uint32_t game = 0;
  while (game < db.GameCount() && db.ReadHeader(game, h) && index.MayReach(game, h, early))
    ++game;
  ASSERT_LT(game, db.GameCount()) << "no game the signatures rule out";
  const std::filesystem::path path = t.File(kSignatureExtension);
  const std::streamoff at = std::streamoff(kSignatureHeaderSize + game * kSignatureRecordSize);
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  char record[kSignatureRecordSize];
  ASSERT_TRUE(file.seekg(at).read(record, sizeof record));
  for (std::size_t bit = 0; bit < 8 * kSignatureRecordSize; ++bit) {
    char changed[kSignatureRecordSize];
    std::memcpy(changed, record, sizeof record);
    changed[bit / 8] = char(changed[bit / 8] ^ (1 << (bit % 8)));
    ASSERT_TRUE(file.seekp(at).write(changed, sizeof changed).flush());
    index.Load(db);
    EXPECT_TRUE(index.MayReach(game, h, early)) << "bit " << bit;
  }
  ASSERT_TRUE(file.seekp(at).write(record, sizeof record).flush());
  index.Load(db);
  EXPECT_FALSE(index.MayReach(game, h, early));
}

// Every call a position search makes to its collector, in order.
struct SearchCall {
  bool matched;
  std::uint32_t game;
  std::uint32_t total;
  friend bool operator==(const SearchCall&, const SearchCall&) = default;
};

std::vector<SearchCall> SearchCalls(Database& db, const PositionRecord& wanted, unsigned threads,
                                    const std::atomic<bool>* abort = nullptr,
                                    std::uint32_t stopAt = 0) {
  QueryRecord query;
  query.type = kQueryPosition;
  query.position = wanted;
  std::vector<SearchCall> calls;
  EXPECT_TRUE(DbSearchPosition(
      db, query,
      [&](bool matched, std::uint32_t n, std::uint32_t total) {
        calls.push_back({matched, n, total});
        return n != stopAt;
      },
      abort, threads));
  return calls;
}

TEST(ParallelSearch, FindsWhatAReplayFindsInGameOrderOnAnyNumberOfThreads) {
  test::TestDatabase t;
  AddRandomSignedGames(t.Db(), 300, 11);
  Database& db = t.Db();
  ASSERT_TRUE(DbMarkDeleted(db, 40));
  ASSERT_TRUE(DbUpdateSignatures(db));
  AddRandomSignedGames(db, 30, 12);  // the last games unsigned: replayed
  const PositionRecord middlegame = StoredPositionAt(db, 3, 24);
  const struct {
    const char* what;
    PositionRecord position;
  } cases[] = {
      {"start", AfterMoves("")},
      {"early", AfterMoves("e2e4 e7e5 g1f3 b8c6")},
      {"middlegame", middlegame},
      {"endgame", StoredPositionAt(db, 5, 200)},
      {"a set-up game's start", StoredPositionAt(db, 8, 0)},
  };
  for (const auto& c : cases) {
    const std::vector<SearchCall> one = SearchCalls(db, c.position, 1);
    std::set<std::uint32_t> found;
    for (const SearchCall& call : one)
      if (call.matched) found.insert(call.game);
    EXPECT_EQ(found, ReplayFindGames(db, c.position)) << c.what;
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one.back(), (SearchCall{false, db.GameCount(), db.GameCount()})) << c.what;
    for (unsigned threads : {2u, 3u, 8u})
      EXPECT_EQ(SearchCalls(db, c.position, threads), one) << c.what << ", " << threads;
  }
  // The move statistics too: the same games, moves and order.
  QueryRecord query;
  query.type = kQueryMoveStatistics;
  query.position = AfterMoves("e2e4");
  auto statistics = [&](unsigned threads) {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> games;
    EXPECT_TRUE(DbSearchMoveStatistics(
        db, query,
        [&](const StatisticsGame* game, std::uint32_t n, std::uint32_t) {
          games.emplace_back(n, game != nullptr ? game->nextMove : 0xFFFF);
          return true;
        },
        nullptr, threads));
    return games;
  };
  const auto alone = statistics(1);
  EXPECT_GT(alone.size(), 10u);
  EXPECT_EQ(statistics(4), alone);
}

TEST(ParallelSearch, AStopOrACancelEndsEarlyWithTheGamesFoundSoFar) {
  test::TestDatabase t;
  AddRandomSignedGames(t.Db(), 300, 13);
  Database& db = t.Db();
  ASSERT_TRUE(DbUpdateSignatures(db));
  const PositionRecord start = AfterMoves("");
  const std::vector<SearchCall> whole = SearchCalls(db, start, 1);
  for (unsigned threads : {1u, 4u}) {
    // The collector stops at game 150: no call after it, not even the last.
    const std::vector<SearchCall> stopped = SearchCalls(db, start, threads, nullptr, 150);
    ASSERT_FALSE(stopped.empty());
    EXPECT_EQ(stopped.back().game, 150u);
    EXPECT_TRUE(std::equal(stopped.begin(), stopped.end(), whole.begin())) << threads;
    // A cancel from outside (the window's Cancel Query) while game 100 is
    // told: the search ends there, every game told so far told right.
    std::atomic<bool> abort{false};
    QueryRecord query;
    query.type = kQueryPosition;
    query.position = start;
    std::vector<SearchCall> cancelled;
    EXPECT_TRUE(DbSearchPosition(
        db, query,
        [&](bool matched, std::uint32_t n, std::uint32_t total) {
          cancelled.push_back({matched, n, total});
          if (n == 100) abort = true;
          return true;
        },
        &abort, threads));
    ASSERT_EQ(cancelled.size(), 100u) << threads;
    EXPECT_TRUE(std::equal(cancelled.begin(), cancelled.end(), whole.begin())) << threads;
  }
}

TEST(SignatureSearch, ImportCompactAndDeleteKeepTheFileInStep) {
  test::TestDatabase t;
  const std::filesystem::path pgn = t.Folder() / "in.pgn";
  {
    std::ofstream out(pgn, std::ios::binary);
    for (const std::string& game : test::SampleGames())
      out << game << "\n";
  }
  DbImportReport report;
  ASSERT_TRUE(DbImportPgn(t.Db(), pgn.string(), nullptr, report));
  SignatureIndex index;
  index.Load(t.Db());
  EXPECT_EQ(index.Count(), 5u);
  // After a compaction the games sit elsewhere: the file follows them.
  ASSERT_TRUE(DbMarkDeleted(t.Db(), 2));
  ASSERT_TRUE(DbCompact(t.Db(), nullptr));
  index.Load(t.Db());
  EXPECT_EQ(index.Count(), 4u);
  const PositionRecord afterE4 = AfterMoves("e2e4");
  EXPECT_EQ(SignatureSearchGames(t.Db(), afterE4), ReplayFindGames(t.Db(), afterE4));
  EXPECT_EQ(SignatureSearchGames(t.Db(), afterE4).size(), 2u);
  const std::filesystem::path file = t.File(kSignatureExtension);
  ASSERT_TRUE(std::filesystem::exists(file));
  t.Db().Close();
  ASSERT_TRUE(DbDelete(t.Main()));
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace qv::db
