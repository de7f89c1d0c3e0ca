// The memory exercises' positions and games: the sizes per level, the random
// positions' soundness, the bounded draws from a small game collection, and
// the list of errors in a recreation.
#include "drills/memory_drill_positions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/text_table.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/pgn_reader.h"

namespace qv {
namespace {

// A random source that always answers the lowest or the highest value.
RandomBelowFn Always(bool highest) {
  // A source asked for a number below n can give 0 to n - 1, so these two answers reach both ends
  // of any range drawn from it.
  return [highest](int n) { return highest ? n - 1 : 0; };
}

TEST(MemoryDrillSizesTest, EachLevelHasItsRange) {
  struct Case {
    int level;
    int fewestMen, mostMen;
    int fewestPlies, mostPlies;
  };
  // The ranges join without overlapping: 6 men end level 1 and 7 begin level 2, and 5 plies are
  // followed by 6. A bound off by one fails at one of the two extremes.
  const Case cases[] = {{1, 4, 6, 3, 5}, {2, 7, 12, 6, 10}, {3, 13, 24, 11, 32}};
  for (const Case& c : cases) {
    EXPECT_EQ(MemoryDrillMen(c.level, Always(false)), c.fewestMen) << c.level;
    EXPECT_EQ(MemoryDrillMen(c.level, Always(true)), c.mostMen) << c.level;
    EXPECT_EQ(FollowDrillPlies(c.level, Always(false)), c.fewestPlies) << c.level;
    EXPECT_EQ(FollowDrillPlies(c.level, Always(true)), c.mostPlies) << c.level;
  }
}

TEST(RandomMemoryPositionTest, PositionsAreSoundWithExactlyTheMenAsked) {
  // Two men are the bare Kings, the smallest position there can be.
  for (int men = 2; men <= kRandomMemoryMaxMen; ++men) {
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
      SCOPED_TRACE("men " + std::to_string(men) + " seed " + std::to_string(seed));
      Board88 board;
      int side = 0;
      RandomMemoryPosition(men, board, side, SeededRandom(seed));
      EXPECT_EQ(CountMen(board), men);
      EXPECT_EQ(MaterialCensus(board), 0u);  // one King each, no Pawn on a back rank
      ASSERT_TRUE(side == kWhite || side == kBlack);
      // The side that has just moved can't be in check, or its King could be taken. The side to
      // move may be.
      EXPECT_FALSE(IsInCheck(board, OtherSide(side)));
      int count[64] = {};
      // The mask keeps the piece byte's colour and kind and holds the index within the 64
      // counters.
      for (int square = 0; square < 128; ++square)
        if (OnBoard(square) && board[square] != 0) ++count[board[square] & 63];
      for (const int colour : {kWhite, kBlack}) {
        // With the King, these limits allow 7 men a side that are not Pawns, so in a position of
        // more than 14 men the rest have to be Pawns.
        EXPECT_LE(count[colour | kQueen], 1);
        EXPECT_LE(count[colour | kRook], 2);
        EXPECT_LE(count[colour | kBishop], 1);
        EXPECT_LE(count[colour | kKnight], 2);
      }
    }
  }
}

class ClassicDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("qv_classic_draw_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    SetPgnIndexFolder(folder_.string());
  }
  void TearDown() override {
    // The index is closed before the folder goes, because it was opened on a file in there.
    ClosePgnIndex();
    std::filesystem::remove_all(folder_);
  }
  // Opens a collection of the games (move texts); answers the game count.
  int Open(const std::vector<std::string>& games) {
    const std::string path = (folder_ / "games.pgn").string();
    std::ofstream out(path);
    int round = 1;
    for (const std::string& moves : games) {
      // The numbered rounds tell the games apart, and the result tag agrees with the asterisk that
      // ends the moves.
      out << "[Event \"Test\"]\n[Round \"" << round++ << "\"]\n[White \"A\"]\n[Black \"B\"]\n"
          << "[Result \"*\"]\n\n"
          << moves << " *\n\n";
    }
    // The stream still holds text in its buffer, so it must be closed before the index reads the
    // file.
    out.close();
    int count = 0;
    // An ASSERT can't stand in a function that returns a value, so the callers assert the count
    // instead.
    EXPECT_EQ(OpenPgnIndex(path, count), kPgnReadOk);
    return count;
  }
  std::filesystem::path folder_;
};

TEST_F(ClassicDrawTest, APositionWithTheMenIsFoundOrTheSearchStops) {
  // Captures on plies 3 (31 men), 4 (30) and 6 (29).
  const int count = Open({"1. e4 d5 2. exd5 Qxd5 3. Nc3 Qxa2 4. Rxa2"});
  ASSERT_EQ(count, 1);
  struct Case {
    int men;
    int ply;  // -1: no such position
  };
  // 30 men stand on the board after ply 4 and still after ply 5. The expected side, White, shows
  // that the first such position is taken. 20 men never occur, and the search has to end without a
  // game.
  for (const Case c : {Case{31, 3}, Case{30, 4}, Case{29, 6}, Case{28, 7}, Case{20, -1}}) {
    GameRecord* game = DrawClassicPosition(c.men, count, SeededRandom(5));
    if (c.ply < 0) {
      EXPECT_EQ(game, nullptr) << c.men;
      continue;
    }
    ASSERT_NE(game, nullptr) << c.men;
    EXPECT_EQ(CountMen(game->board), c.men);
    EXPECT_EQ(game->sideToMove, c.ply % 2 == 0 ? kWhite : kBlack) << c.men;
    // The caller owns the drawn game and must destroy it.
    DestroyGame(game);
  }
}

TEST_F(ClassicDrawTest, AGameLongEnoughIsFoundOrTheSearchStops) {
  // The games have 2 and 5 plies, so a request for 5 can only return the second, and 6 fits
  // neither.
  const int count = Open({"1. e4 e5", "1. d4 d5 2. c4 e6 3. Nc3"});
  ASSERT_EQ(count, 2);
  GameRecord* game = DrawClassicGame(5, count, SeededRandom(9));
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->board, game->startBoard) << "the game starts at its beginning";
  DestroyGame(game);
  EXPECT_EQ(DrawClassicGame(6, count, SeededRandom(9)), nullptr);
  // The collection is still open here. The count of 0 passed in is what makes the draw refuse.
  EXPECT_EQ(DrawClassicGame(1, 0, SeededRandom(9)), nullptr) << "an empty collection";
  EXPECT_EQ(DrawClassicPosition(30, 0, SeededRandom(9)), nullptr) << "an empty collection";
}

Board88 FromRows(const char* rows) {
  // Eight rows of eight letters from rank 8 down; upper case White.
  Board88 board;
  // Only the men are written below, so the empty squares have to be cleared first.
  ClearBoard(board);
  for (int i = 0; i < 64; ++i) {
    const char c = rows[i];
    if (c == '.') continue;
    const std::string kinds = "kqrbnp";
    const int kind = static_cast<int>(kinds.find(static_cast<char>(std::tolower(c))));
    // A letter's place in the string is its kind code. Index 27 is row 3, file 3, which is d5.
    board[SquareOf(i / 8, i % 8)] =
        static_cast<std::uint8_t>((std::isupper(c) ? kWhite : kBlack) | kind);
  }
  // Writing squares directly leaves the stored King squares behind, so they are brought up to date
  // last.
  UpdateKingSquares(board);
  return board;
}

TEST(RecreationErrorsTest, EveryDifferenceIsListedInBoardOrder) {
  const Board88 target = FromRows(
      "....k..."
      "........"
      "........"
      "...q...."
      "........"
      "........"
      "P......."
      "....K...");
  const std::string heading = LoadText(438);
  struct Case {
    const char* answer;
    int side;
    std::string expected;
  };
  // A perfect answer gives an empty text, without even the heading. A wrong man on an occupied
  // target square yields one line, for the man that belongs there. "There shouldn't be a piece" is
  // kept for squares empty in the target. Lines run from the eighth rank down, and the side to
  // move comes last, without a line break.
  const Case cases[] = {
      {"....k..."
       "........"
       "........"
       "...q...."
       "........"
       "........"
       "P......."
       "....K...",
       kBlack, ""},
      {"....k..."
       "........"
       "........"
       "...q...."
       "........"
       "........"
       "P......."
       "....K...",
       kWhite, heading + "It should be Black to move"},
      {"....k..."
       "........"
       "........"
       "........"
       "........"
       ".......R"
       "P......."
       "....K...",
       kBlack,
       heading + "There should be a Black Queen at d5\r\nThere shouldn't be a piece at h3\r\n"},
      {"....k..."
       "........"
       "........"
       "...Q...."
       "........"
       "........"
       "........"
       "....K..P",
       kWhite,
       heading + "There should be a Black Queen at d5\r\nThere should be a White Pawn at a2\r\n"
                 "There shouldn't be a piece at h1\r\nIt should be Black to move"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecreationErrors(target, kBlack, FromRows(c.answer), c.side), c.expected);
}

}  // namespace
}  // namespace qv
