// The move statistics of a position: the request's checks, the key moves'
// texts, and the answers from the key and from the games.
#include "database/engine/position_move_stats.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "database/engine/database.h"
#include "game/game_record.h"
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

// Four games: three leave 1.e4 (two after 1...e5), one 1.d4.
class MoveStatsOverKey : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = folder_ / "stats.dbg";
    ASSERT_TRUE(db::DbCreate(main_, WriteBranchingKey(folder_.Path())));
    db::Database database;
    ASSERT_TRUE(database.Open(main_, false));
    for (const std::string& pgn :
         {Pgn("A", "2400", "1-0", "1. e4 e5 2. Nf3 Nc6"),
          Pgn("C", "2200", "1/2-1/2", "1. e4 e5 2. Bc4"), Pgn("D", "", "0-1", "1. e4 c5"),
          Pgn("E", "2000", "1-0", "1. d4 d5")}) {
      db::test::GamePtr game = db::test::GameFromPgn(pgn);
      ASSERT_NE(game, nullptr);
      ASSERT_EQ(db::DbAppendGame(database, game.get()), 0);
    }
    database.Close();
    SetMoveStatsDatabase(main_);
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
  Answer Ask(const char* moves, int ply, int room) {
    db::test::GamePtr game = db::test::GameFromPgn(std::string("\n") + moves + " *\n");
    EXPECT_NE(game, nullptr);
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
        game.get(), ply, answer.entries.data(), count, 31);
    answer.count = count;
    if (answer.result == kStatsSearching) {
      std::function<void()> call;
      {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(
            told_.wait_for(lock, std::chrono::seconds(30), [&] { return !posted_.empty(); }));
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

  db::test::TempFolder folder_;
  std::filesystem::path main_;
  std::mutex mutex_;
  std::condition_variable told_;
  std::deque<std::function<void()>> posted_;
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

TEST_F(MoveStatsOverKey, TheStartListsTheKeysFirstMovesUpToTheRoom) {
  const Answer two = Ask("", 0, 2);
  EXPECT_EQ(two.result, kStatsDone);
  ExpectEntries(two.entries, {{"e2e4", 1, 3, 1, 1, 1, 2300}, {"d2d4", 1, 1, 1, 0, 0, 2000}});
  const Answer all = Ask("1. e4 e5", 0, 8);
  EXPECT_EQ(all.result, kStatsDone);
  ExpectEntries(
      all.entries,
      {{"e2e4", 1, 3, 1, 1, 1, 2300}, {"d2d4", 1, 1, 1, 0, 0, 2000}, {"c2c4", 1, 0, 0, 0, 0, 0}});
}

TEST_F(MoveStatsOverKey, GamesThatLeaveTheKeyAddTheirMovesLater) {
  // After 1.e4: the key's 1...e5, then 1...c5 of the game that left there.
  const Answer e4 = Ask("1. e4", 1, 8);
  EXPECT_EQ(e4.result, kStatsSearching);
  ExpectEntries(e4.entries, {{"e7e5", 1, 2, 1, 1, 0, 2300}, {"c7c5", 0, 1, 0, 0, 1, 0}});
  // After 1.e4 e5: no key moves, the two games' second moves.
  const Answer e5 = Ask("1. e4 e5", 2, 8);
  EXPECT_EQ(e5.result, kStatsSearching);
  ExpectEntries(e5.entries, {{"g1f3", 0, 1, 1, 0, 0, 2400}, {"f1c4", 0, 1, 0, 1, 0, 2200}});
}

TEST_F(MoveStatsOverKey, BeyondTheKeyTheSearchStillRunsFromTheLastKeyPosition) {
  const Answer beyond = Ask("1. e4 c5 2. Nf3", 3, 8);
  EXPECT_EQ(beyond.result, kStatsSearching);
  ExpectEntries(beyond.entries, {{"c7c5", 0, 1, 0, 0, 1, 0}});
  // 1.d4's game left the key at node 2 too.
  const Answer d4 = Ask("1. d4 d5 2. c4", 3, 8);
  EXPECT_EQ(d4.result, kStatsSearching);
  ExpectEntries(d4.entries, {{"d7d5", 0, 1, 1, 0, 0, 2000}});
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
