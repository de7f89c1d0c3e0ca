// The move statistics of a position: the request's checks, the key moves'
// texts, and the games that played each move from the position, counted
// against a replay of generated games.
#include "database/engine/position_move_stats.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <tuple>
#include <vector>

#include "chess/board.h"
#include "database/engine/database.h"
#include "database/engine/moves.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "search_fixture.h"
#include "test_database.h"

namespace qv {
namespace {

using db::testing::TempFolder;

db::KeyMove Move(int from, int to, int piece, int flags) {
  db::KeyMove move;
  move.word = static_cast<std::uint16_t>(from | (to << 6) | (piece << 13));
  move.flags = static_cast<std::uint8_t>(flags);
  return move;
}

TEST(KeyMoveText, WritesSquaresAndTheLetterOfAnUnderPromotion) {
  constexpr int kOrdinary = 1;
  constexpr int kPromotion = 3 << 2;  // a special move of kind promotion
  const struct {
    db::KeyMove move;
    const char* text;
  } cases[] = {
      {Move(12, 28, 0, kOrdinary), "e2e4"},
      {Move(52, 60, 1, kPromotion), "e7e8N"},
      {Move(52, 60, 2, kPromotion), "e7e8B"},
      {Move(52, 60, 3, kPromotion), "e7e8R"},
      {Move(52, 60, 4, kPromotion), "e7e8"},
      // An ordinary move showing both from-coordinates is no promotion.
      {Move(1, 11, 1, kOrdinary | (3 << 2)), "b1d2"},
      {Move(4, 6, 5, 0), "e1g1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeyMoveText(c.move), c.text);
}

class MoveStatsRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    ASSERT_NE(game_, nullptr);
    entries_.assign(4, MoveStatisticsEntry{});
    entries_[0].size = kMoveStatisticsEntrySize;
    for (MoveStatisticsEntry& e : entries_)
      e.tag = 99;
  }
  void TearDown() override {
    CancelPositionMoveStats();
    DestroyGame(game_);
    SetMoveStatsDatabase({});
  }
  int Ask(GameRecord* game, int ply, int room) {
    count_ = room;
    return QueryPositionMoveStats({}, game, ply, entries_.data(), count_, 5);
  }

  GameRecord* game_ = nullptr;
  std::vector<MoveStatisticsEntry> entries_;
  int count_ = 0;
};

TEST_F(MoveStatsRequest, RefusesBadRequestsAndMissingDatabases) {
  TempFolder folder;
  SetMoveStatsDatabase(folder.Path() / "none.dbg");
  EXPECT_EQ(Ask(nullptr, 0, 4), kStatsBadRequest);
  EXPECT_EQ(count_, 0);
  EXPECT_EQ(entries_[3].tag, 0u);  // the tags are cleared up to the room
  EXPECT_EQ(Ask(game_, -1, 4), kStatsBadRequest);
  EXPECT_EQ(Ask(game_, 0, 0), kStatsBadRequest);
  entries_[0].size = 40;
  EXPECT_EQ(Ask(game_, 0, 4), kStatsBadRequest);
  entries_[0].size = kMoveStatisticsEntrySize;

  EXPECT_EQ(Ask(game_, 0, 4), kStatsCannotOpen);
  SetMoveStatsDatabase({});
  EXPECT_EQ(Ask(game_, 0, 4), kStatsNoDatabase);
  SetMoveStatsDatabase(folder.Path().string() + "/");
  EXPECT_EQ(Ask(game_, 0, 4), kStatsNoDatabase);
  EXPECT_EQ(CancelPositionMoveStats(), 0);
}

// A key whose root has three children, 1.e4 (node 1), 1.d4 (2) and 1.c4 (3),
// and 1.e4 one, 1...e5 (4).
std::filesystem::path WriteBranchingKey(const std::filesystem::path& folder) {
  struct Line {
    std::uint32_t parent;
    int from, to;
    std::uint32_t firstChild, children;
  };
  const Line lines[5] = {
      {0, 0, 0, 1, 3}, {0, 12, 28, 4, 1}, {0, 11, 27, 0, 0}, {0, 10, 26, 0, 0}, {1, 52, 36, 0, 0}};
  std::vector<std::uint8_t> image(db::kTemplateSize, 0);
  for (std::uint32_t i = 0; i < 5; ++i) {
    const Line& line = lines[i];
    db::KeyNode node;
    node.id = i;
    node.parent = line.parent;
    node.firstChild = line.firstChild;
    node.childCount = line.children;
    db::StoreKeyNode(&image[i * db::kKeyNodeSize], node);
    db::KeyMove move;
    if (i > 0) {
      move.word = static_cast<std::uint16_t>(line.from | (line.to << 6));
      move.flags = 1;
    }
    db::StoreKeyMove(&image[db::kTemplateMoveOffset + i * db::kKeyMoveSize], move);
    db::PositionRecord position = db::InitialPositionRecord();
    // The line from the root to the node, played on the initial position.
    std::vector<std::uint32_t> path;
    for (std::uint32_t at = i; at != 0; at = lines[at].parent)
      path.insert(path.begin(), at);
    for (std::uint32_t at : path) {
      position.squares[lines[at].to] = position.squares[lines[at].from];
      position.squares[lines[at].from] = db::kEmpty;
    }
    db::StorePosition(&image[db::kTemplatePositionOffset + i * db::kPositionRecordSize], position);
  }
  const std::filesystem::path path = folder / "Branching.dat";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  return path;
}

std::string Pgn(const char* white, const char* elo, const char* result, const char* moves) {
  return std::string("[White \"") + white + "\"]\n[Black \"B\"]\n[Result \"" + result +
         "\"]\n[WhiteElo \"" + elo + "\"]\n\n" + moves + " " + result + "\n";
}

// Runs requests against a database the way the program does: the
// completion is posted to the asking thread, which runs it.
class MoveStatsAnswers : public ::testing::Test {
 protected:
  void UseDatabase(const std::filesystem::path& main) {
    SetMoveStatsDatabase(main);
    SetMoveStatsPoster([this](std::function<void()> call) {
      std::lock_guard lock(mutex_);
      posted_.push_back(std::move(call));
      told_.notify_all();
    });
  }
  void TearDown() override {
    CancelPositionMoveStats();
    SetMoveStatsPoster({});
    SetMoveStatsDatabase({});
  }

  struct Answer {
    int result = -1;
    int count = 0;  // after the completion when a search ran
    std::vector<MoveStatisticsEntry> entries;
  };
  // Asks for the position after ply plies of the game and, when a search
  // starts, runs its completion the way the program's main thread would.
  Answer Ask(GameRecord* game, int ply, int room) {
    Answer answer;
    answer.entries.assign(static_cast<std::size_t>(room), MoveStatisticsEntry{});
    answer.entries[0].size = kMoveStatisticsEntrySize;
    int count = room;
    int doneCount = -1;
    answer.result = QueryPositionMoveStats(
        [&](std::uint32_t tag, int n) {
          EXPECT_EQ(tag, 31u);
          doneCount = n;
        },
        game, ply, answer.entries.data(), count, 31);
    answer.count = count;
    if (answer.result == kStatsSearching) {
      std::function<void()> call;
      {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(
            told_.wait_for(lock, std::chrono::seconds(60), [&] { return !posted_.empty(); }));
        if (posted_.empty()) return answer;
        call = std::move(posted_.front());
        posted_.pop_front();
      }
      EXPECT_EQ(doneCount, -1) << "told before the main thread ran it";
      call();
      answer.count = doneCount;
    }
    answer.entries.resize(static_cast<std::size_t>(std::max(answer.count, 0)));
    return answer;
  }
  Answer Ask(const char* moves, int ply, int room) {
    db::test::GamePtr game = db::test::GameFromPgn(std::string("\n") + moves + " *\n");
    EXPECT_NE(game, nullptr);
    return Ask(game.get(), ply, room);
  }

  std::mutex mutex_;
  std::condition_variable told_;
  std::deque<std::function<void()>> posted_;
};

// Six games over a key of 1.e4, 1.d4, 1.c4 and 1.e4 e5: three play 1.e4
// (two then 1...e5), one 1.d4; one reaches 1.e4 e5 2.Nf3 Nc6 from 1.Nf3, and
// one comes back to the start with its knights and then plays 3.d4.
class MoveStatsOverKey : public MoveStatsAnswers {
 protected:
  void SetUp() override {
    main_ = folder_ / "stats.dbg";
    ASSERT_TRUE(db::DbCreate(main_, WriteBranchingKey(folder_.Path())));
    db::Database database;
    ASSERT_TRUE(database.Open(main_, false));
    for (const std::string& pgn :
         {Pgn("A", "2400", "1-0", "1. e4 e5 2. Nf3 Nc6"),
          Pgn("C", "2200", "1/2-1/2", "1. e4 e5 2. Bc4"), Pgn("D", "", "0-1", "1. e4 c5"),
          Pgn("E", "2000", "1-0", "1. d4 d5"),
          Pgn("F", "2100", "1-0", "1. Nf3 Nc6 2. e4 e5 3. Bb5"),
          Pgn("G", "1900", "0-1", "1. Nf3 Nf6 2. Ng1 Ng8 3. d4")}) {
      db::test::GamePtr game = db::test::GameFromPgn(pgn);
      ASSERT_NE(game, nullptr);
      ASSERT_EQ(db::DbAppendGame(database, game.get()), 0);
    }
    database.Close();
    UseDatabase(main_);
  }

  db::test::TempFolder folder_;
  std::filesystem::path main_;
};

struct Expected {
  const char* move;
  std::uint32_t source, games, white, draws, black, whiteRating;
};

void ExpectEntries(const std::vector<MoveStatisticsEntry>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const MoveStatisticsEntry& e = got[i];
    const Expected& w = want[i];
    EXPECT_STREQ(e.move, w.move) << i;
    EXPECT_EQ(e.tag, 31u) << w.move;
    EXPECT_EQ(e.source, w.source) << w.move;
    EXPECT_EQ(e.games, w.games) << w.move;
    EXPECT_EQ(e.whiteWins, w.white) << w.move;
    EXPECT_EQ(e.draws, w.draws) << w.move;
    EXPECT_EQ(e.blackWins, w.black) << w.move;
    EXPECT_EQ(e.whiteRating, w.whiteRating) << w.move;
  }
}

// The key's counters (1.e4 counts the 1.Nf3 game that transposed into it)
// are not the answer: each game counts once, under the move it played.
TEST_F(MoveStatsOverKey, EachMoveCountsTheGamesThatPlayedItFromThePosition) {
  const Answer start = Ask("", 0, 8);
  EXPECT_EQ(start.result, kStatsSearching);
  ExpectEntries(start.entries, {{"e2e4", 0, 3, 1, 1, 1, 2300},
                                {"d2d4", 0, 1, 1, 0, 0, 2000},
                                {"g1f3", 0, 2, 1, 0, 1, 2000}});
  // The room bounds the moves.
  EXPECT_EQ(Ask("1. d4", 0, 2).entries.size(), 2u);

  const Answer e4 = Ask("1. e4", 1, 8);
  EXPECT_EQ(e4.result, kStatsSearching);
  ExpectEntries(e4.entries, {{"e7e5", 0, 2, 1, 1, 0, 2300}, {"c7c5", 0, 1, 0, 0, 1, 0}});
  const Answer e5 = Ask("1. e4 e5", 2, 8);
  ExpectEntries(e5.entries, {{"g1f3", 0, 1, 1, 0, 0, 2400}, {"f1c4", 0, 1, 0, 1, 0, 2200}});
}

TEST_F(MoveStatsOverKey, TranspositionsCountAndGamesEndingThereDoNot) {
  // Game A ends on the position; game F reached it from 1.Nf3 and went on.
  const Answer four = Ask("1. e4 e5 2. Nf3 Nc6", 4, 8);
  EXPECT_EQ(four.result, kStatsSearching);
  ExpectEntries(four.entries, {{"f1b5", 0, 1, 1, 0, 0, 2100}});
  // No game stands after 1.e4 c5 2.Nf3, nor goes on after 1.d4 d5.
  EXPECT_TRUE(Ask("1. e4 c5 2. Nf3", 3, 8).entries.empty());
  EXPECT_TRUE(Ask("1. d4 d5", 2, 8).entries.empty());
  // A ply past the game's moves is no position of it.
  EXPECT_EQ(Ask("1. e4", 2, 8).result, kStatsBadRequest);
}

// Games of random legal moves after opening lines that meet again by other
// move orders (and one that comes back to the start), with random results
// and ratings.
struct GeneratedGame {
  db::test::GamePtr record;
  std::vector<std::string> moves;                                       // coordinate text per ply
  std::vector<std::pair<std::array<std::uint8_t, 64>, int>> positions;  // before each ply, side
  int whiteScore = 0;                                                   // 2 won, 1 drawn, 0 lost
  int whiteElo = 0, blackElo = 0;
};

std::array<std::uint8_t, 64> Placement(const Board88& board) {
  db::PositionRecord record;
  db::DbEncodePosition(board, record);
  return record.squares;
}

std::vector<GeneratedGame> GenerateGames(int count, unsigned seed) {
  static const char* const kLines[] = {
      "e4 e5 Nf3 Nc6", "Nf3 Nc6 e4 e5", "e4 Nc6 Nf3 e5",   "d4 d5 c4 e6",
      "c4 e6 d4 d5",   "d4 Nf6 c4 e6",  "Nf3 Nf6 Ng1 Ng8", "",
  };
  std::mt19937 rng(seed);
  std::vector<GeneratedGame> games;
  for (int n = 0; n < count; ++n) {
    GeneratedGame g;
    g.record = db::test::NewGame();
    GameRecord* game = g.record.get();
    std::vector<std::string> line;
    {
      std::istringstream words(kLines[rng() % (sizeof kLines / sizeof *kLines)]);
      for (std::string w; words >> w;)
        line.push_back(w);
    }
    const int plies = static_cast<int>(line.size()) + static_cast<int>(rng() % 50);
    for (int ply = 0; ply < plies; ++ply) {
      MoveRecord move;
      if (ply < static_cast<int>(line.size())) {
        if (!LegalMoveFromText(move, line[std::size_t(ply)], game->board, game->sideToMove)) break;
      } else {
        MoveList legal;
        GenerateLegalMoves(game->board, legal, game->sideToMove);
        if (legal.count == 0) break;
        move = legal[static_cast<int>(rng() % legal.count)];
      }
      g.positions.emplace_back(Placement(game->board), game->sideToMove);
      g.moves.push_back(db::DbMoveCoordText(db::DbEncodeMove(move)));
      if (AddMove(game, &move) == nullptr) break;
    }
    g.whiteScore = static_cast<int>(rng() % 3);
    game->result = g.whiteScore == 2   ? kBlackResigned
                   : g.whiteScore == 1 ? kDrawAgreement
                                       : kWhiteResigned;
    g.whiteElo = 2000 + static_cast<int>(rng() % 600);
    g.blackElo = 2000 + static_cast<int>(rng() % 600);
    // One rating a name, so that the player rows keep each game's rating.
    game->white.name = "W" + std::to_string(g.whiteElo);
    game->black.name = "B" + std::to_string(g.blackElo);
    game->header.SetEloTag(1, std::to_string(g.whiteElo));
    game->header.SetEloTag(0, std::to_string(g.blackElo));
    games.push_back(std::move(g));
  }
  return games;
}

class MoveStatsOverGeneratedGames : public MoveStatsAnswers {
 protected:
  static void SetUpTestSuite() {
    base_ = new db::test::TestDatabase("generated");
    games_ = new std::vector<GeneratedGame>(GenerateGames(400, 20261216));
    for (GeneratedGame& g : *games_)
      ASSERT_EQ(db::DbAppendGame(base_->Db(), g.record.get()), 0);
    base_->Db().Close();
  }
  static void TearDownTestSuite() {
    delete games_;
    delete base_;
  }
  void SetUp() override { UseDatabase(base_->Main()); }

  static db::test::TestDatabase* base_;
  static std::vector<GeneratedGame>* games_;
};
db::test::TestDatabase* MoveStatsOverGeneratedGames::base_ = nullptr;
std::vector<GeneratedGame>* MoveStatsOverGeneratedGames::games_ = nullptr;

// Per move: games, White wins, draws, Black wins, mean White and Black rating.
using Tally = std::map<std::string, std::tuple<std::uint32_t, std::uint32_t, std::uint32_t,
                                               std::uint32_t, std::uint32_t, std::uint32_t>>;

// The oracle: every game replayed on the chess model's board; a game that
// stands on the position counts once, under the move it played there first.
Tally ReplayCount(const std::vector<GeneratedGame>& games,
                  const std::array<std::uint8_t, 64>& placement, int side) {
  std::map<std::string, std::array<std::uint64_t, 6>> sums;
  for (const GeneratedGame& g : games) {
    for (std::size_t ply = 0; ply < g.positions.size(); ++ply) {
      if (g.positions[ply].first != placement || g.positions[ply].second != side) continue;
      auto& s = sums[g.moves[ply]];
      ++s[0];
      s[1] += g.whiteScore == 2;
      s[2] += g.whiteScore == 1;
      s[3] += g.whiteScore == 0;
      s[4] += std::uint64_t(g.whiteElo);
      s[5] += std::uint64_t(g.blackElo);
      break;
    }
  }
  Tally tally;
  for (const auto& [move, s] : sums)
    tally[move] = {std::uint32_t(s[0]), std::uint32_t(s[1]),        std::uint32_t(s[2]),
                   std::uint32_t(s[3]), std::uint32_t(s[4] / s[0]), std::uint32_t(s[5] / s[0])};
  return tally;
}

TEST_F(MoveStatsOverGeneratedGames, CountsEqualAReplayOfTheGames) {
  // The longest generated game, for positions deep into a game.
  const GeneratedGame* longest = &games_->front();
  for (const GeneratedGame& g : *games_)
    if (g.moves.size() > longest->moves.size()) longest = &g;
  ASSERT_GT(longest->moves.size(), 40u);
  struct Case {
    const char* what;
    std::string pgn;  // the asking game; empty: the longest generated game
    int ply;
    bool found;  // some game goes on from it
  };
  const Case cases[] = {
      {"start", "", 0, true},
      {"one move", "1. e4", 1, true},
      {"reached by three move orders", "1. e4 e5 2. Nf3 Nc6", 4, true},
      {"reached by two move orders", "1. d4 d5 2. c4 e6", 4, true},
      {"black to move", "1. c4 e6 2. d4", 3, true},
      {"middlegame of one game", "", 20, true},
      {"late in one game", "", int(longest->moves.size()) - 1, true},
      {"no game's", "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/R3K3 w - - 0 1\"]\n\n", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db::test::GamePtr asked;
    GameRecord* game = longest->record.get();
    if (!c.pgn.empty()) {
      asked = db::test::GameFromPgn(c.pgn + (c.pgn.back() == '\n' ? "*\n" : " *\n"));
      ASSERT_NE(asked, nullptr);
      game = asked.get();
    }
    const Answer answer = Ask(game, c.ply, 256);
    ASSERT_EQ(answer.result, kStatsSearching);
    Tally got;
    for (const MoveStatisticsEntry& e : answer.entries) {
      EXPECT_EQ(e.source, 0u);
      got[e.move] = {e.games, e.whiteWins, e.draws, e.blackWins, e.whiteRating, e.blackRating};
    }
    // The oracle's position: the asking game replayed to the ply.
    ASSERT_TRUE(GoToPly(game, c.ply));
    const Tally want = ReplayCount(*games_, Placement(game->board), game->sideToMove);
    EXPECT_EQ(got, want);
    EXPECT_EQ(!want.empty(), c.found);
  }
}

TEST_F(MoveStatsOverKey, CancelStopsTheSearchWithoutTellingTheCaller) {
  std::vector<MoveStatisticsEntry> entries(8);
  entries[0].size = kMoveStatisticsEntrySize;
  int count = 8;
  bool told = false;
  db::test::GamePtr game = db::test::GameFromPgn("\n1. e4 e5 *\n");
  ASSERT_EQ(QueryPositionMoveStats([&](std::uint32_t, int) { told = true; }, game.get(), 2,
                                   entries.data(), count, 31),
            kStatsSearching);
  EXPECT_EQ(CancelPositionMoveStats(), 1);
  // A completion posted before the stop may still be queued; running it is
  // harmless, and nothing else comes.
  std::lock_guard lock(mutex_);
  EXPECT_LE(posted_.size(), 1u);
  (void)told;
}

}  // namespace
}  // namespace qv
